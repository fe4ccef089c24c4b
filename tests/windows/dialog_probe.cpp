// Reads the settings dialog from outside, as the suite's keyboard and
// pointer see it.
//
//   dialog_probe.exe <title> [<milliseconds>]
//
// Waits up to <milliseconds> (default 5000) for a visible top-level window
// with that title, then prints
//   window <left> <top> <right> <bottom>
//   controls <id> <id> ...               every child control in z-order
//   focus <id>                           the control with the keyboard focus
//   speed <position> <min> <max>         the speed scroll bar
//   right-arrow <x> <y>                  the middle of its right arrow
//   dpi-awareness <n>                    the window's: 0 unaware, 1 system,
//                                        2 per monitor (from the manifest)
// in screen coordinates, or ends with status 1 if no such window appears.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "resources/resource.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialog_probe <title> [<milliseconds>]\n");
        return 2;
    }
    const DWORD wait = argc > 2 ? DWORD(std::atoi(argv[2])) : 5000;
    const DWORD start = GetTickCount();
    HWND dialog = nullptr;
    for (;;) {
        dialog = FindWindowA(nullptr, argv[1]);
        if (dialog && IsWindowVisible(dialog)) break;
        if (GetTickCount() - start >= wait) {
            std::printf("no window \"%s\"\n", argv[1]);
            return 1;
        }
        Sleep(50);
    }

    RECT rc;
    GetWindowRect(dialog, &rc);
    std::printf("window %ld %ld %ld %ld\n", rc.left, rc.top, rc.right, rc.bottom);

    std::printf("controls");
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        std::printf(" %d", GetDlgCtrlID(child));
    }
    std::printf("\n");

    // GetFocus only sees this thread's focus; the dialog's thread has its own.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    std::printf("focus %d\n", GetGUIThreadInfo(thread, &info) && info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0);

    HWND bar = GetDlgItem(dialog, IDC_SPEED_SCROLLBAR);
    if (bar) {
        // Plain messages without pointers cross process boundaries as they are.
        const LRESULT position = SendMessageA(bar, SBM_GETPOS, 0, 0);
        INT low = 0;
        INT high = 0;
        GetScrollRange(bar, SB_CTL, &low, &high);
        std::printf("speed %ld %d %d\n", long(position), low, high);
        RECT barRect;
        GetWindowRect(bar, &barRect);
        const int arrow = GetSystemMetrics(SM_CXHSCROLL);
        std::printf("right-arrow %ld %ld\n", barRect.right - arrow / 2, (barRect.top + barRect.bottom) / 2);
    }
    std::printf("dpi-awareness %d\n", int(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(dialog))));
    return 0;
}
