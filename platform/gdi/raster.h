// The reference raster: cosmetic lines and rectangle fills on a 32-bit
// pixel buffer, lighting exactly the pixels GDI lights. Every backend draws
// through it (or must match it pixel for pixel).
#ifndef KESTRANE_PLATFORM_GDI_RASTER_H
#define KESTRANE_PLATFORM_GDI_RASTER_H

#include <cstdint>

#include "core/surface.h"

namespace kestrane::gdi {

// The raster draws on the surfaces the window side hands out.
using platform::ClipRect;
using platform::Surface;
using platform::SurfaceBounds;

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

// The same fill for a display that sends what changed: pixels that already
// have the colour are only read, and [*changedLeft, *changedRight) is a
// range of columns holding every pixel that changed (empty when none did).
// The saver clears the screen at the start of every figure, when it is black
// already but for a few stray pixels: a full screen sent for nothing.
void RasterFillRectChanged(const Surface& s, const ClipRect& clip, int32_t left, int32_t top,
                           int32_t right, int32_t bottom, uint32_t pixel, int32_t* changedLeft,
                           int32_t* changedRight);

}  // namespace kestrane::gdi

#endif
