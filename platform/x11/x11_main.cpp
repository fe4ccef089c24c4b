// The Linux program: the saver's Win32 code on the X11 display, or natively
// on a Wayland compositor. Its command line is described in
// program_arguments.h and printed by --help.
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <string>

#include "core/profile.h"
#include "x11/program_arguments.h"
#include "x11/x11_display.h"
#if KESTRANE_WITH_WAYLAND
#include "wayland/wayland_display.h"
#endif

namespace {

using kestrane::platform::X11Display;

volatile sig_atomic_t g_endingSignal = 0;

void OnTerminate(int signal) {
    g_endingSignal = signal;
    X11Display::RequestCloseFromSignal();
#if KESTRANE_WITH_WAYLAND
    kestrane::platform::WaylandDisplay::RequestCloseFromSignal();
#endif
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

enum class DisplayKind { X11, Wayland, None, Unknown };

// WAYLAND_DISPLAY means a Wayland session, run natively there even when
// Xwayland's DISPLAY is set too; otherwise X11. KESTRANE_DISPLAY=wayland|x11
// forces one.
DisplayKind ChooseDisplay(bool* forced) {
    const char* chosen = std::getenv("KESTRANE_DISPLAY");
    *forced = chosen && *chosen;
    if (*forced) {
        const std::string name = chosen;
        if (name == "x11") return DisplayKind::X11;
        if (name == "wayland") return DisplayKind::Wayland;
        return DisplayKind::Unknown;
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland) return DisplayKind::Wayland;
    const char* x = std::getenv("DISPLAY");
    if (x && *x) return DisplayKind::X11;
    return DisplayKind::None;
}

// A preview (/p, /l) names a window of another program: an X11 idea.
bool IsPreviewSwitch(const std::string& switches) {
    size_t i = switches.find_first_not_of(" \t-/");
    if (i == std::string::npos) return false;
    const char letter = char(std::tolower(static_cast<unsigned char>(switches[i])));
    return letter == 'p' || letter == 'l';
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

    bool forced = false;
    DisplayKind kind = ChooseDisplay(&forced);
    if (kind == DisplayKind::Unknown) return Fail("KESTRANE_DISPLAY must be wayland or x11");
    if (kind == DisplayKind::None) {
        return Fail("no display: neither WAYLAND_DISPLAY nor DISPLAY is set (KESTRANE_DISPLAY=wayland|x11 chooses one)");
    }
    const bool drawsInGivenWindow = arguments.kind == ProgramArguments::Kind::Hack && (arguments.root || arguments.windowId);
    const bool preview = arguments.kind == ProgramArguments::Kind::Switches && IsPreviewSwitch(arguments.switches);
    if (kind == DisplayKind::Wayland && (drawsInGivenWindow || preview)) {
        // Windows of other programs to draw in are X windows: Xwayland's, if
        // there is one and Wayland was not asked for by name.
        const char* x = std::getenv("DISPLAY");
        if (!forced && x && *x) {
            kind = DisplayKind::X11;
        } else if (preview) {
            return 0;  // nothing to preview in; the settings program goes on without one
        } else {
            return Fail("-root and -window-id draw in X windows, and this Wayland session has no X display");
        }
    }
#if KESTRANE_WITH_WAYLAND
    if (kind == DisplayKind::Wayland) {
        kestrane::platform::WaylandDisplay wayland;
        std::string error;
        if (!wayland.Open(&error)) return Fail(error);
        std::string switches = arguments.kind == ProgramArguments::Kind::Hack ? "/s" : arguments.switches;
        if (arguments.kind == ProgramArguments::Kind::Hack && arguments.speed) {
            const std::string speed = std::to_string(arguments.speed);
            kestrane::platform::OverrideProfileValue("control.ini", "", "Speed", speed.c_str());
        }
        kestrane::platform::InstallBackend(&wayland);
        InstallSignalHandlers();
        const int status = WinMain(GetModuleHandleA(nullptr), nullptr, switches.data(), SW_SHOW);
        kestrane::platform::InstallBackend(nullptr);
        return status;
    }
#else
    if (kind == DisplayKind::Wayland && !forced && std::getenv("DISPLAY") && *std::getenv("DISPLAY")) {
        kind = DisplayKind::X11;  // this build has no Wayland display: Xwayland's X11 one
    } else if (kind == DisplayKind::Wayland) {
        return Fail("this build of kestrane has no Wayland display; set DISPLAY for X11");
    }
#endif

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
