#include "x11/x11_display.h"

// The subset's windows.h first: Xlib's macros (Bool, Status, True, None)
// must not rename anything in it.
#include <windows.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/input.h"
#include "core/window.h"

namespace kestrane::platform {

namespace {

// Errors on requests about windows that may be gone (another program's,
// or one destroyed under us) are expected; they are trapped around those
// requests. Any other error is a fault of ours, and says so.
int g_trapDepth = 0;
int g_trappedError = 0;
// Our windows inside other programs' windows: those can vanish with their
// host at any moment, and a request already on its way then fails. That is
// expected, not a fault.
std::unordered_set<unsigned long>& HostedWindows() {
    static auto* windows = new std::unordered_set<unsigned long>();
    return *windows;
}
int g_wakeWrite = -1;
int g_wakeRead = -1;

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

class ErrorTrap {
public:
    explicit ErrorTrap(::Display* display) : display_(display) {
        XSync(display_, False);
        ++g_trapDepth;
        g_trappedError = 0;
    }
    ~ErrorTrap() {
        if (g_trapDepth > 0) Release();
    }
    // True when a request since the trap was set failed.
    bool Failed() {
        XSync(display_, False);
        return g_trappedError != 0;
    }
    void Release() {
        XSync(display_, False);
        --g_trapDepth;
    }

private:
    ::Display* display_;
};

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Virtual key codes for the keys the program and its dialogs look at.
WPARAM VirtualKey(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) return WPARAM('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return WPARAM(sym);
    if (sym >= XK_0 && sym <= XK_9) return WPARAM(sym);
    if (sym >= XK_F1 && sym <= XK_F12) return WPARAM(0x70 + (sym - XK_F1));
    switch (sym) {
        case XK_BackSpace: return 0x08;
        case XK_Tab:
        case XK_ISO_Left_Tab: return 0x09;
        case XK_Return:
        case XK_KP_Enter: return 0x0D;
        case XK_Shift_L:
        case XK_Shift_R: return 0x10;
        case XK_Control_L:
        case XK_Control_R: return 0x11;
        case XK_Alt_L:
        case XK_Alt_R: return 0x12;
        case XK_Escape: return 0x1B;
        case XK_space: return 0x20;
        case XK_Prior: return 0x21;
        case XK_Next: return 0x22;
        case XK_End: return 0x23;
        case XK_Home: return 0x24;
        case XK_Left: return 0x25;
        case XK_Up: return 0x26;
        case XK_Right: return 0x27;
        case XK_Down: return 0x28;
        default: return 0xFF;
    }
}

bool HostIsLittleEndian() {
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// Pixels the image holds exactly as the surface does (0x00RRGGBB words in
// the machine's byte order), so rows copy as they are.
bool SameLayoutAsSurface(const XImage* image) {
    return image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
           image->blue_mask == 0xFF && image->byte_order == (HostIsLittleEndian() ? LSBFirst : MSBFirst);
}

}  // namespace

struct X11Display::Connection {
    ::Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    bool shm = false;
    int shmCompletion = -1;
    Cursor blankCursor = 0;
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
    Atom motifHints = 0;
};

struct X11Display::Native {
    ::Window xid = 0;
    Window* core = nullptr;
    // Pictures are made for the window's own visual: another program's
    // window drawn in place may not have the screen's default one.
    Visual* visual = nullptr;
    int depth = 0;
    bool inPlace = false;  // xid is another program's window, drawn into as it is
    bool overrideRedirect = false;
    bool mapped = false;
    bool gone = false;  // destroyed by the server already (its parent went away)
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool shm = false;
    bool shmBusy = false;
    bool aliasesSurface = false;  // image->data is the surface's own pixels
    bool sameLayout = false;      // the image's pixels are laid out as the surface's
    // What changed since the last picture sent, per strip of kStrip rows:
    // the x range of each (left >= right: nothing).
    bool dirty = false;
    struct Strip {
        int left = 0;
        int right = 0;
    };
    std::vector<Strip> strips;
};

namespace {
constexpr int kStrip = 16;
}

X11Display::X11Display() : x_(std::make_unique<Connection>()) {}

X11Display::~X11Display() {
    for (auto& entry : natives_) {
        Native& n = *entry.second;
        if (n.image) {
            if (n.aliasesSurface) n.image->data = nullptr;
            XDestroyImage(n.image);
        }
        if (n.shm) shmdt(n.segment.shmaddr);
    }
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
    if (x_->shm) x_->shmCompletion = XShmGetEventBase(d) + ShmCompletion;
    x_->wmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
    x_->wmDeleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    x_->motifHints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    static char noBits[1] = {0};
    Pixmap empty = XCreateBitmapFromData(d, x_->root, noBits, 1, 1);
    XColor black{};
    x_->blankCursor = XCreatePixmapCursor(d, empty, empty, &black, &black, 0, 0);
    XFreePixmap(d, empty);
    FindMonitors();
    int pipeFds[2];
    if (g_wakeRead < 0 && pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wakeRead = pipeFds[0];
        g_wakeWrite = pipeFds[1];
    }
    startNs_ = MonotonicNs();
    return true;
}

uintptr_t X11Display::RootWindowId() const { return uintptr_t(x_->root); }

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

void X11Display::RequestCloseFromSignal() {
    if (g_wakeWrite >= 0) {
        const char byte = 1;
        ssize_t ignored = write(g_wakeWrite, &byte, 1);
        (void)ignored;
    }
}

uint64_t X11Display::NowMs() { return uint64_t((MonotonicNs() - startNs_) / 1000000); }

int64_t X11Display::CalendarSeconds() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

uint32_t X11Display::CalendarFraction100ns() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return uint32_t(ts.tv_nsec / 100);
}

int X11Display::ScreenWidth() { return monitors_[0].right - monitors_[0].left; }
int X11Display::ScreenHeight() { return monitors_[0].bottom - monitors_[0].top; }

void X11Display::WindowCreated(Window& window) {
    if (!window.surface) return;  // draws into an ancestor's pixels
    ::Display* d = x_->display;
    const bool childOfForeign = window.parent && window.parent->foreign;
    const ::Window parent = childOfForeign ? ::Window(reinterpret_cast<uintptr_t>(window.parent->handle)) : x_->root;
    auto native = std::make_unique<Native>();
    native->core = &window;
    native->visual = x_->visual;
    native->depth = x_->depth;
    if (childOfForeign && inPlace_) {
        // Drawn straight into the other program's window: we only listen for
        // its pictures being lost (Expose) and for its end (DestroyNotify).
        XWindowAttributes attributes;
        ErrorTrap trap(d);
        if (!XGetWindowAttributes(d, parent, &attributes) || trap.Failed()) return;
        XSelectInput(d, parent, ExposureMask | StructureNotifyMask);
        if (trap.Failed()) return;
        trap.Release();
        native->xid = parent;
        native->inPlace = true;
        native->visual = attributes.visual;
        native->depth = attributes.depth;
        native->gc = XCreateGC(d, parent, 0, nullptr);
        HostedWindows().insert(parent);
        window.backendData = native.get();
        natives_[parent] = std::move(native);
        return;
    }
    // The full-screen saver, and anything put straight on the root window,
    // stays out of the window manager's hands.
    native->overrideRedirect = (!window.parent && (window.exStyle & WS_EX_TOPMOST)) || (childOfForeign && parent == x_->root);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(d, x_->screen);
    attributes.override_redirect = native->overrideRedirect ? True : False;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            FocusChangeMask | ExposureMask | StructureNotifyMask;
    attributes.colormap = DefaultColormap(d, x_->screen);
    // Top-level windows are placed on the screen, whose origin is the
    // primary monitor's corner.
    const int x = parent == x_->root && !childOfForeign ? window.x + originX_ : window.x;
    const int y = parent == x_->root && !childOfForeign ? window.y + originY_ : window.y;
    ErrorTrap trap(d);
    native->xid = XCreateWindow(d, parent, x, y, unsigned(std::max(window.width, 1)),
                                unsigned(std::max(window.height, 1)), 0, x_->depth, InputOutput, x_->visual,
                                CWBackPixel | CWOverrideRedirect | CWEventMask | CWColormap, &attributes);
    if (trap.Failed()) return;  // the parent vanished: the window stays invisible
    trap.Release();
    if (!window.parent) {
        XClassHint hint;
        std::string className = window.windowClass ? window.windowClass->name : "Kestrane";
        hint.res_name = const_cast<char*>("kestrane");
        hint.res_class = className.data();
        XSetClassHint(d, native->xid, &hint);
        XStoreName(d, native->xid, window.title.c_str());
        if (!cursorVisible_) XDefineCursor(d, native->xid, x_->blankCursor);
        if (!native->overrideRedirect) {
            // A dialog draws its own frame and caption: the window manager
            // adds none, keeps it at its size and place, and asks it to close
            // through its close box.
            const long hints[5] = {2 /* decorations given */, 0, 0 /* no decorations */, 0, 0};
            XChangeProperty(d, native->xid, x_->motifHints, x_->motifHints, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(hints), 5);
            XSizeHints size{};
            size.flags = USPosition | PPosition | PMinSize | PMaxSize;
            size.x = x;
            size.y = y;
            size.min_width = size.max_width = std::max(window.width, 1);
            size.min_height = size.max_height = std::max(window.height, 1);
            XSetWMNormalHints(d, native->xid, &size);
            XSetWMProtocols(d, native->xid, &x_->wmDeleteWindow, 1);
            if (Window* owner = FindWindowRecord(window.owner); owner && owner->backendData) {
                XSetTransientForHint(d, native->xid, static_cast<Native*>(owner->backendData)->xid);
            }
        }
    }
    native->gc = XCreateGC(d, native->xid, 0, nullptr);
    if (childOfForeign) HostedWindows().insert(native->xid);
    window.backendData = native.get();
    natives_[native->xid] = std::move(native);
}

void X11Display::Grab(Native& native) {
    ::Display* d = x_->display;
    // Another program may hold a grab for a moment (a menu, a key repeat):
    // try for a little while, then run without it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (XGrabKeyboard(d, native.xid, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess) break;
        usleep(10000);
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (XGrabPointer(d, native.xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, cursorVisible_ ? None : x_->blankCursor, CurrentTime) == GrabSuccess) {
            break;
        }
        usleep(10000);
    }
}

void X11Display::WindowShown(Window& window, bool visible) {
    auto* native = static_cast<Native*>(window.backendData);
    if (window.foreign || !native || native->gone) return;
    ::Display* d = x_->display;
    if (native->inPlace) {
        // Another program's window: it is mapped and stacked by its owner.
        native->mapped = visible;
        if (visible) Damage(window, 0, 0, window.width, window.height);
        return;
    }
    if (!visible) {
        XUnmapWindow(d, native->xid);
        native->mapped = false;
        return;
    }
    XMapRaised(d, native->xid);
    native->mapped = true;
    Damage(window, 0, 0, window.width, window.height);
    // The full-screen saver takes the keyboard and the pointer; a monitor's
    // black window beside it takes neither.
    if (native->overrideRedirect && !window.parent && GetForegroundWindow() == window.handle) {
        XSync(d, False);
        Grab(*native);
    }
    if (!window.parent && GetForegroundWindow() == window.handle) {
        // The active window takes the keyboard. Under a window manager the
        // window may not be viewable yet; the manager then gives it focus.
        ErrorTrap trap(d);
        XSetInputFocus(d, native->xid, RevertToParent, CurrentTime);
    }
    // A window that appears under the pointer learns where it is, as on
    // Windows: movement is then measured from there.
    ::Window rootReturn, childReturn;
    int rootX, rootY, x, y;
    unsigned mask;
    if (XQueryPointer(d, native->xid, &rootReturn, &childReturn, &rootX, &rootY, &x, &y, &mask) && x >= 0 && y >= 0 &&
        x < window.width && y < window.height) {
        PointerInput(window, WM_MOUSEMOVE, x, y);
    }
}

void X11Display::WindowDestroyed(Window& window) {
    auto* native = static_cast<Native*>(window.backendData);
    if (window.foreign || !native) return;
    ::Display* d = x_->display;
    ErrorTrap trap(d);
    if (native->image) {
        if (native->shm) {
            XShmDetach(d, &native->segment);
            XSync(d, False);
            shmdt(native->segment.shmaddr);
        }
        if (native->aliasesSurface) native->image->data = nullptr;
        XDestroyImage(native->image);
    }
    if (native->gc) XFreeGC(d, native->gc);
    if (native->inPlace) {
        if (!native->gone) XSelectInput(d, native->xid, NoEventMask);
    } else if (!native->gone) {
        XDestroyWindow(d, native->xid);
    }
    trap.Release();
    window.backendData = nullptr;
    natives_.erase(native->xid);
}

void X11Display::WindowRaised(Window& window) {
    ::Display* d = x_->display;
    ErrorTrap trap(d);
    if (window.foreign) {
        XRaiseWindow(d, ::Window(reinterpret_cast<uintptr_t>(window.handle)));
        return;
    }
    auto* native = static_cast<Native*>(window.backendData);
    if (!native || native->gone || !native->mapped) return;
    XRaiseWindow(d, native->xid);
    XSetInputFocus(d, native->xid, RevertToParent, CurrentTime);
}

void X11Display::Damage(Window& window, int left, int top, int right, int bottom) {
    auto* native = static_cast<Native*>(window.backendData);
    if (!native || !window.surface || left >= right || top >= bottom) return;
    const int height = window.surface->height;
    if (native->strips.empty()) native->strips.resize(size_t((height + kStrip - 1) / kStrip));
    top = std::max(top, 0);
    bottom = std::min(bottom, height);
    for (int i = top / kStrip; i * kStrip < bottom; ++i) {
        Native::Strip& strip = native->strips[size_t(i)];
        if (strip.left >= strip.right) {
            strip.left = left;
            strip.right = right;
        } else {
            strip.left = std::min(strip.left, left);
            strip.right = std::max(strip.right, right);
        }
    }
    native->dirty = true;
}

void X11Display::Present(Native& n) {
    ::Display* d = x_->display;
    WindowSurface& surface = *n.core->surface;
    n.dirty = false;
    if (!n.mapped || n.gone || surface.width <= 0 || surface.height <= 0) {
        for (Native::Strip& strip : n.strips) strip = Native::Strip{};
        return;
    }

    if (!n.image) {
        if (x_->shm) {
            n.image = XShmCreateImage(d, n.visual, unsigned(n.depth), ZPixmap, nullptr, &n.segment,
                                      unsigned(surface.width), unsigned(surface.height));
            if (n.image) {
                n.segment.shmid = shmget(IPC_PRIVATE, size_t(n.image->bytes_per_line) * n.image->height, IPC_CREAT | 0600);
                n.segment.shmaddr = n.segment.shmid >= 0 ? static_cast<char*>(shmat(n.segment.shmid, nullptr, 0))
                                                         : reinterpret_cast<char*>(-1);
                bool attached = false;
                if (n.segment.shmaddr != reinterpret_cast<char*>(-1)) {
                    n.image->data = n.segment.shmaddr;
                    n.segment.readOnly = False;
                    // A remote server cannot attach our memory: that is an
                    // error to catch, and then plain XPutImage serves.
                    ErrorTrap trap(d);
                    attached = XShmAttach(d, &n.segment) && !trap.Failed();
                }
                if (n.segment.shmid >= 0) shmctl(n.segment.shmid, IPC_RMID, nullptr);
                if (attached) {
                    n.shm = true;
                } else {
                    if (n.segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(n.segment.shmaddr);
                    n.image->data = nullptr;
                    XDestroyImage(n.image);
                    n.image = nullptr;
                    x_->shm = false;
                }
            }
        }
        if (!n.image) {
            n.image = XCreateImage(d, n.visual, unsigned(n.depth), ZPixmap, 0, nullptr, unsigned(surface.width),
                                   unsigned(surface.height), 32, 0);
            if (!n.image) return;
            if (SameLayoutAsSurface(n.image) && n.image->bytes_per_line == surface.width * 4) {
                n.image->data = reinterpret_cast<char*>(surface.pixels.data());
                n.aliasesSurface = true;
            } else {
                n.image->data = static_cast<char*>(std::calloc(size_t(n.image->bytes_per_line), size_t(surface.height)));
            }
        }
        n.sameLayout = SameLayoutAsSurface(n.image);
    }

    if (n.shmBusy) {
        // The server may still read the last picture out of the segment.
        XEvent event;
        struct Match {
            int type;
            ::Window drawable;
        } match{x_->shmCompletion, n.xid};
        XIfEvent(
            d, &event,
            [](::Display*, XEvent* e, XPointer arg) -> Bool {
                auto* m = reinterpret_cast<Match*>(arg);
                return e->type == m->type && reinterpret_cast<XShmCompletionEvent*>(e)->drawable == m->drawable;
            },
            reinterpret_cast<XPointer>(&match));
        n.shmBusy = false;
    }
    // Each changed strip goes on its own: a slanted line sends a narrow
    // column of small rectangles, not its bounding box.
    int last = -1;
    for (size_t i = 0; i < n.strips.size(); ++i) {
        if (n.strips[i].left < n.strips[i].right) last = int(i);
    }
    for (int i = 0; i <= last; ++i) {
        Native::Strip& strip = n.strips[size_t(i)];
        const int left = std::max(strip.left, 0), right = std::min(strip.right, surface.width);
        strip = Native::Strip{};
        const int top = i * kStrip, bottom = std::min(top + kStrip, surface.height);
        if (left >= right) continue;
        const int width = right - left;
        if (!n.aliasesSurface) {
            for (int y = top; y < bottom; ++y) {
                const uint32_t* source = &surface.pixels[size_t(y) * surface.width + left];
                if (n.sameLayout) {
                    std::memcpy(n.image->data + size_t(y) * n.image->bytes_per_line + size_t(left) * 4, source,
                                size_t(width) * 4);
                    continue;
                }
                for (int x = 0; x < width; ++x) {
                    const uint32_t p = source[x];
                    // TrueColor: compose the pixel from the masks.
                    auto place = [](unsigned long mask, unsigned value8) {
                        if (!mask) return 0ul;
                        int shift = 0;
                        while (!((mask >> shift) & 1)) ++shift;
                        int bits = 0;
                        while ((mask >> (shift + bits)) & 1) ++bits;
                        return bits >= 8 ? (unsigned long)value8 << (shift + bits - 8)
                                         : (unsigned long)(value8 >> (8 - bits)) << shift;
                    };
                    XPutPixel(n.image, left + x, y,
                              place(n.image->red_mask, (p >> 16) & 0xFF) | place(n.image->green_mask, (p >> 8) & 0xFF) |
                                  place(n.image->blue_mask, p & 0xFF));
                }
            }
        }
        if (n.shm) {
            // The last request of the batch reports when the server has
            // read the segment, which must happen before it is written again.
            const bool report = i == last;
            XShmPutImage(d, n.xid, n.gc, n.image, left, top, left, top, unsigned(width), unsigned(bottom - top),
                         report ? True : False);
            if (report) n.shmBusy = true;
        } else {
            XPutImage(d, n.xid, n.gc, n.image, left, top, left, top, unsigned(width), unsigned(bottom - top));
        }
    }
}

void X11Display::Flush() {
    for (auto& entry : natives_) {
        if (entry.second->dirty) Present(*entry.second);
    }
    XFlush(x_->display);
}

void X11Display::SetCursorVisible(bool visible) {
    cursorVisible_ = visible;
    for (auto& entry : natives_) {
        Native& n = *entry.second;
        if (n.core->parent || n.gone) continue;
        if (visible) {
            XUndefineCursor(x_->display, n.xid);
        } else {
            XDefineCursor(x_->display, n.xid, x_->blankCursor);
        }
    }
}

bool X11Display::ForeignWindowSize(uintptr_t id, int* width, int* height) {
    if (id == 0 || id > 0xFFFFFFFFu) return false;
    if (auto it = natives_.find(id); it != natives_.end() && !it->second->inPlace) return false;
    XWindowAttributes attributes;
    ErrorTrap trap(x_->display);
    Status ok = XGetWindowAttributes(x_->display, ::Window(id), &attributes);
    if (trap.Failed() || !ok) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

uintptr_t X11Display::FindForeignWindow(const char* className) {
    ::Display* d = x_->display;
    ErrorTrap trap(d);
    ::Window rootReturn, parentReturn;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, x_->root, &rootReturn, &parentReturn, &children, &count)) return 0;
    uintptr_t found = 0;
    for (unsigned i = count; i-- > 0 && !found;) {  // topmost first
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        XClassHint hint{};
        if (XGetClassHint(d, children[i], &hint)) {
            if (hint.res_class && std::strcmp(hint.res_class, className) == 0) found = uintptr_t(children[i]);
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
    }
    if (children) XFree(children);
    return found;
}

void X11Display::HandleEvents(bool readSocket, bool* posted) {
    ::Display* d = x_->display;
    // Reading the socket only when poll said it has something spares a
    // system call or two on every timer tick.
    while (XEventsQueued(d, readSocket ? QueuedAfterReading : QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == x_->shmCompletion) {
            auto it = natives_.find(reinterpret_cast<XShmCompletionEvent&>(event).drawable);
            if (it != natives_.end()) it->second->shmBusy = false;
            continue;
        }
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        const ::Window xid = event.type == DestroyNotify ? event.xdestroywindow.window : event.xany.window;
        auto it = natives_.find(xid);
        if (it == natives_.end()) continue;
        Native& n = *it->second;
        HWND hwnd = n.core->handle;
        switch (event.type) {
            case Expose:
                Damage(*n.core, event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                       event.xexpose.y + event.xexpose.height);
                break;
            case KeyPress:
            case KeyRelease: {
                const WPARAM key = VirtualKey(XLookupKeysym(&event.xkey, 0));
                const bool alt = (event.xkey.state & Mod1Mask) != 0;
                UINT message = event.type == KeyPress ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                                      : (alt ? WM_SYSKEYUP : WM_KEYUP);
                KeyInput(*n.core, message, key);
                *posted = true;
                break;
            }
            case ButtonPress:
            case ButtonRelease: {
                const bool down = event.type == ButtonPress;
                UINT message;
                switch (event.xbutton.button) {
                    case Button1: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
                    case Button2: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
                    case Button3: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
                    default:  // the wheel: user input all the same
                        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                        break;
                }
                PointerInput(*n.core, message, event.xbutton.x, event.xbutton.y);
                *posted = true;
                break;
            }
            case MotionNotify: {
                // Only the latest position matters.
                while (XCheckTypedWindowEvent(d, xid, MotionNotify, &event)) {
                }
                PointerInput(*n.core, WM_MOUSEMOVE, event.xmotion.x, event.xmotion.y);
                *posted = true;
                break;
            }
            case FocusOut:
                // Our own grabs move the focus too; only a real change counts.
                if ((event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed) &&
                    event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer && !n.core->parent) {
                    PostMessageA(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
                    *posted = true;
                }
                break;
            case ClientMessage:
                if (Atom(event.xclient.message_type) == x_->wmProtocols &&
                    Atom(event.xclient.data.l[0]) == x_->wmDeleteWindow) {
                    PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
                    *posted = true;
                }
                break;
            case DestroyNotify: {
                // Destroyed from outside: the window we live in went away.
                n.gone = true;
                Window* core = n.core;
                HWND target = core->parent && core->parent->foreign ? core->parent->handle : core->handle;
                DestroyWindow(target);
                *posted = true;
                break;
            }
            default:
                break;
        }
    }
}

void X11Display::Wait(uint64_t deadlineMs) {
    bool posted = false;
    bool readable = false;
    for (;;) {
        HandleEvents(readable, &posted);
        Flush();
        if (posted) return;
        // Sending can bring events in with it; they must not wait for the
        // next tick.
        if (XEventsQueued(x_->display, QueuedAlready) > 0) continue;
        const int64_t now = MonotonicNs();
        timespec timeout{};
        timespec* timeoutPointer = nullptr;
        if (deadlineMs != kNoDeadline) {
            const int64_t deadlineNs = startNs_ + int64_t(deadlineMs) * 1000000;
            if (now >= deadlineNs) return;
            const int64_t left = deadlineNs - now;
            timeout.tv_sec = time_t(left / 1000000000);
            timeout.tv_nsec = long(left % 1000000000);
            timeoutPointer = &timeout;
        }
        pollfd fds[2] = {{ConnectionNumber(x_->display), POLLIN, 0}, {g_wakeRead, POLLIN, 0}};
        const int ready = ppoll(fds, g_wakeRead >= 0 ? 2 : 1, timeoutPointer, nullptr);
        if (ready < 0 && errno != EINTR) return;
        if (g_wakeRead >= 0 && (fds[1].revents & POLLIN)) {
            char buffer[16];
            while (read(g_wakeRead, buffer, sizeof buffer) > 0) {
            }
            RequestClose();
            return;
        }
        if (ready == 0) return;  // the deadline
        readable = (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
}

}  // namespace kestrane::platform
