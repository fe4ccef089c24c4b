// Loud failure for anything outside the Win32 subset.
#ifndef KESTRANE_PLATFORM_DIAGNOSTICS_H
#define KESTRANE_PLATFORM_DIAGNOSTICS_H

namespace kestrane::platform {

// A call or an argument the subset does not implement: the program would
// otherwise go on with a silent no-op and draw or store the wrong thing.
// Prints what was asked and aborts.
[[noreturn]] void Unsupported(const char* function, const char* detail);

}  // namespace kestrane::platform

#endif
