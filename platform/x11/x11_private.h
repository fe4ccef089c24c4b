// What the files of the X11 display share, and nothing outside platform/x11
// includes: the connection's record, a window's record with its picture,
// and trapping the X errors we expect.
//
//   x11_connection.cpp  the connection, X errors, the monitors
//   x11_windows.cpp     windows: creation (in place too), mapping, grabs,
//                       focus, the cursor, other programs' windows
//   x11_pictures.cpp    what changed, and sending it: MIT-SHM or XPutImage
//   x11_input.cpp       X events as input: keys, buttons, the pointer, focus
//   x11_wait.cpp        the steps of the shared sleep (shared_unix/)
#ifndef KESTRANE_PLATFORM_X11_PRIVATE_H
#define KESTRANE_PLATFORM_X11_PRIVATE_H

#include "x11/x11_display.h"

// The subset's windows.h first: Xlib's macros (Bool, Status, True, None)
// must not rename anything in it.
#include <windows.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/window.h"
#include "shared_unix/damage_strips.h"

namespace kestrane::platform {

// A window's pixels as the server gets them: an XImage (in a shared-memory
// segment when the server can attach one) and what changed since it was
// last sent. Made in x11_pictures.cpp.
struct X11Picture {
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool shm = false;
    bool aliasesSurface = false;  // image->data is the surface's pixels (the segment may be the surface)
    bool sameLayout = false;      // the image's pixels are laid out as the surface's
    DamageStrips damage;          // what changed since the last picture sent
};

// The display's side of one of the subset's windows that owns a surface.
struct X11Display::Native {
    WindowRecord* record = nullptr;
    ::Window xid = 0;
    // Pictures are made for the window's own visual: another program's
    // window drawn in place may not have the screen's default one.
    Visual* visual = nullptr;
    int depth = 0;
    bool inPlace = false;  // xid is another program's window, drawn into as it is
    bool overrideRedirect = false;
    bool mapped = false;
    bool gone = false;  // destroyed by the server already (its parent went away)
    GC gc = nullptr;
    X11Picture picture;
};

struct X11Display::Connection {
    ::Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    bool shm = false;  // the server can attach our memory (until it once cannot)
    Cursor blankCursor = 0;
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
    Atom motifHints = 0;

    // In screen coordinates (the primary monitor's corner is 0,0), and where
    // that corner is on the root window.
    std::vector<MonitorRect> monitors;
    int originX = 0;
    int originY = 0;
    // RandR's first event number, -1 without RandR; and whether it said
    // since the last batch of events that the monitors may have changed.
    int randrEventBase = -1;
    bool monitorsMayHaveChanged = false;

    std::vector<std::unique_ptr<Native>> natives;  // the display's windows, in the order they were made
    bool inPlace = false;  // see DrawHostedWindowsInPlace
    bool cursorVisible = true;
};

// The window record for an X window of ours (or drawn in place); nullptr for
// any other.
X11Display::Native* FindNative(X11Display::Connection& connection, ::Window xid);

// One X event, as input for the window it is about (x11_input.cpp).
void HandleEvent(X11Display& display, X11Display::Connection& connection, XEvent& event);

// Errors on requests about windows that may be gone (another program's, or
// one destroyed under us) are expected; they are trapped around those
// requests. Any other error is a fault of ours, and says so.
class ErrorTrap {
public:
    explicit ErrorTrap(::Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // True when a request since the trap was set failed.
    bool Failed();
    // Stops trapping before the end of the scope.
    void Release();

private:
    ::Display* display_;
    bool released_ = false;
};

// Our windows inside other programs' windows (and those windows, drawn in
// place): they can vanish with their host at any moment, and a request
// already on its way then fails. That is expected, not a fault.
std::unordered_set<unsigned long>& HostedWindows();

}  // namespace kestrane::platform

#endif
