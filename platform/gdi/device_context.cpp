// Device contexts of windows and the drawing calls on them.
#include <algorithm>
#include <memory>

#include "core/backend.h"
#include "core/trace.h"
#include "core/window.h"
#include "dialog/classic_look.h"
#include "gdi/objects.h"
#include "gdi/raster.h"

using kestrane::gdi::DeviceContext;
using kestrane::platform::Window;

namespace {

// Where a DC's drawing lands: the owning surface, the client origin in it
// and the visible part of the window.
struct Target {
    Window* owner = nullptr;
    kestrane::gdi::Surface surface{0, 0, nullptr, 0};
    int originX = 0;
    int originY = 0;
    kestrane::gdi::ClipRect clip{0, 0, 0, 0};
};

bool Resolve(DeviceContext& dc, Target& target) {
    if (!dc.window) return false;
    target.owner = kestrane::platform::SurfaceOwner(*dc.window, &target.originX, &target.originY);
    if (!target.owner || !target.owner->surface) return false;
    target.surface = target.owner->surface->View();
    target.clip = kestrane::platform::VisibleClip(*dc.window);
    return target.clip.left < target.clip.right && target.clip.top < target.clip.bottom;
}

// Logical coordinates are 32-bit; the offset of a child window can push a
// sum past that range, so saturate instead of overflowing.
int32_t Offset(int32_t value, int origin) {
    int64_t sum = int64_t(value) + origin;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return int32_t(sum);
}

void Damage(Target& t, int left, int top, int right, int bottom) {
    if (left < t.clip.left) left = t.clip.left;
    if (top < t.clip.top) top = t.clip.top;
    if (right > t.clip.right) right = t.clip.right;
    if (bottom > t.clip.bottom) bottom = t.clip.bottom;
    if (left < right && top < bottom) kestrane::platform::CurrentBackend().Damage(*t.owner, left, top, right, bottom);
}

// A slanted line touches a narrow band of each row. Reported a strip of rows
// at a time, its damage is a column of small rectangles along the line
// rather than its whole bounding box, so a display sends only a little more
// than the pixels the line lit.
constexpr int64_t kDamageStrip = 16;

void DamageLine(Target& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!kestrane::platform::CurrentBackend().WantsDamage()) return;
    const int64_t top = std::max<int64_t>(std::min(y0, y1), t.clip.top);
    const int64_t bottom = std::min<int64_t>(std::max(y0, y1), int64_t(t.clip.bottom) - 1);
    if (top > bottom) return;
    if (bottom - top < 2 * kDamageStrip) {
        const int64_t left = std::min(x0, x1), right = int64_t(std::max(x0, x1)) + 1;
        Damage(t, int(std::max<int64_t>(left, t.clip.left)), int(top), int(std::min<int64_t>(right, t.clip.right)),
               int(bottom + 1));
        return;
    }
    // Rows are within the clip here, so the strips are few. A strip's
    // pixels lie along the ideal line from half a row above its first row
    // to half a row below its last (a shallow line runs far along x within
    // one row), widened by a pixel each way for the rounding.
    const double slope = (double(x1) - double(x0)) / (double(y1) - double(y0));
    for (int64_t s = top; s <= bottom; s += kDamageStrip) {
        const int64_t e = std::min(bottom, s + kDamageStrip - 1);
        const double xa = double(x0) + (double(s - y0) - 0.5) * slope;
        const double xb = double(x0) + (double(e - y0) + 0.5) * slope;
        const double left = std::max(std::min(xa, xb) - 1.0, double(t.clip.left));
        const double right = std::min(std::max(xa, xb) + 2.0, double(t.clip.right));
        if (left < right) Damage(t, int(left), int(s), int(right), int(e + 1));
    }
}

}  // namespace

HDC WINAPI GetDC(HWND handle) {
    Window* window = kestrane::platform::FindWindowRecord(handle);
    if (!window) {
        // The screen DC is not part of the subset.
        return nullptr;
    }
    if (window->ownDC) return reinterpret_cast<HDC>(window->ownDC.get());
    auto* dc = new DeviceContext();
    dc->window = window;
    kestrane::gdi::ResetDeviceContext(*dc);
    kestrane::gdi::RegisterDC(dc);
    return reinterpret_cast<HDC>(dc);
}

int WINAPI ReleaseDC(HWND, HDC handle) {
    DeviceContext* dc = kestrane::gdi::FindDC(handle);
    if (!dc) return 0;
    if (dc->own) return 1;  // a class DC keeps its state until its window dies
    kestrane::gdi::UnregisterDC(dc);
    delete dc;
    return 1;
}

int WINAPI FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    DeviceContext* dc = kestrane::gdi::FindDC(handle);
    kestrane::gdi::GdiObject* brush = kestrane::gdi::FindObject(brushHandle);
    if (!dc || !rect || !brush || brush->kind != kestrane::gdi::ObjectKind::Brush) return 0;
    kestrane::platform::TraceFillRect(*rect, brush->color);
    if (brush->null) return 1;
    Target t;
    if (!Resolve(*dc, t)) return 1;
    int left = Offset(rect->left, t.originX), top = Offset(rect->top, t.originY);
    int right = Offset(rect->right, t.originX), bottom = Offset(rect->bottom, t.originY);
    kestrane::gdi::RasterFillRect(t.surface, t.clip, left, top, right, bottom,
                                  kestrane::gdi::PixelFromColorref(brush->color));
    Damage(t, left, top, right, bottom);
    return 1;
}

BOOL WINAPI MoveToEx(HDC handle, int x, int y, LPPOINT previous) {
    DeviceContext* dc = kestrane::gdi::FindDC(handle);
    if (!dc) return FALSE;
    if (previous) *previous = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI LineTo(HDC handle, int x, int y) {
    DeviceContext* dc = kestrane::gdi::FindDC(handle);
    if (!dc || !dc->pen) return FALSE;
    POINT from = dc->position;
    dc->position = POINT{x, y};
    kestrane::platform::TraceLineTo(from, dc->position, dc->pen->color);
    if (dc->pen->null) return TRUE;
    Target t;
    if (!Resolve(*dc, t)) return TRUE;
    int32_t x0 = Offset(from.x, t.originX), y0 = Offset(from.y, t.originY);
    int32_t x1 = Offset(x, t.originX), y1 = Offset(y, t.originY);
    kestrane::gdi::RasterLine(t.surface, t.clip, x0, y0, x1, y1, kestrane::gdi::PixelFromColorref(dc->pen->color));
    DamageLine(t, x0, y0, x1, y1);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
    Window* window = kestrane::platform::FindWindowRecord(handle);
    if (!window || !paint) return nullptr;
    HDC dc = GetDC(handle);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = RECT{0, 0, window->ClientWidth(), window->ClientHeight()};
    window->needsPaint = false;
    if (window->ncDirty) kestrane::dialog::PaintNonClient(*window);
    if (window->needsErase) {
        window->needsErase = false;
        paint->fErase = SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    }
    return dc;
}

BOOL WINAPI EndPaint(HWND handle, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    ReleaseDC(handle, paint->hdc);
    return TRUE;
}
