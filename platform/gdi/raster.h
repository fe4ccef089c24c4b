// The reference raster: cosmetic lines and rectangle fills on a 32-bit
// pixel buffer, lighting exactly the pixels GDI lights. Every backend draws
// through it (or must match it pixel for pixel).
#ifndef KESTRANE_PLATFORM_GDI_RASTER_H
#define KESTRANE_PLATFORM_GDI_RASTER_H

#include <cstdint>

namespace kestrane::gdi {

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

// GDI cosmetic solid line (pen width 1) from (x0,y0) to (x1,y1), the end
// point not drawn. Coordinates are any 32-bit values: only the part inside
// the clip is walked, so a line millions of pixels long costs what its
// visible part costs.
void RasterLine(const Surface& s, const ClipRect& clip, int32_t x0, int32_t y0, int32_t x1,
                int32_t y1, uint32_t pixel);

// Fill [left,right) x [top,bottom) clipped to clip and surface; empty or
// inverted rectangles fill nothing.
void RasterFillRect(const Surface& s, const ClipRect& clip, int32_t left, int32_t top,
                    int32_t right, int32_t bottom, uint32_t pixel);

// The surface's bounds: the clip to pass when nothing narrower applies.
inline ClipRect SurfaceBounds(const Surface& s) { return ClipRect{0, 0, s.width, s.height}; }

}  // namespace kestrane::gdi

#endif
