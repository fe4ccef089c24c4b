#include "gdi/raster.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// The line rule.
//
// GDI lights the pixels of a cosmetic line by the "diamond" convention: a
// pixel is lit when the ideal line passes through the diamond around its
// centre. For integer end points that comes down to this:
//
// - Walk the major axis (the one with the larger extent; either one for an
//   exact diagonal) one pixel per step, from the start point up to but not
//   including the end point. A line of extent n lights exactly n pixels, and
//   a zero-length line lights none.
// - In each step the minor coordinate is the ideal one rounded to the
//   nearest integer.
// - When the ideal line passes exactly halfway between two pixels, the one
//   with the smaller coordinate wins: the upper pixel for a mostly
//   horizontal line, the left pixel for a mostly vertical one. This does not
//   depend on the direction the line is drawn in, so, measured from the start
//   point, a tie rounds towards the start when the minor coordinate grows and
//   away from it when it shrinks. A line drawn backwards lights the same
//   pixels except that its two end pixels trade places.
//
// With i the step along the major axis, b the major extent and a the minor
// one, the minor offset from the start is
//     k(i) = floor((2*i*a + b - bias) / (2*b))
// where bias is 1 when the minor coordinate grows (ties round down, towards
// the start) and 0 when it shrinks (ties round up, away from it).
//
// Range: GDI leaves device coordinates past 27 bits undefined. The saver's
// fragments can reach +-2^31, so the rule above is kept exact over the whole
// 32-bit range: a far-off line crosses the window where the ideal line does.
//
// Clipping: k(i) never decreases, so the steps whose pixel falls inside the
// clip form one run [first, last). Its ends come from inverting k(i) for the
// minor bounds and from plain subtraction for the major bounds, and the
// error term at the first step is computed directly, so a line that is
// billions of pixels long but crosses the window costs what its visible part
// costs, and the pixels it lights there are exactly the ones the whole line
// lights. All extents fit in 33 bits; every product below is arranged to fit
// in 64.

namespace kestrane::gdi {
namespace {

// floor((x * y + c) / z) without forming x * y. Requires z < 2^32 and
// c < 2^32 so that the remainders' product plus c fits in 64 bits, and a
// result that fits; the callers' arguments keep every term below 2^34.
uint64_t MulAddDivFloor(uint64_t x, uint64_t y, uint64_t c, uint64_t z) {
    const uint64_t qx = x / z, rx = x % z;
    const uint64_t qy = y / z, ry = y % z;
    return qx * y + rx * qy + (rx * ry + c) / z;
}

// One line, seen along its major axis.
struct Walk {
    uint64_t b;     // major extent: the number of pixels of the whole line
    uint64_t a;     // minor extent, a <= b
    uint64_t bias;  // 1 if ties round towards the start, 0 if away from it
};

// The first step whose minor offset k(i) reaches k; b if no step does.
int64_t FirstStepReaching(const Walk& w, int64_t k) {
    if (k <= 0) return 0;
    if (static_cast<uint64_t>(k) > w.a) return static_cast<int64_t>(w.b);
    // k(i) >= k  <=>  2*i*a >= b*(2k-1) + bias, so the step is
    // ceil((b*(2k-1) + bias) / (2a)) = ceil(ceil((b*(2k-1) + bias) / a) / 2).
    const uint64_t over_a =
        MulAddDivFloor(w.b, 2 * static_cast<uint64_t>(k) - 1, w.bias + w.a - 1, w.a);
    return static_cast<int64_t>((over_a + 1) / 2);
}

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

void RasterLine(const Surface& s, const ClipRect& clip, int32_t x0, int32_t y0, int32_t x1,
                int32_t y1, uint32_t pixel) {
    const int left = std::max(clip.left, 0);
    const int top = std::max(clip.top, 0);
    const int right = std::min(clip.right, s.width);
    const int bottom = std::min(clip.bottom, s.height);
    if (left >= right || top >= bottom) return;

    const int64_t dx = int64_t{x1} - x0;
    const int64_t dy = int64_t{y1} - y0;
    if (dx == 0 && dy == 0) return;

    const bool x_major = Abs64(dx) >= Abs64(dy);
    const int64_t major_delta = x_major ? dx : dy;
    const int64_t minor_delta = x_major ? dy : dx;
    const int64_t major0 = x_major ? x0 : y0;
    const int64_t minor0 = x_major ? y0 : x0;
    const int64_t major_lo = x_major ? left : top;
    const int64_t major_hi = x_major ? right : bottom;
    const int64_t minor_lo = x_major ? top : left;
    const int64_t minor_hi = x_major ? bottom : right;
    const bool major_up = major_delta > 0;
    const bool minor_up = minor_delta >= 0;

    Walk w;
    w.b = static_cast<uint64_t>(Abs64(major_delta));
    w.a = static_cast<uint64_t>(Abs64(minor_delta));
    w.bias = minor_up ? 1 : 0;

    // Steps whose major coordinate is inside the clip.
    int64_t first = major_up ? major_lo - major0 : major0 - major_hi + 1;
    int64_t last = major_up ? major_hi - major0 : major0 - major_lo + 1;
    // Steps whose minor offset k lies in [k_lo, k_hi).
    const int64_t k_lo = minor_up ? minor_lo - minor0 : minor0 - minor_hi + 1;
    const int64_t k_hi = minor_up ? minor_hi - minor0 : minor0 - minor_lo + 1;
    first = std::max({first, int64_t{0}, FirstStepReaching(w, k_lo)});
    last = std::min({last, static_cast<int64_t>(w.b), FirstStepReaching(w, k_hi)});
    if (first >= last) return;

    // Minor offset and error term at the first visible step. The error is
    // e = (2*i*a + b - bias) mod 2b, kept as e - 2b so the step test is a sign.
    uint64_t k = 0;
    uint64_t e = w.b - w.bias;
    if (first > 0) {
        const uint64_t ia = static_cast<uint64_t>(first) * w.a;
        k = ia / w.b;
        e += 2 * (ia % w.b);
        if (e >= 2 * w.b) {
            e -= 2 * w.b;
            ++k;
        }
    }
    int64_t err = static_cast<int64_t>(e) - static_cast<int64_t>(2 * w.b);
    const int64_t err_up = static_cast<int64_t>(2 * w.a);
    const int64_t err_down = static_cast<int64_t>(2 * w.b);

    const int64_t major = major_up ? major0 + first : major0 - first;
    const int64_t minor =
        minor_up ? minor0 + static_cast<int64_t>(k) : minor0 - static_cast<int64_t>(k);
    const int64_t x = x_major ? major : minor;
    const int64_t y = x_major ? minor : major;
    const ptrdiff_t stride = s.stride;
    uint32_t* p = s.pixels + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x);
    const ptrdiff_t major_step = (x_major ? 1 : stride) * (major_up ? 1 : -1);
    const ptrdiff_t minor_step = (x_major ? stride : 1) * (minor_up ? 1 : -1);

    int64_t count = last - first;
    if (w.a == 0) {
        for (; count > 0; --count, p += major_step) *p = pixel;
        return;
    }
    // Branch-free minor steps: for most slopes they come at irregular
    // intervals that a branch predictor guesses badly.
    for (;;) {
        *p = pixel;
        if (--count == 0) break;
        err += err_up;
        const bool step = err >= 0;
        p += major_step + (step ? minor_step : 0);
        err -= step ? err_down : 0;
    }
}

void RasterFillRect(const Surface& s, const ClipRect& clip, int32_t left, int32_t top,
                    int32_t right, int32_t bottom, uint32_t pixel) {
    const int32_t l = std::max({left, clip.left, 0});
    const int32_t t = std::max({top, clip.top, 0});
    const int32_t r = std::min({right, clip.right, s.width});
    const int32_t b = std::min({bottom, clip.bottom, s.height});
    if (l >= r || t >= b) return;
    const ptrdiff_t stride = s.stride;
    uint32_t* row = s.pixels + static_cast<ptrdiff_t>(t) * stride + l;
    if (l == 0 && r == stride) {
        // Whole rows of a surface without gaps are one block of memory. Black
        // (any pixel whose four bytes are alike) goes to memset, which writes
        // a screenful faster than a loop of 32-bit stores: the saver clears
        // the screen for every figure.
        const size_t count = static_cast<size_t>(b - t) * static_cast<size_t>(stride);
        const uint8_t byte = static_cast<uint8_t>(pixel);
        if (pixel == byte * 0x01010101u) {
            std::memset(row, byte, count * sizeof *row);
        } else {
            std::fill_n(row, count, pixel);
        }
        return;
    }
    for (int32_t y = t; y < b; ++y, row += stride) std::fill_n(row, r - l, pixel);
}

void RasterFillRectChanged(const Surface& s, const ClipRect& clip, int32_t left, int32_t top,
                           int32_t right, int32_t bottom, uint32_t pixel, int32_t* changedLeft,
                           int32_t* changedRight) {
    *changedLeft = *changedRight = 0;
    const int32_t l = std::max({left, clip.left, 0});
    const int32_t t = std::max({top, clip.top, 0});
    const int32_t r = std::min({right, clip.right, s.width});
    const int32_t b = std::min({bottom, clip.bottom, s.height});
    if (l >= r || t >= b) return;
    // Blocks of a cache line: a whole block is compared without a branch
    // (the compiler vectorizes it), and only a block that differs is written.
    constexpr int32_t kBlock = 16;
    int32_t first = r, last = l;
    const ptrdiff_t stride = s.stride;
    uint32_t* row = s.pixels + static_cast<ptrdiff_t>(t) * stride;
    for (int32_t y = t; y < b; ++y, row += stride) {
        for (int32_t x = l; x < r; x += kBlock) {
            const int32_t n = std::min(kBlock, r - x);
            uint32_t differ = 0;
            if (n == kBlock) {
                for (int32_t i = 0; i < kBlock; ++i) differ |= row[x + i] ^ pixel;
            } else {
                for (int32_t i = 0; i < n; ++i) differ |= row[x + i] ^ pixel;
            }
            if (!differ) continue;
            std::fill_n(row + x, n, pixel);
            first = std::min(first, x);
            last = std::max(last, x + n);
        }
    }
    if (first < last) {
        *changedLeft = first;
        *changedRight = last;
    }
}

}  // namespace kestrane::gdi
