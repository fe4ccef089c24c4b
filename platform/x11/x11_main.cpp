// The Linux program: the saver's Win32 code on the X11 display. Its command
// line is described in program_arguments.h and printed by --help.
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/profile.h"
#include "x11/program_arguments.h"
#include "x11/x11_display.h"

namespace {

using kestrane::platform::X11Display;

volatile sig_atomic_t g_endingSignal = 0;

void OnTerminate(int signal) {
    g_endingSignal = signal;
    X11Display::RequestCloseFromSignal();
}

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "kestrane: %s\n", message.c_str());
    return 1;
}

// The window a hack draws in: -window-id, else $XSCREENSAVER_WINDOW with
// -root, else the root window. 0 with a message when the environment names
// no window.
uintptr_t HackWindow(const ProgramArguments& arguments, X11Display& display, std::string* error) {
    if (arguments.windowId) return arguments.windowId;
    if (const char* given = std::getenv("XSCREENSAVER_WINDOW"); given && *given) {
        uintptr_t window = ParseWindowId(given);
        if (!window) *error = std::string("XSCREENSAVER_WINDOW is not a window id: '") + given + "'";
        return window;
    }
    return display.RootWindowId();
}

}  // namespace

int main(int argc, char** argv) {
    const ProgramArguments arguments = ParseProgramArguments(argc, argv);
    switch (arguments.kind) {
        case ProgramArguments::Kind::Help:
            std::fputs(ProgramUsage(kestrane::platform::ProfilePath("control.ini")).c_str(), stdout);
            return 0;
        case ProgramArguments::Kind::Version:
            std::puts("kestrane " KESTRANE_VERSION);
            return 0;
        case ProgramArguments::Kind::Error:
            return Fail(arguments.error);
        default:
            break;
    }

    X11Display display;
    std::string error;
    if (!display.Open(nullptr, &error)) return Fail(error);

    std::string switches = arguments.switches;
    if (arguments.kind == ProgramArguments::Kind::Hack) {
        if (arguments.speed) {
            const std::string speed = std::to_string(arguments.speed);
            kestrane::platform::OverrideProfileValue("control.ini", "", "Speed", speed.c_str());
        }
        if (arguments.root || arguments.windowId) {
            const uintptr_t window = HackWindow(arguments, display, &error);
            if (!window) return Fail(error);
            // XScreenSaver's hacks draw in the window they are given and
            // make none of their own; XScreenSaver itself ends them on input.
            // To the framework this is a preview inside that window.
            display.DrawHostedWindowsInPlace();
            switches = "/p " + std::to_string(window);
        } else {
            switches = "/s";
        }
    }
    kestrane::platform::InstallBackend(&display);
    InstallSignalHandlers();
    int status = WinMain(GetModuleHandleA(nullptr), nullptr, switches.data(), SW_SHOW);
    kestrane::platform::InstallBackend(nullptr);
    if (arguments.kind == ProgramArguments::Kind::Hack && g_endingSignal) {
        // A hack stopped by a signal ends by it, once it has cleaned up:
        // XScreenSaver logs any other end of a hack it stopped as abnormal.
        const int ending = g_endingSignal;
        signal(ending, SIG_DFL);
        raise(ending);
    }
    return status;
}
