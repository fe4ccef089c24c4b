// The Linux program: the saver's Win32 code on the X11 display.
//
//   kestrane [/s | /c | /p <id> | ...]   as on Windows; <id> is an X window id
//   kestrane -root [-speed N]           as an XScreenSaver hack: draws in the window that
//                                       $XSCREENSAVER_WINDOW names, or on the root window
//   kestrane -window-id <id> [-speed N] draws in that window (decimal or 0x-hex)
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/profile.h"
#include "x11/x11_display.h"

namespace {

using kestrane::platform::X11Display;

void OnTerminate(int) { X11Display::RequestCloseFromSignal(); }

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

struct HackOptions {
    bool hack = false;       // -root or -window-id
    bool root = false;
    const char* windowId = nullptr;
    const char* speed = nullptr;
};

// XScreenSaver's way of starting a hack. Returns false with a message on a
// bad command line.
bool ParseHackOptions(int argc, char** argv, HackOptions* options, std::string* error) {
    if (argc < 2) return true;
    if (std::strcmp(argv[1], "-root") == 0) {
        options->hack = options->root = true;
    } else if (std::strcmp(argv[1], "-window-id") == 0) {
        options->hack = true;
        if (argc < 3) {
            *error = "-window-id needs a window id";
            return false;
        }
        options->windowId = argv[2];
    } else {
        return true;
    }
    for (int i = options->windowId ? 3 : 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-speed") == 0 && i + 1 < argc) {
            options->speed = argv[++i];
            char* end = nullptr;
            long value = std::strtol(options->speed, &end, 10);
            if (!*options->speed || *end || value < 10 || value > 30) {
                *error = std::string("-speed wants a whole number from 10 to 30, not '") + options->speed + "'";
                return false;
            }
        } else {
            *error = std::string("unknown option '") + argv[i] + "'";
            return false;
        }
    }
    return true;
}

std::string JoinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    HackOptions hack;
    std::string error;
    if (!ParseHackOptions(argc, argv, &hack, &error)) {
        std::fprintf(stderr, "kestrane: %s\n", error.c_str());
        return 1;
    }
    X11Display display;
    if (!display.Open(nullptr, &error)) {
        std::fprintf(stderr, "kestrane: %s\n", error.c_str());
        return 1;
    }
    kestrane::platform::InstallBackend(&display);
    InstallSignalHandlers();

    std::string commandLine;
    if (hack.hack) {
        uintptr_t window = 0;
        if (hack.windowId) {
            window = X11Display::ParseWindowId(hack.windowId);
        } else if (const char* given = std::getenv("XSCREENSAVER_WINDOW"); given && *given) {
            window = X11Display::ParseWindowId(given);
        } else {
            window = display.RootWindowId();
        }
        if (hack.speed) kestrane::platform::OverrideProfileValue("control.ini", "", "Speed", hack.speed);
        // Inside XScreenSaver's window the saver runs as it does in a
        // preview: XScreenSaver itself ends it on input.
        commandLine = "/p " + std::to_string(window);
    } else {
        commandLine = JoinArguments(argc, argv);
    }
    int status = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOW);
    kestrane::platform::InstallBackend(nullptr);
    return status;
}
