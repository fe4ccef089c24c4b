// The "Static" class: text aligned left, right or centred over several
// lines, and icons.
#include "core/diagnostics.h"
#include "core/resources.h"
#include "core/window.h"
#include "dialog/classic_look.h"
#include "dialog/controls.h"
#include "dialog/control_state.h"

namespace kestrane::dialog {
namespace {

// Created on the first SetStaticIcon. A control whose icon was never set has no state, and
// PaintIcon then draws nothing.
struct StaticState : platform::WindowExtension {
    HICON icon = nullptr;  // SS_ICON: what it shows
};

// Drawn unscaled at the client origin. Pixels with a nonzero mask entry are skipped, leaving the
// face fill showing through.
void PaintIcon(platform::WindowRecord& w, Canvas& canvas) {
    const StaticState* state = FindState<StaticState>(w);
    if (!state) return;
    const platform::IconImage* icon = platform::IconImageFromHandle(state->icon);
    if (!icon) return;
    for (int y = 0; y < icon->height; ++y) {
        for (int x = 0; x < icon->width; ++x) {
            // Icon pixels and mask are stored row by row, width entries per row.
            const size_t i = size_t(y) * icon->width + x;
            if (!icon->mask[i]) canvas.Pixel(x, y, icon->pixels[i]);
        }
    }
}

// Lines are wrapped to the client width, and baselines start at the font's ascent and step by its
// height. Centring a 40-pixel line in 100 gives x = 30. A line wider than the client gets a
// negative x when centred or right-aligned.
void PaintText(platform::WindowRecord& w, Canvas& canvas, DWORD type) {
    auto font = WindowFont(w.handle);
    const auto& m = font->Metrics();
    const int width = w.ClientWidth();
    int baseline = m.ascent;
    for (const std::string& line : gdi::WrapText(*font, w.title, width)) {
        int x = 0;
        if (type == SS_CENTER) x = (width - font->Width(line)) / 2;
        if (type == SS_RIGHT) x = width - font->Width(line);
        if (w.enabled) {
            canvas.Text(*font, x, baseline, line, kText);
        } else {
            canvas.DisabledText(*font, x, baseline, line);
        }
        baseline += m.height;
    }
}

}  // namespace

// Handles that are not Static controls are ignored. The TRUE erase flag requests a full repaint.
void SetStaticIcon(HWND control, HICON icon) {
    platform::WindowRecord* w = platform::FindWindowRecord(control);
    if (!w || w->proc != StaticProc) return;
    StateOf<StaticState>(*w).icon = icon;
    InvalidateRect(control, nullptr, TRUE);
}

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    platform::WindowRecord* w = platform::FindWindowRecord(window);
    if (!w) return 0;
    const DWORD type = w->style & kStaticTypeMask;
    switch (message) {
        case WM_NCCREATE:
            // Frames, rectangles, bitmaps and the rest would be drawn as
            // left-aligned text.
            if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_ICON) {
                platform::Unsupported("Static", "only SS_LEFT, SS_CENTER, SS_RIGHT and SS_ICON");
            }
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            Canvas canvas;
            if (Canvas::ForClient(*w, &canvas)) {
                // Filled here because WM_ERASEBKGND returns 1 and leaves the background to
                // WM_PAINT. Without this, old text or icon pixels would remain.
                canvas.Fill(0, 0, w->ClientWidth(), w->ClientHeight(), kFace);
                if (type == SS_ICON) {
                    PaintIcon(*w, canvas);
                } else {
                    PaintText(*w, canvas, type);
                }
            }
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace kestrane::dialog
