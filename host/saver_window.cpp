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
    HMONITOR monitor;  // the monitor it covers
    RECT rect;         // where that monitor is on the screen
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
    // The monitor the saver runs on, and its size: when that monitor goes
    // or changes, someone is at the machine.
    HMONITOR saverMonitor = nullptr;
    int saverWidth = 0;
    int saverHeight = 0;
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
                OnPointerMove(POINT{framework.blanks[i].rect.left + GET_X_LPARAM(lParam),
                                    framework.blanks[i].rect.top + GET_Y_LPARAM(lParam)});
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
    if (!GetMonitorInfoA(monitor, &info)) return TRUE;
    if (info.dwFlags & MONITORINFOF_PRIMARY) {
        framework.saverMonitor = monitor;
        return TRUE;
    }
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
    if (blank) framework.blanks[framework.blankCount++] = BlankWindow{blank, monitor, r};
    return TRUE;
}

// Every monitor but the primary one goes black, so nothing of the desktop
// shows while the saver runs on the primary monitor.
void CoverOtherMonitors() { EnumDisplayMonitors(nullptr, nullptr, CoverMonitor, 0); }

// One monitor as the display reports it now.
struct MonitorSeen {
    HMONITOR monitor;
    RECT rect;
    bool primary;
};

struct MonitorsSeen {
    MonitorSeen list[MAX_BLANK_WINDOWS + 1];
    int count = 0;
};

BOOL CALLBACK NoteMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* seen = reinterpret_cast<MonitorsSeen*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info)) return TRUE;
    if (seen->count == MAX_BLANK_WINDOWS + 1) return FALSE;
    seen->list[seen->count++] = MonitorSeen{monitor, info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0};
    return TRUE;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A monitor came, went, or changed. The saver's own monitor going or
// changing means someone is at the machine: the saver ends. Any other
// monitor keeps its black window while it stays as it was; one that went
// or changed loses it, and one that came (or changed) gets a new one.
void OnDisplayChange() {
    if (framework.preview || framework.closing) return;
    MonitorsSeen seen;
    EnumDisplayMonitors(nullptr, nullptr, NoteMonitor, reinterpret_cast<LPARAM>(&seen));
    // A display rearranging its outputs may have none for a moment: nothing
    // to go by until they are back.
    const MonitorSeen* primary = nullptr;
    for (int i = 0; i < seen.count; ++i) {
        if (seen.list[i].primary) primary = &seen.list[i];
    }
    if (!primary) return;
    if (primary->monitor != framework.saverMonitor ||
        primary->rect.right - primary->rect.left != framework.saverWidth ||
        primary->rect.bottom - primary->rect.top != framework.saverHeight) {
        BeginClosing();
        return;
    }
    int kept = 0;
    for (int i = 0; i < framework.blankCount; ++i) {
        const BlankWindow& blank = framework.blanks[i];
        bool stays = false;
        for (int j = 0; j < seen.count && !stays; ++j) {
            stays = !seen.list[j].primary && seen.list[j].monitor == blank.monitor && SameRect(seen.list[j].rect, blank.rect);
        }
        if (stays) {
            framework.blanks[kept++] = blank;
        } else {
            DestroyWindow(blank.window);
        }
    }
    framework.blankCount = kept;
    for (int j = 0; j < seen.count; ++j) {
        bool covered = seen.list[j].primary;
        for (int i = 0; i < framework.blankCount && !covered; ++i) covered = framework.blanks[i].monitor == seen.list[j].monitor;
        if (!covered) CoverMonitor(seen.list[j].monitor, nullptr, nullptr, 0);
    }
    // A new black window is topmost too, but the keyboard stays the saver's.
    SetForegroundWindow(framework.saverWindow);
}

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
        case WM_DISPLAYCHANGE:
            OnDisplayChange();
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
    framework.saverWidth = GetSystemMetrics(SM_CXSCREEN);
    framework.saverHeight = GetSystemMetrics(SM_CYSCREEN);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, SAVER_WINDOW_CLASS, SAVER_WINDOW_TITLE, WS_POPUP | WS_VISIBLE, 0, 0,
                                  framework.saverWidth, framework.saverHeight, nullptr, nullptr, hMainInstance,
                                  nullptr);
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
