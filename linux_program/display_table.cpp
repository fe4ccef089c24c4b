#include "linux_program/display_table.h"

#include <cstdlib>
#include <cstring>

#include "linux_program/program_arguments.h"
#if KESTRANE_WITH_WAYLAND
#include "wayland/wayland_display.h"
#endif
#if KESTRANE_WITH_X11
#include "x11/x11_display.h"
#endif

namespace {

using kestrane::platform::SocketDisplay;

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

#if KESTRANE_WITH_WAYLAND
bool WaylandWanted() { return IsSet("WAYLAND_DISPLAY"); }

std::unique_ptr<SocketDisplay> OpenWayland(const ProgramArguments&, uintptr_t*, std::string* error) {
    auto display = std::make_unique<kestrane::platform::WaylandDisplay>();
    if (!display->Open(error)) return nullptr;
    return display;
}
#endif

#if KESTRANE_WITH_X11
bool X11Wanted() { return IsSet("DISPLAY"); }

// The window a hack draws in: -window-id, else $XSCREENSAVER_WINDOW with
// -root, else the root window. 0 with a message when the environment names
// no window.
uintptr_t HackWindow(const ProgramArguments& arguments, kestrane::platform::X11Display& display,
                     std::string* error) {
    if (arguments.windowId) return arguments.windowId;
    if (const char* given = std::getenv("XSCREENSAVER_WINDOW"); given && *given) {
        const uintptr_t window = ParseWindowId(given);
        if (!window) *error = std::string("XSCREENSAVER_WINDOW is not a window id: '") + given + "'";
        return window;
    }
    return display.RootWindowId();
}

std::unique_ptr<SocketDisplay> OpenX11(const ProgramArguments& arguments, uintptr_t* hackWindow,
                                       std::string* error) {
    auto display = std::make_unique<kestrane::platform::X11Display>();
    if (!display->Open(nullptr, error)) return nullptr;
    if (arguments.kind == ProgramArguments::Kind::Hack && (arguments.root || arguments.windowId)) {
        *hackWindow = HackWindow(arguments, *display, error);
        if (!*hackWindow) return nullptr;
        // XScreenSaver's hacks draw in the window they are given and make
        // none of their own.
        display->DrawHostedWindowsInPlace();
    }
    return display;
}
#endif

// In the order the environment is asked: a Wayland session may have
// Xwayland's DISPLAY too.
const DisplayEntry kDisplays[] = {
#if KESTRANE_WITH_WAYLAND
    {"wayland", WaylandWanted, OpenWayland, false},
#endif
#if KESTRANE_WITH_X11
    {"x11", X11Wanted, OpenX11, true},
#endif
};

DisplayPick End(int status, std::string error) {
    DisplayPick pick;
    pick.status = status;
    pick.error = std::move(error);
    return pick;
}

DisplayPick Entry(const DisplayEntry& entry) {
    DisplayPick pick;
    pick.entry = &entry;
    return pick;
}

// Nothing to preview in is no fault: the settings program goes on without
// a preview. A hack given a window it cannot draw in is.
DisplayPick NoOtherProgramsWindows(bool preview) {
    if (preview) return End(0, "");
    return End(1, "-root and -window-id draw in X windows, and this Wayland session has no X display");
}

DisplayPick NotInThisBuild(const char* name) {
    if (!std::strcmp(name, "wayland")) {
        return End(1, "this build of kestrane has no Wayland display; set DISPLAY for X11");
    }
    return End(1, "this build of kestrane has no X11 display; set WAYLAND_DISPLAY for Wayland");
}

}  // namespace

DisplayPick PickDisplay(bool drawsInOtherProgramsWindow, bool preview) {
    if (const char* forced = std::getenv("KESTRANE_DISPLAY"); forced && *forced) {
        for (const DisplayEntry& entry : kDisplays) {
            if (std::strcmp(entry.name, forced) != 0) continue;
            if (drawsInOtherProgramsWindow && !entry.drawsInOtherProgramsWindows) return NoOtherProgramsWindows(preview);
            return Entry(entry);
        }
        if (!std::strcmp(forced, "wayland") || !std::strcmp(forced, "x11")) return NotInThisBuild(forced);
        return End(1, "KESTRANE_DISPLAY must be wayland or x11");
    }
    for (const DisplayEntry& entry : kDisplays) {
        if (entry.wanted() && (!drawsInOtherProgramsWindow || entry.drawsInOtherProgramsWindows)) return Entry(entry);
    }
    // Nothing fits: say why.
    const bool wayland = IsSet("WAYLAND_DISPLAY"), x11 = IsSet("DISPLAY");
    if (wayland && drawsInOtherProgramsWindow) return NoOtherProgramsWindows(preview);
    if (wayland) return NotInThisBuild("wayland");
    if (x11) return NotInThisBuild("x11");
    return End(1, "no display: neither WAYLAND_DISPLAY nor DISPLAY is set (KESTRANE_DISPLAY=wayland|x11 chooses one)");
}
