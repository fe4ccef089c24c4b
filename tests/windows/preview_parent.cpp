// Stands in for the display settings' preview: a frame window holding a
// 152 x 112 child, the preview window, whose handle the saver gets with /p.
//
//   preview_parent.exe <stop-file> [<seconds>]
//
// Prints "<handle> <left> <top> <width> <height>" at once: the preview
// window's handle in decimal and its client area in screen coordinates.
// The frame and the preview window are painted in two colours the saver
// never draws, so a picture of the screen shows whether the saver covered
// the preview window and stayed inside it. When <stop-file> appears, or
// after <seconds> (default 60), it prints "children: N" and, for the first
// child of the preview window, "child: <handle> <left> <top> <width>
// <height>" relative to the preview window, then destroys its windows,
// which takes the saver's child window with them, and ends.
//
//   preview_parent.exe --paint <handle>
//
// Draws as the saver draws, from another process: a child window filling
// <handle>'s client area, filled in a third colour through GetDC on every
// timer tick, until the window is destroyed with its parent. The suite uses
// it to learn whether the Wine it runs on shows what a process draws in a
// child window whose top-level window belongs to another process.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int PREVIEW_WIDTH = 152;
constexpr int PREVIEW_HEIGHT = 112;
constexpr int FRAME_MARGIN = 40;
constexpr int FRAME_LEFT = 40;
constexpr int FRAME_TOP = 40;
constexpr UINT_PTR POLL_TIMER = 1;

constexpr COLORREF FRAME_COLOR = RGB(0x33, 0x66, 0x99);
constexpr COLORREF PREVIEW_COLOR = RGB(0x99, 0x66, 0x33);
constexpr COLORREF PAINT_COLOR = RGB(0x66, 0x99, 0x33);

const char* stopFile = nullptr;
DWORD deadline = 0;
HWND preview = nullptr;

int CountChildren(HWND parent, HWND* first) {
    int count = 0;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (count++ == 0) *first = child;
    }
    return count;
}

void ReportAndClose(HWND frame) {
    HWND child = nullptr;
    const int count = CountChildren(preview, &child);
    std::printf("children: %d\n", count);
    if (child) {
        RECT rc;
        GetWindowRect(child, &rc);
        POINT origin{rc.left, rc.top};
        ScreenToClient(preview, &origin);
        std::printf("child: %llu %ld %ld %ld %ld\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(child)),
                    origin.x, origin.y, rc.right - rc.left, rc.bottom - rc.top);
    }
    std::fflush(stdout);
    DestroyWindow(frame);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (GetFileAttributesA(stopFile) != INVALID_FILE_ATTRIBUTES ||
                LONG(GetTickCount() - deadline) >= 0) {
                KillTimer(window, POLL_TIMER);
                ReportAndClose(window);
            }
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK PainterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER: {
            RECT rc;
            GetClientRect(window, &rc);
            HDC dc = GetDC(window);
            HBRUSH brush = CreateSolidBrush(PAINT_COLOR);
            FillRect(dc, &rc, brush);
            DeleteObject(brush);
            ReleaseDC(window, dc);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool Register(const char* name, WNDPROC proc, COLORREF color) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = CreateSolidBrush(color);
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

int RunMessageLoop() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

int Paint(HWND parent) {
    if (!IsWindow(parent)) {
        std::fprintf(stderr, "no window %p\n", static_cast<void*>(parent));
        return 1;
    }
    if (!Register("KestraneTestPainter", PainterProc, PAINT_COLOR)) return 1;
    RECT rc;
    GetClientRect(parent, &rc);
    HWND window = CreateWindowExA(0, "KestraneTestPainter", "", WS_CHILD | WS_VISIBLE, 0, 0, rc.right, rc.bottom,
                                  parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) return 1;
    SetTimer(window, POLL_TIMER, 100, nullptr);
    return RunMessageLoop();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_parent <stop-file> [<seconds>] | --paint <handle>\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--paint") == 0) {
        return argc > 2 ? Paint(reinterpret_cast<HWND>(uintptr_t(std::strtoull(argv[2], nullptr, 10)))) : 2;
    }
    stopFile = argv[1];
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    deadline = GetTickCount() + DWORD(seconds) * 1000;

    if (!Register("KestraneTestFrame", FrameProc, FRAME_COLOR) ||
        !Register("KestraneTestPreview", DefWindowProcA, PREVIEW_COLOR)) {
        std::fprintf(stderr, "cannot register the window classes\n");
        return 1;
    }
    HWND frame = CreateWindowExA(0, "KestraneTestFrame", "Preview", WS_POPUP | WS_VISIBLE, FRAME_LEFT, FRAME_TOP,
                                 PREVIEW_WIDTH + 2 * FRAME_MARGIN, PREVIEW_HEIGHT + 2 * FRAME_MARGIN, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    // The preview window keeps its own painting off its children, the
    // saver's window among them, as the display settings' preview does.
    preview = CreateWindowExA(0, "KestraneTestPreview", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, FRAME_MARGIN,
                              FRAME_MARGIN, PREVIEW_WIDTH, PREVIEW_HEIGHT, frame, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
    if (!frame || !preview) {
        std::fprintf(stderr, "cannot create the windows\n");
        return 1;
    }
    UpdateWindow(frame);
    RECT client;
    GetClientRect(preview, &client);
    POINT origin{0, 0};
    ClientToScreen(preview, &origin);
    std::printf("%llu %ld %ld %ld %ld\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(preview)),
                origin.x, origin.y, client.right, client.bottom);
    std::fflush(stdout);
    SetTimer(frame, POLL_TIMER, 100, nullptr);
    return RunMessageLoop();
}
