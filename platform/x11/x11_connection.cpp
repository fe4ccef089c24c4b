// The X11 display's connection: opening it, what it says about the server
// (visual, MIT-SHM, atoms), its errors, and the monitors.
#include "x11/x11_private.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/diagnostics.h"

namespace kestrane::platform {

namespace {

int g_trapDepth = 0;
int g_trappedError = 0;

int OnXError(::Display* display, XErrorEvent* event) {
    if (g_trapDepth > 0) {
        g_trappedError = event->error_code;
        return 0;
    }
    if ((event->error_code == BadWindow || event->error_code == BadDrawable) &&
        HostedWindows().count(event->resourceid)) {
        return 0;
    }
    char text[128];
    XGetErrorText(display, event->error_code, text, sizeof text);
    Warn(std::string("X error: ") + text + " (request " + std::to_string(event->request_code) + "." +
         std::to_string(event->minor_code) + ")");
    return 0;
}

[[noreturn]] void EndWithoutDisplay() {
    // There is nothing left to draw on: end here, without a crash.
    Warn("the X display went away; ending");
    _exit(0);
}

// Xlib ends the process when this returns.
int OnXIOError(::Display*) { EndWithoutDisplay(); }

}  // namespace

void X11Display::ConnectionLost() { EndWithoutDisplay(); }

// --- X errors -------------------------------------------------------------------

// Waits for the server to answer every request sent so far, unless it has
// already: the last request had a reply (or an error) and nothing was sent
// after it. Each wait is a round trip, and a saver on a busy machine starts
// late by every one it makes.
void SyncIfPending(::Display* display) {
    if (LastKnownRequestProcessed(display) != XNextRequest(display) - 1) XSync(display, False);
}

ErrorTrap::ErrorTrap(::Display* display) : display_(display) {
    SyncIfPending(display_);
    ++g_trapDepth;
    g_trappedError = 0;
}

ErrorTrap::~ErrorTrap() {
    if (!released_) Release();
}

bool ErrorTrap::Failed() {
    SyncIfPending(display_);
    return g_trappedError != 0;
}

void ErrorTrap::Release() {
    SyncIfPending(display_);
    --g_trapDepth;
    released_ = true;
}

std::unordered_set<unsigned long>& HostedWindows() {
    static auto* windows = new std::unordered_set<unsigned long>();
    return *windows;
}

// --- The connection ---------------------------------------------------------------

X11Display::X11Display() : connection_(std::make_unique<Connection>()) {}

X11Display::~X11Display() {
    for (auto& native : connection_->natives) ReleasePicture(*native);
    if (connection_->display) XCloseDisplay(connection_->display);
}

bool X11Display::Open(const char* displayName, std::string* error) {
    connection_->display = XOpenDisplay(displayName);
    if (!connection_->display) {
        const char* name = displayName ? displayName : std::getenv("DISPLAY");
        *error = std::string("cannot open the X display ") + (name && *name ? name : "(DISPLAY is not set)");
        return false;
    }
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    ::Display* d = connection_->display;
    connection_->screen = DefaultScreen(d);
    connection_->root = RootWindow(d, connection_->screen);
    connection_->visual = DefaultVisual(d, connection_->screen);
    connection_->depth = DefaultDepth(d, connection_->screen);
    int major, minor;
    Bool pixmaps;
    connection_->shm = XShmQueryVersion(d, &major, &minor, &pixmaps) == True;
    // One round trip for the three atoms.
    char* names[3] = {const_cast<char*>("WM_PROTOCOLS"), const_cast<char*>("WM_DELETE_WINDOW"),
                      const_cast<char*>("_MOTIF_WM_HINTS")};
    Atom atoms[3] = {};
    XInternAtoms(d, names, 3, False, atoms);
    connection_->wmProtocols = atoms[0];
    connection_->wmDeleteWindow = atoms[1];
    connection_->motifHints = atoms[2];
    FindMonitors();
    StartClock();
    return true;
}

unsigned long X11Display::BlankCursor() {
    // Made when a window first hides the pointer: Xlib looks a new cursor up
    // in the cursor theme (a library load, files read, round trips), which a
    // saver drawing on the root window never needs.
    if (!connection_->blankCursor) {
        ::Display* d = connection_->display;
        static char noBits[1] = {0};
        Pixmap empty = XCreateBitmapFromData(d, connection_->root, noBits, 1, 1);
        XColor black{};
        connection_->blankCursor = XCreatePixmapCursor(d, empty, empty, &black, &black, 0, 0);
        XFreePixmap(d, empty);
    }
    return connection_->blankCursor;
}

uintptr_t X11Display::RootWindowId() const { return uintptr_t(connection_->root); }

void X11Display::DrawHostedWindowsInPlace() { connection_->inPlace = true; }

X11Display::Native* FindNative(X11Display::Connection& connection, ::Window xid) {
    for (auto& native : connection.natives) {
        if (native->xid == xid) return native.get();
    }
    return nullptr;
}

// --- Monitors -----------------------------------------------------------------------

void X11Display::FindMonitors() {
    ::Display* d = connection_->display;
    struct Found {
        int x, y, width, height;
        bool primary;
        uint32_t id;  // RandR's name for the monitor, else its place
    };
    std::vector<Found> found;
    // RandR 1.5 names the monitors, the primary one among them; Xinerama is
    // the older way to split one screen across several.
    int eventBase, errorBase, major = 0, minor = 0;
    const bool randr = XRRQueryExtension(d, &eventBase, &errorBase) && XRRQueryVersion(d, &major, &minor);
    if (randr && connection_->randrEventBase < 0) {
        // Monitors come and go: the screen's size, a CRTC or an output
        // changing says so (x11_wait.cpp reads them again).
        connection_->randrEventBase = eventBase;
        XRRSelectInput(d, connection_->root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    }
    if (randr && (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        if (XRRMonitorInfo* monitors = XRRGetMonitors(d, connection_->root, True, &count)) {
            for (int i = 0; i < count; ++i) {
                const XRRMonitorInfo& m = monitors[i];
                if (m.width > 0 && m.height > 0) {
                    found.push_back({m.x, m.y, m.width, m.height, m.primary != 0, uint32_t(m.name)});
                }
            }
            XRRFreeMonitors(monitors);
        }
    }
    if (found.empty() && XineramaQueryExtension(d, &eventBase, &errorBase) && XineramaIsActive(d)) {
        int count = 0;
        if (XineramaScreenInfo* screens = XineramaQueryScreens(d, &count)) {
            for (int i = 0; i < count; ++i) {
                const XineramaScreenInfo& m = screens[i];
                if (m.width > 0 && m.height > 0) found.push_back({m.x_org, m.y_org, m.width, m.height, false, uint32_t(i + 1)});
            }
            XFree(screens);
        }
    }
    if (found.empty()) {
        found.push_back({0, 0, DisplayWidth(d, connection_->screen), DisplayHeight(d, connection_->screen), true, 1});
    }
    // The primary monitor: the one RandR names, else the one at the root's
    // corner, else the first.
    size_t primary = found.size();
    for (size_t i = 0; i < found.size() && primary == found.size(); ++i) {
        if (found[i].primary) primary = i;
    }
    for (size_t i = 0; i < found.size() && primary == found.size(); ++i) {
        if (found[i].x == 0 && found[i].y == 0) primary = i;
    }
    if (primary == found.size()) primary = 0;
    std::swap(found[0], found[primary]);
    connection_->originX = found[0].x;
    connection_->originY = found[0].y;
    connection_->monitors.clear();
    for (size_t i = 0; i < found.size(); ++i) {
        const Found& m = found[i];
        connection_->monitors.push_back(MonitorRect{m.x - connection_->originX, m.y - connection_->originY,
                                                    m.x - connection_->originX + m.width,
                                                    m.y - connection_->originY + m.height, i == 0, m.id});
    }
}

std::vector<MonitorRect> X11Display::Monitors() { return connection_->monitors; }
int X11Display::ScreenWidth() { return connection_->monitors[0].right - connection_->monitors[0].left; }
int X11Display::ScreenHeight() { return connection_->monitors[0].bottom - connection_->monitors[0].top; }


}  // namespace kestrane::platform
