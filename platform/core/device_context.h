// Device contexts of windows, as on Windows a part of the window side: a DC
// names a window to draw on, and the window side says where its pixels are
// (the surface, the client origin in it, the visible part). What is drawn
// with which pen is the drawing layer's business: it keeps that in the DC's
// drawing slot, which the DC frees when it goes.
#ifndef KESTRANE_PLATFORM_CORE_DEVICE_CONTEXT_H
#define KESTRANE_PLATFORM_CORE_DEVICE_CONTEXT_H

#include <windows.h>

#include <memory>

#include "core/surface.h"

namespace kestrane::platform {

struct WindowRecord;

// The drawing layer's part of one DC (its pen, brush, current position).
struct DrawingState {
    virtual ~DrawingState() = default;
};

struct DeviceContext {
    WindowRecord* window = nullptr;  // nullptr once its window is gone
    bool own = false;          // a class DC: lives with its window, state persists
    std::unique_ptr<DrawingState> drawing;
};

// Any value: nullptr for what is not a live DC.
DeviceContext* FindDC(HDC handle);

// Where drawing on a DC lands: the surface of the window that owns the
// pixels, the client origin of the DC's window in it, and the part of the
// surface the window may touch.
struct DrawTarget {
    WindowRecord* owner = nullptr;
    Surface surface{0, 0, nullptr, 0};
    int originX = 0;
    int originY = 0;
    ClipRect clip{0, 0, 0, 0};
};
// False when nothing of the window can be drawn on (hidden, gone, empty).
bool ResolveDrawTarget(const DeviceContext& dc, DrawTarget* target);
// Pixels changed inside the rectangle (surface coordinates): the display
// is told, as far as the rectangle lies in the target's clip.
void ReportDamage(const DrawTarget& target, int left, int top, int right, int bottom);

// The class DC of a window whose class has CS_OWNDC, made with the window.
std::unique_ptr<DeviceContext> MakeOwnDC(WindowRecord& window);
// A window is going: its class DC stops being a DC, and DCs still out for
// it draw nothing from now on.
void ForgetWindowDCs(WindowRecord& window);
// Frees every DC (between tests); windows' class DCs go with the windows.
void ResetDeviceContexts();

// Makes the drawing layer's part of a new DC. Set at start-up by the drawing
// layer, so that a DC is complete when it is made and drawing on it later
// allocates nothing.
using DrawingStateFactory = std::unique_ptr<DrawingState> (*)();
void SetDrawingStateFactory(DrawingStateFactory factory);

// Fills a rectangle with a brush of the drawing layer: what DefWindowProcA
// erases a window's background with. Set at start-up by the drawing layer.
using BrushFill = void (*)(HDC dc, const RECT& rect, HBRUSH brush);
void SetBrushFill(BrushFill fill);
void FillWithBrush(HDC dc, const RECT& rect, HBRUSH brush);

}  // namespace kestrane::platform

#endif
