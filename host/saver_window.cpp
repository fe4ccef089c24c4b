// The screen-saver framework's window: it owns the saver window's life and
// closes a full-screen saver on user input; the program's ScreenSaverProc
// draws in it.
#include "host/saver_window.h"

#include <windowsx.h>

#include <cstdlib>

#include "host/screen_saver.h"
#include "resources/resource.h"

const char SAVER_WINDOW_CLASS[] = "KestraneScreenSaver";

namespace {

const char SAVER_WINDOW_TITLE[] = "Kestrane Screen Saver";
// A pointer that moves this many pixels or fewer from where it was first
// seen does not end the saver: a table knock or sensor jitter is not a user.
constexpr int POINTER_SLACK = 3;

struct FrameworkState {
    bool preview = false;
    bool closing = false;
    bool pointerSeen = false;
    POINT firstPointer{0, 0};
    bool cursorHidden = false;
};
FrameworkState framework;

void BeginClosing(HWND window) {
    if (framework.closing) return;
    framework.closing = true;
    PostMessageA(window, WM_CLOSE, 0, 0);
}

void OnPointerMove(HWND window, LPARAM position) {
    POINT p{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    if (!framework.pointerSeen) {
        framework.pointerSeen = true;
        framework.firstPointer = p;
        return;
    }
    if (std::abs(p.x - framework.firstPointer.x) > POINTER_SLACK ||
        std::abs(p.y - framework.firstPointer.y) > POINTER_SLACK) {
        BeginClosing(window);
    }
}

// The class's window procedure. Once closing has begun the framework
// answers timer ticks itself, so no animation step runs on a closing window.
LRESULT CALLBACK SaverFrameworkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && framework.closing) return 0;
    return ScreenSaverProc(window, message, wParam, lParam);
}

bool RegisterSaverClass() {
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = SaverFrameworkProc;
    wc.hInstance = hMainInstance;
    wc.hIcon = LoadIconA(hMainInstance, MAKEINTRESOURCEA(IDI_SAVER));
    wc.hCursor = nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = SAVER_WINDOW_CLASS;
    return RegisterClassA(&wc) != 0;
}

int RunMessageLoop() {
    MSG msg;
    BOOL result;
    while ((result = GetMessageA(&msg, nullptr, 0, 0)) != 0) {
        if (result == -1) return 1;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return int(msg.wParam);
}

}  // namespace

LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (framework.closing) return 0;
            break;
        case WM_CLOSE:
            framework.closing = true;
            break;
        case WM_DESTROY:
            if (framework.cursorHidden) {
                ShowCursor(TRUE);
                framework.cursorHidden = false;
            }
            PostQuitMessage(0);
            break;
        case WM_ACTIVATE:
            if (!framework.preview && LOWORD(wParam) == WA_INACTIVE) BeginClosing(window);
            break;
        case WM_ACTIVATEAPP:
            if (!framework.preview && !wParam) BeginClosing(window);
            break;
        case WM_MOUSEMOVE:
            if (!framework.preview) OnPointerMove(window, lParam);
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (!framework.preview) BeginClosing(window);
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int RunFullScreenSaver() {
    if (HWND running = FindWindowA(SAVER_WINDOW_CLASS, nullptr)) {
        SetForegroundWindow(running);
        return 0;
    }
    if (!RegisterSaverClass()) return 1;
    framework = FrameworkState{};
    ShowCursor(FALSE);
    framework.cursorHidden = true;
    HWND window = CreateWindowExA(WS_EX_TOPMOST, SAVER_WINDOW_CLASS, SAVER_WINDOW_TITLE, WS_POPUP | WS_VISIBLE, 0, 0,
                                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                  hMainInstance, nullptr);
    if (!window) {
        ShowCursor(TRUE);
        return 1;
    }
    UpdateWindow(window);
    return RunMessageLoop();
}

int RunPreviewSaver(HWND parent) {
    if (!IsWindow(parent)) return 0;
    if (!RegisterSaverClass()) return 1;
    framework = FrameworkState{};
    framework.preview = true;
    RECT rc;
    GetClientRect(parent, &rc);
    HWND window = CreateWindowExA(0, SAVER_WINDOW_CLASS, SAVER_WINDOW_TITLE, WS_CHILD | WS_VISIBLE, 0, 0,
                                  rc.right - rc.left, rc.bottom - rc.top, parent, nullptr, hMainInstance, nullptr);
    if (!window) return 1;
    UpdateWindow(window);
    return RunMessageLoop();
}
