// Device contexts of windows and painting: GetDC, ReleaseDC, BeginPaint,
// EndPaint.
#include "core/device_context.h"

#include <unordered_map>
#include <unordered_set>

#include "core/backend.h"
#include "core/diagnostics.h"
#include "core/frame.h"
#include "core/window.h"

namespace kestrane::platform {
namespace {

// A handle is the DeviceContext's own address, so a lookup checks membership here before anything
// is dereferenced.
struct DcTableState {
    // DCs from GetDC, owned here until ReleaseDC.
    std::unordered_map<const void*, std::unique_ptr<DeviceContext>> common;
    // Class DCs, owned by their windows.
    std::unordered_set<const void*> own;
};

// Allocated with new and never deleted, so the table is not destroyed at program exit.
DcTableState& DcTable() {
    static auto* registry = new DcTableState();
    return *registry;
}

BrushFill g_brushFill = nullptr;
DrawingStateFactory g_drawingStateFactory = nullptr;

// The drawing slot is filled only once the drawing layer has registered its factory; before that,
// a DC carries no drawing state.
std::unique_ptr<DeviceContext> MakeDC(WindowRecord& window, bool own) {
    auto dc = std::make_unique<DeviceContext>();
    dc->window = &window;
    dc->own = own;
    if (g_drawingStateFactory) dc->drawing = g_drawingStateFactory();
    return dc;
}

}  // namespace

DeviceContext* FindDC(HDC handle) {
    if (!handle) return nullptr;
    DcTableState& reg = DcTable();
    if (auto it = reg.common.find(handle); it != reg.common.end()) return it->second.get();
    // A class DC is found by membership in `own`, and only then is the handle taken as its
    // address, so a stale or foreign handle yields nullptr.
    return reg.own.count(handle) ? reinterpret_cast<DeviceContext*>(handle) : nullptr;
}

bool ResolveDrawTarget(const DeviceContext& dc, DrawTarget* target) {
    if (!dc.window) return false;
    // The window holding the pixels and this DC's client origin in it come from SurfaceOwner; no
    // owner, or an owner without a surface, leaves nothing to draw on.
    target->owner = SurfaceOwner(*dc.window, &target->originX, &target->originY);
    if (!target->owner || !target->owner->surface) return false;
    target->surface = target->owner->surface->View();
    target->clip = VisibleClip(*dc.window);
    // An empty visible clip counts as not drawable; for example, a clip with left 10 and right 10
    // fails here.
    return target->clip.left < target->clip.right && target->clip.top < target->clip.bottom;
}

void ReportDamage(const DrawTarget& t, int left, int top, int right, int bottom) {
    // Clamped to the clip first, so the display hears only of pixels the window may touch; a
    // rectangle wholly outside the clip reports nothing.
    if (left < t.clip.left) left = t.clip.left;
    if (top < t.clip.top) top = t.clip.top;
    if (right > t.clip.right) right = t.clip.right;
    if (bottom > t.clip.bottom) bottom = t.clip.bottom;
    if (left < right && top < bottom) CurrentBackend().Damage(*t.owner, left, top, right, bottom);
}

std::unique_ptr<DeviceContext> MakeOwnDC(WindowRecord& window) {
    auto dc = MakeDC(window, true);
    // Registered so that FindDC accepts it; the returned pointer belongs to the window, not to
    // this table.
    DcTable().own.insert(dc.get());
    return dc;
}

void ForgetWindowDCs(WindowRecord& window) {
    DcTableState& reg = DcTable();
    // Erasing the class DC here makes its handle fail FindDC while the window still holds the
    // object.
    if (window.ownDC) reg.own.erase(window.ownDC.get());
    for (auto& entry : reg.common) {
        // Common DCs stay in the table until ReleaseDC, but without a window ResolveDrawTarget
        // refuses them.
        if (entry.second->window == &window) entry.second->window = nullptr;
    }
}

void ResetDeviceContexts() {
    DcTableState& reg = DcTable();
    // Clearing `common` destroys those DCs and their drawing states; class DCs are only forgotten,
    // because their windows own them.
    reg.common.clear();
    reg.own.clear();
}

void SetDrawingStateFactory(DrawingStateFactory factory) { g_drawingStateFactory = factory; }

void SetBrushFill(BrushFill fill) { g_brushFill = fill; }

void FillWithBrush(HDC dc, const RECT& rect, HBRUSH brush) {
    if (!g_brushFill) BrokenInvariant("DefWindowProcA", "a class background brush, and no drawing layer to fill it");
    g_brushFill(dc, rect, brush);
}

}  // namespace kestrane::platform

using kestrane::platform::DeviceContext;
using kestrane::platform::WindowRecord;

HDC WINAPI GetDC(HWND handle) {
    if (!handle) kestrane::platform::Unsupported("GetDC", "the screen's DC (a NULL window)");
    WindowRecord* window = kestrane::platform::FindWindowRecord(handle);
    // Not a window: GetDC fails with NULL.
    if (!window) return nullptr;
    // A window with a class DC hands out the same DC every time; any other window gets a fresh DC
    // on each call, which stays in the table until ReleaseDC.
    if (window->ownDC) return reinterpret_cast<HDC>(window->ownDC.get());
    auto dc = kestrane::platform::MakeDC(*window, false);
    const HDC result = reinterpret_cast<HDC>(dc.get());
    kestrane::platform::DcTable().common.emplace(dc.get(), std::move(dc));
    return result;
}

int WINAPI ReleaseDC(HWND, HDC handle) {
    DeviceContext* dc = kestrane::platform::FindDC(handle);
    // Not a DC: ReleaseDC reports that nothing was released.
    if (!dc) return 0;
    if (dc->own) return 1;  // a class DC keeps its state until its window dies
    kestrane::platform::DcTable().common.erase(dc);
    return 1;
}

HDC WINAPI BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
    WindowRecord* window = kestrane::platform::FindWindowRecord(handle);
    if (!window || !paint) return nullptr;
    HDC dc = GetDC(handle);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    // The whole client area is reported as the paint rectangle; no update region is kept.
    paint->rcPaint = RECT{0, 0, window->ClientWidth(), window->ClientHeight()};
    window->needsPaint = false;
    // A changed frame is repainted on every BeginPaint, before any background erase is sent.
    kestrane::platform::PaintFrameIfChanged(*window);
    if (window->needsErase) {
        window->needsErase = false;
        // fErase is true when WM_ERASEBKGND returned 0, meaning nothing was erased; DefWindowProcA
        // returns 1 once it has filled the class brush.
        paint->fErase = SendMessageA(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    }
    return dc;
}

BOOL WINAPI EndPaint(HWND handle, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    // Releases the DC that BeginPaint stored; a class DC survives this, while a common one is
    // freed.
    ReleaseDC(handle, paint->hdc);
    return TRUE;
}
