// The "Static" class: text aligned left, right or centred over several
// lines, and icons.
#include <unordered_map>

#include "core/resources.h"
#include "core/window.h"
#include "dialog/classic_look.h"
#include "dialog/controls.h"

namespace kestrane::dialog {
namespace {

constexpr DWORD kTypeMask = 0x1F;

std::unordered_map<HWND, HICON>& Icons() {
    static auto* icons = new std::unordered_map<HWND, HICON>();
    return *icons;
}

void PaintIcon(platform::Window& w, Canvas& canvas) {
    auto it = Icons().find(w.handle);
    if (it == Icons().end()) return;
    const platform::IconImage* icon = platform::IconImageFromHandle(it->second);
    if (!icon) return;
    for (int y = 0; y < icon->height; ++y) {
        for (int x = 0; x < icon->width; ++x) {
            const size_t i = size_t(y) * icon->width + x;
            if (!icon->mask[i]) canvas.Pixel(x, y, icon->pixels[i]);
        }
    }
}

void PaintText(platform::Window& w, Canvas& canvas, DWORD type) {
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

void SetStaticIcon(HWND control, HICON icon) {
    Icons()[control] = icon;
    InvalidateRect(control, nullptr, TRUE);
}

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    platform::Window* w = platform::FindWindowRecord(window);
    if (!w) return 0;
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            Canvas canvas;
            if (Canvas::ForClient(*w, &canvas)) {
                canvas.Fill(0, 0, w->ClientWidth(), w->ClientHeight(), kFace);
                const DWORD type = w->style & kTypeMask;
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
        case WM_NCDESTROY:
            Icons().erase(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace kestrane::dialog
