// Drawing on device contexts: the calls work out the pixels with the
// reference raster on the surface the window side hands them, and tell the
// display what changed.
#include "gdi/drawing.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "core/backend.h"
#include "core/device_context.h"
#include "core/trace.h"
#include "core/window.h"
#include "gdi/objects.h"
#include "gdi/raster.h"

using kestrane::gdi::DcState;
using kestrane::platform::DrawTarget;
using kestrane::platform::ReportDamage;
using kestrane::platform::ResolveDrawTarget;

namespace {

// Logical coordinates are 32-bit; the offset of a child window can push a
// sum past that range, so saturate instead of overflowing.
int32_t Offset(int32_t value, int origin) {
    int64_t sum = int64_t(value) + origin;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return int32_t(sum);
}

// A slanted line touches a narrow band of each row. Reported a strip of rows
// at a time, its damage is a column of small rectangles along the line
// rather than its whole bounding box, so a display sends only a little more
// than the pixels the line lit.
constexpr int64_t kDamageStrip = kestrane::platform::kDamageStripRows;

void DamageLine(const DrawTarget& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!kestrane::platform::CurrentBackend().WantsDamage()) return;
    const int64_t top = std::max<int64_t>(std::min(y0, y1), t.clip.top);
    const int64_t bottom = std::min<int64_t>(std::max(y0, y1), int64_t(t.clip.bottom) - 1);
    if (top > bottom) return;
    if (bottom - top < 2 * kDamageStrip) {
        const int64_t left = std::min(x0, x1), right = int64_t(std::max(x0, x1)) + 1;
        ReportDamage(t, int(std::max<int64_t>(left, t.clip.left)), int(top),
                     int(std::min<int64_t>(right, t.clip.right)), int(bottom + 1));
        return;
    }
    // Rows are within the clip here, so the strips are few. A strip's
    // pixels lie along the ideal line from half a row above its first row
    // to half a row below its last (a shallow line runs far along x within
    // one row), widened by a pixel each way for the rounding.
    // The pieces follow the display's strips, so each lands in one of them.
    const double slope = (double(x1) - double(x0)) / (double(y1) - double(y0));
    for (int64_t s = top, e; s <= bottom; s = e + 1) {
        const int64_t stripTop = s >= 0 ? s - s % kDamageStrip : s - (kDamageStrip + s % kDamageStrip) % kDamageStrip;
        e = std::min(bottom, stripTop + kDamageStrip - 1);
        const double xa = double(x0) + (double(s - y0) - 0.5) * slope;
        const double xb = double(x0) + (double(e - y0) + 0.5) * slope;
        const double left = std::max(std::min(xa, xb) - 1.0, double(t.clip.left));
        const double right = std::min(std::max(xa, xb) + 2.0, double(t.clip.right));
        if (left < right) ReportDamage(t, int(left), int(s), int(right), int(e + 1));
    }
}

// Where drawing on a DC that the drawing layer already knows lands.
bool Resolve(HDC handle, DrawTarget* target) { return ResolveDrawTarget(*kestrane::platform::FindDC(handle), target); }

}  // namespace

int WINAPI FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    DcState* dc = kestrane::gdi::StateOf(handle);
    kestrane::gdi::GdiObject* brush = kestrane::gdi::FindObject(brushHandle);
    if (!dc || !rect || !brush || brush->kind != kestrane::gdi::ObjectKind::Brush) return 0;
    kestrane::platform::TraceFillRect(*rect, brush->color);
    if (brush->null) return 1;
    DrawTarget t;
    if (!Resolve(handle, &t)) return 1;
    int left = Offset(rect->left, t.originX), top = Offset(rect->top, t.originY);
    int right = Offset(rect->right, t.originX), bottom = Offset(rect->bottom, t.originY);
    const uint32_t pixel = kestrane::gdi::PixelFromColorref(brush->color);
    kestrane::platform::WindowSurface& whole = *t.owner->surface;
    const kestrane::platform::ClipRect bounds = kestrane::platform::SurfaceBounds(t.surface);
    const bool coversAll = left <= 0 && top <= 0 && right >= whole.width && bottom >= whole.height &&
                           t.clip.left == bounds.left && t.clip.top == bounds.top && t.clip.right == bounds.right &&
                           t.clip.bottom == bounds.bottom;
    if (coversAll) {
        const bool unchanged = whole.StillAll(pixel);
        whole.NowAll(pixel);
        if (unchanged) return 1;
    }
    if (!kestrane::platform::CurrentBackend().WantsDamage()) {
        kestrane::gdi::RasterFillRect(t.surface, t.clip, left, top, right, bottom, pixel);
        return 1;
    }
    // Only what changed is reported, a strip of rows at a time, the strips
    // aligned as the display keeps them.
    top = std::max(top, t.clip.top);
    bottom = std::min(bottom, t.clip.bottom);
    for (int strip = top; strip < bottom; strip = (strip / int(kDamageStrip) + 1) * int(kDamageStrip)) {
        const int end = std::min(bottom, (strip / int(kDamageStrip) + 1) * int(kDamageStrip));
        int32_t changedLeft, changedRight;
        kestrane::gdi::RasterFillRectChanged(t.surface, t.clip, left, strip, right, end, pixel, &changedLeft,
                                             &changedRight);
        if (changedLeft < changedRight) ReportDamage(t, changedLeft, strip, changedRight, end);
    }
    return 1;
}

BOOL WINAPI MoveToEx(HDC handle, int x, int y, LPPOINT previous) {
    DcState* dc = kestrane::gdi::StateOf(handle);
    if (!dc) return FALSE;
    if (previous) *previous = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI LineTo(HDC handle, int x, int y) {
    DcState* dc = kestrane::gdi::StateOf(handle);
    if (!dc || !dc->pen) return FALSE;
    POINT from = dc->position;
    dc->position = POINT{x, y};
    kestrane::platform::TraceLineTo(from, dc->position, dc->pen->color);
    if (dc->pen->null) return TRUE;
    DrawTarget t;
    if (!Resolve(handle, &t)) return TRUE;
    int32_t x0 = Offset(from.x, t.originX), y0 = Offset(from.y, t.originY);
    int32_t x1 = Offset(x, t.originX), y1 = Offset(y, t.originY);
    kestrane::gdi::RasterLine(t.surface, t.clip, x0, y0, x1, y1, kestrane::gdi::PixelFromColorref(dc->pen->color));
    DamageLine(t, x0, y0, x1, y1);
    return TRUE;
}

namespace kestrane::gdi {

void StartDrawingLayer() {
    platform::SetDrawingStateFactory(NewDcState);
    platform::SetBrushFill([](HDC dc, const RECT& rect, HBRUSH brush) { FillRect(dc, &rect, brush); });
}

}  // namespace kestrane::gdi
