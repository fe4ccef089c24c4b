// Pixels as the window side hands them to the drawing layer: a window's
// surface and the part of it one drawing may touch.
#ifndef KESTRANE_PLATFORM_CORE_SURFACE_H
#define KESTRANE_PLATFORM_CORE_SURFACE_H

#include <cstdint>

namespace kestrane::platform {

// A 32-bit pixel buffer, pixels 0x00RRGGBB, row-major, `stride` in pixels.
struct Surface {
    int width;
    int height;
    uint32_t* pixels;
    int stride;
};

// Clip rectangle in surface coordinates, right/bottom exclusive. Callers may
// pass any rectangle; it is intersected with the surface.
struct ClipRect {
    int left;
    int top;
    int right;
    int bottom;
};

// The surface's bounds: the clip to pass when nothing narrower applies.
inline ClipRect SurfaceBounds(const Surface& s) { return ClipRect{0, 0, s.width, s.height}; }

}  // namespace kestrane::platform

#endif
