// Changes the display mode of the primary monitor as a Windows program
// would (a game, the display settings), so that Windows sends every
// top-level window WM_DISPLAYCHANGE with the monitors as they now are.
// Under Wine 8 this is the one way to get that message: a change of the X
// server's monitors updates what EnumDisplayMonitors says at most, without
// telling any window (docs/desktops.md, "Windows under Wine").
//
//   display_mode.exe <width> <height>
//
// Prints "result <n>", ChangeDisplaySettingsExA's answer (0 when done), and
// ends with status 0 when the mode was set, 1 otherwise. Setting the mode
// the monitor already has still sends the message.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: display_mode.exe <width> <height>\n");
        return 1;
    }
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = DWORD(std::atoi(argv[1]));
    mode.dmPelsHeight = DWORD(std::atoi(argv[2]));
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG result = ChangeDisplaySettingsExA(nullptr, &mode, nullptr, 0, nullptr);
    std::printf("result %ld\n", long(result));
    return result == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}
