// The X11 display's connection: opening it, what it says about the server
// (visual, MIT-SHM, atoms), its errors, the monitors, and the clock.
#include "x11/x11_private.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
    std::fprintf(stderr, "kestrane: X error: %s (request %d.%d)\n", text, event->request_code, event->minor_code);
    return 0;
}

int OnXIOError(::Display*) {
    // Xlib ends the process when this returns; there is nothing left to
    // draw on, so end it here, quietly and without a crash.
    static const char message[] = "kestrane: the X display went away; ending\n";
    ssize_t ignored = write(2, message, sizeof message - 1);
    (void)ignored;
    _exit(0);
}

}  // namespace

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

X11Display::X11Display() : x_(std::make_unique<Connection>()) {}

X11Display::~X11Display() {
    for (auto& entry : natives_) ReleasePicture(*entry.second);
    if (x_->display) XCloseDisplay(x_->display);
}

bool X11Display::Open(const char* displayName, std::string* error) {
    x_->display = XOpenDisplay(displayName);
    if (!x_->display) {
        const char* name = displayName ? displayName : std::getenv("DISPLAY");
        *error = std::string("cannot open the X display ") + (name && *name ? name : "(DISPLAY is not set)");
        return false;
    }
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    ::Display* d = x_->display;
    x_->screen = DefaultScreen(d);
    x_->root = RootWindow(d, x_->screen);
    x_->visual = DefaultVisual(d, x_->screen);
    x_->depth = DefaultDepth(d, x_->screen);
    int major, minor;
    Bool pixmaps;
    x_->shm = XShmQueryVersion(d, &major, &minor, &pixmaps) == True;
    // One round trip for the three atoms.
    char* names[3] = {const_cast<char*>("WM_PROTOCOLS"), const_cast<char*>("WM_DELETE_WINDOW"),
                      const_cast<char*>("_MOTIF_WM_HINTS")};
    Atom atoms[3] = {};
    XInternAtoms(d, names, 3, False, atoms);
    x_->wmProtocols = atoms[0];
    x_->wmDeleteWindow = atoms[1];
    x_->motifHints = atoms[2];
    FindMonitors();
    OpenWakePipe();
    startNs_ = MonotonicNs();
    return true;
}

unsigned long X11Display::BlankCursor() {
    // Made when a window first hides the pointer: Xlib looks a new cursor up
    // in the cursor theme (a library load, files read, round trips), which a
    // saver drawing on the root window never needs.
    if (!x_->blankCursor) {
        ::Display* d = x_->display;
        static char noBits[1] = {0};
        Pixmap empty = XCreateBitmapFromData(d, x_->root, noBits, 1, 1);
        XColor black{};
        x_->blankCursor = XCreatePixmapCursor(d, empty, empty, &black, &black, 0, 0);
        XFreePixmap(d, empty);
    }
    return x_->blankCursor;
}

uintptr_t X11Display::RootWindowId() const { return uintptr_t(x_->root); }

// --- Monitors -----------------------------------------------------------------------

void X11Display::FindMonitors() {
    ::Display* d = x_->display;
    struct Found {
        int x, y, width, height;
        bool primary;
    };
    std::vector<Found> found;
    // RandR 1.5 names the monitors, the primary one among them; Xinerama is
    // the older way to split one screen across several.
    int eventBase, errorBase, major = 0, minor = 0;
    if (XRRQueryExtension(d, &eventBase, &errorBase) && XRRQueryVersion(d, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        if (XRRMonitorInfo* monitors = XRRGetMonitors(d, x_->root, True, &count)) {
            for (int i = 0; i < count; ++i) {
                const XRRMonitorInfo& m = monitors[i];
                if (m.width > 0 && m.height > 0) found.push_back({m.x, m.y, m.width, m.height, m.primary != 0});
            }
            XRRFreeMonitors(monitors);
        }
    }
    if (found.empty() && XineramaQueryExtension(d, &eventBase, &errorBase) && XineramaIsActive(d)) {
        int count = 0;
        if (XineramaScreenInfo* screens = XineramaQueryScreens(d, &count)) {
            for (int i = 0; i < count; ++i) {
                const XineramaScreenInfo& m = screens[i];
                if (m.width > 0 && m.height > 0) found.push_back({m.x_org, m.y_org, m.width, m.height, false});
            }
            XFree(screens);
        }
    }
    if (found.empty()) {
        found.push_back({0, 0, DisplayWidth(d, x_->screen), DisplayHeight(d, x_->screen), true});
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
    originX_ = found[0].x;
    originY_ = found[0].y;
    monitors_.clear();
    for (size_t i = 0; i < found.size(); ++i) {
        const Found& m = found[i];
        monitors_.push_back(MonitorRect{m.x - originX_, m.y - originY_, m.x - originX_ + m.width,
                                        m.y - originY_ + m.height, i == 0});
    }
}

int X11Display::ScreenWidth() { return monitors_[0].right - monitors_[0].left; }
int X11Display::ScreenHeight() { return monitors_[0].bottom - monitors_[0].top; }

// --- The clock ------------------------------------------------------------------------

uint64_t X11Display::NowMs() { return uint64_t((MonotonicNs() - startNs_) / 1000000); }
CalendarTime X11Display::Calendar() { return RealTimeNow(); }

}  // namespace kestrane::platform
