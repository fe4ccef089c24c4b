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
// The plain black windows that cover every monitor but the primary one.
const char BLANK_WINDOW_CLASS[] = "KestraneScreenSaverBlank";
// A pointer that moves this many pixels or fewer from where it was first
// seen does not end the saver: a table knock or sensor jitter is not a user.
constexpr int POINTER_SLACK = 3;
// More monitors than anyone has on one desk.
constexpr int MAX_BLANK_WINDOWS = 31;

struct BlankWindow {
    HWND window;
    POINT origin;  // its top-left corner on the screen
};

struct FrameworkState {
    bool preview = false;
    bool closing = false;
    HWND saverWindow = nullptr;
    // Where the pointer was first seen, in screen coordinates, so that a
    // move from one monitor's window to the next counts as the move it is.
    bool pointerSeen = false;
    POINT firstPointer{0, 0};
    bool cursorHidden = false;
    BlankWindow blanks[MAX_BLANK_WINDOWS];
    int blankCount = 0;
};
FrameworkState framework;

void BeginClosing() {
    if (framework.closing || !framework.saverWindow) return;
    framework.closing = true;
    PostMessageA(framework.saverWindow, WM_CLOSE, 0, 0);
}

void OnPointerMove(POINT p) {
    if (!framework.pointerSeen) {
        framework.pointerSeen = true;
        framework.firstPointer = p;
        return;
    }
    if (std::abs(p.x - framework.firstPointer.x) > POINTER_SLACK ||
        std::abs(p.y - framework.firstPointer.y) > POINTER_SLACK) {
        BeginClosing();
    }
}

bool IsBlankWindow(HWND window) {
    for (int i = 0; i < framework.blankCount; ++i) {
        if (framework.blanks[i].window == window) return true;
    }
    return false;
}

// Input anywhere on the screen is the user's: a black monitor ends the saver
// as the saver window does.
LRESULT CALLBACK BlankWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MOUSEMOVE:
            for (int i = 0; i < framework.blankCount; ++i) {
                if (framework.blanks[i].window != window) continue;
                OnPointerMove(POINT{framework.blanks[i].origin.x + GET_X_LPARAM(lParam),
                                    framework.blanks[i].origin.y + GET_Y_LPARAM(lParam)});
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            BeginClosing();
            break;
        case WM_ACTIVATE:
            // Handing the activation on to the saver window, or to another
            // black monitor, is the framework's own doing.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND next = reinterpret_cast<HWND>(lParam);
                if (next != framework.saverWindow && !IsBlankWindow(next)) BeginClosing();
            }
            break;
        case WM_ACTIVATEAPP:
            if (!wParam) BeginClosing();
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

BOOL CALLBACK CoverMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY)) return TRUE;
    const RECT& r = info.rcMonitor;
    // A mirror of the primary monitor shows the saver already.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (r.left >= 0 && r.top >= 0 && r.right <= screenWidth && r.bottom <= screenHeight) return TRUE;
    if (framework.blankCount == MAX_BLANK_WINDOWS) return FALSE;
    // A tool window: showing it does not take the activation, which belongs
    // to the saver window.
    HWND blank = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, BLANK_WINDOW_CLASS, SAVER_WINDOW_TITLE,
                                 WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                                 nullptr, hMainInstance, nullptr);
    if (blank) framework.blanks[framework.blankCount++] = BlankWindow{blank, POINT{r.left, r.top}};
    return TRUE;
}

// Every monitor but the primary one goes black, so nothing of the desktop
// shows while the saver runs on the primary monitor.
void CoverOtherMonitors() { EnumDisplayMonitors(nullptr, nullptr, CoverMonitor, 0); }

void RemoveBlankWindows() {
    const int count = framework.blankCount;
    framework.blankCount = 0;
    for (int i = 0; i < count; ++i) DestroyWindow(framework.blanks[i].window);
}

// The class's window procedure. Once closing has begun the framework
// answers timer ticks itself, so no animation step runs on a closing window.
LRESULT CALLBACK SaverFrameworkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) framework.saverWindow = window;
    if (message == WM_TIMER && framework.closing) return 0;
    return ScreenSaverProc(window, message, wParam, lParam);
}

bool RegisterSaverClasses() {
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = SaverFrameworkProc;
    wc.hInstance = hMainInstance;
    wc.hIcon = LoadIconA(hMainInstance, MAKEINTRESOURCEA(IDI_SAVER));
    wc.hCursor = nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = SAVER_WINDOW_CLASS;
    if (!RegisterClassA(&wc)) return false;
    wc.style = 0;
    wc.lpfnWndProc = BlankWindowProc;
    wc.lpszClassName = BLANK_WINDOW_CLASS;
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
            RemoveBlankWindows();
            if (framework.cursorHidden) {
                ShowCursor(TRUE);
                framework.cursorHidden = false;
            }
            PostQuitMessage(0);
            break;
        case WM_ACTIVATE:
            if (!framework.preview && LOWORD(wParam) == WA_INACTIVE) BeginClosing();
            break;
        case WM_ACTIVATEAPP:
            if (!framework.preview && !wParam) BeginClosing();
            break;
        case WM_MOUSEMOVE:
            // The saver window's client area starts at the screen's origin.
            if (!framework.preview) OnPointerMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (!framework.preview) BeginClosing();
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
    if (!RegisterSaverClasses()) return 1;
    framework = FrameworkState{};
    ShowCursor(FALSE);
    framework.cursorHidden = true;
    CoverOtherMonitors();
    HWND window = CreateWindowExA(WS_EX_TOPMOST, SAVER_WINDOW_CLASS, SAVER_WINDOW_TITLE, WS_POPUP | WS_VISIBLE, 0, 0,
                                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                  hMainInstance, nullptr);
    if (!window) {
        RemoveBlankWindows();
        ShowCursor(TRUE);
        return 1;
    }
    UpdateWindow(window);
    return RunMessageLoop();
}

int RunPreviewSaver(HWND parent) {
    if (!IsWindow(parent)) return 0;
    if (!RegisterSaverClasses()) return 1;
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
