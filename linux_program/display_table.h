// The displays this build of the Linux program has, and which one a run
// uses: WAYLAND_DISPLAY means a Wayland session, run natively there even
// when Xwayland's DISPLAY is set too; otherwise X11 on DISPLAY;
// KESTRANE_DISPLAY=wayland|x11 forces one. A run that draws in another
// program's window (a preview, an XScreenSaver hack's -root or -window-id)
// needs X11: those windows are X windows.
#ifndef KESTRANE_LINUX_PROGRAM_DISPLAY_TABLE_H
#define KESTRANE_LINUX_PROGRAM_DISPLAY_TABLE_H

#include <cstdint>
#include <memory>
#include <string>

#include "shared_unix/socket_display.h"

struct ProgramArguments;

struct DisplayEntry {
    const char* name;  // as KESTRANE_DISPLAY names it
    // The session offers this display (its variable is set).
    bool (*wanted)();
    // Connects, nullptr with a message when it cannot. For a hack that
    // draws in a given window, `hackWindow` gets that window, ready to be
    // drawn in.
    std::unique_ptr<kestrane::platform::SocketDisplay> (*open)(const ProgramArguments& arguments,
                                                                uintptr_t* hackWindow, std::string* error);
    // Other programs' windows are X windows: only X11 can draw in them.
    bool drawsInOtherProgramsWindows;
};

// What the environment picks for this run: an entry, or an end (a message
// and status 1; or, for a preview with nothing to preview in, a quiet 0).
struct DisplayPick {
    const DisplayEntry* entry = nullptr;
    int status = 0;
    std::string error;
};

DisplayPick PickDisplay(bool drawsInOtherProgramsWindow, bool preview);

#endif
