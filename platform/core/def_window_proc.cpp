// The default window procedure: what a window does with a message its own
// procedure leaves alone.
#include <windows.h>

#include "core/device_context.h"
#include "core/diagnostics.h"
#include "core/window.h"

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are the system's own; the request is in the rest.
            if ((wParam & 0xFFF0) != SC_CLOSE) {
                kestrane::platform::Unsupported("DefWindowProcA", "WM_SYSCOMMAND requests other than SC_CLOSE");
            }
            // The close box and Alt+F4: the window is asked, as WM_CLOSE.
            SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            kestrane::platform::WindowRecord* w = kestrane::platform::FindWindowRecord(window);
            if (!w || !w->windowClass->background) return 0;
            RECT rc;
            GetClientRect(window, &rc);
            kestrane::platform::FillWithBrush(reinterpret_cast<HDC>(wParam), rc, w->windowClass->background);
            return 1;
        }
        default:
            return 0;
    }
}
