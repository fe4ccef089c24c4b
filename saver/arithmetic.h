// Conversions from double to integer, truncating toward zero, as the
// figure geometry needs them.
#ifndef KESTRANE_SAVER_ARITHMETIC_H
#define KESTRANE_SAVER_ARITHMETIC_H

#include <cstdint>

// For values known to fit (figure geometry derived from the window size).
inline int32_t Trunc(double value) { return static_cast<int32_t>(value); }

// For values that may not fit: false when the truncated value is outside
// the signed 32-bit range or not a number, instead of an undefined
// conversion.
inline bool TruncChecked(double value, int32_t* out) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

#endif
