// The subset's windows as X windows: making them (or drawing in place into
// another program's window), showing and hiding them, the grabs and the
// focus of the full-screen saver, the cursor, and other programs' windows.
#include "x11/x11_private.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/input.h"
#include "shared_unix/owned_records.h"

namespace kestrane::platform {

namespace {

// _MOTIF_WM_HINTS, as window managers read it: flags, functions,
// decorations, input mode, status. The flag says the decorations field is
// given; the decorations field asks for none.
constexpr int kMotifHintsLength = 5;
constexpr long kMotifHintsDecorationsGiven = 2;
constexpr long kNoDecorations[kMotifHintsLength] = {kMotifHintsDecorationsGiven, 0, 0, 0, 0};

}  // namespace

void X11Display::WindowCreated(WindowRecord& window) {
    if (!window.surface) return;  // draws into an ancestor's pixels
    ::Display* d = connection_->display;
    // Only top-level windows and children of other programs' windows own a
    // surface: the X parent is the root or that window.
    const bool childOfForeign = window.parent && window.parent->foreign;
    const ::Window parent = childOfForeign ? ::Window(reinterpret_cast<uintptr_t>(window.parent->handle)) : connection_->root;
    auto native = std::make_unique<Native>();
    native->record = &window;
    native->visual = connection_->visual;
    native->depth = connection_->depth;
    if (childOfForeign && connection_->inPlace) {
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
        connection_->natives.push_back(std::move(native));
        return;
    }
    // The full-screen saver, and anything put straight on the root window,
    // stays out of the window manager's hands.
    native->overrideRedirect = (!window.parent && (window.exStyle & WS_EX_TOPMOST)) || (childOfForeign && parent == connection_->root);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(d, connection_->screen);
    attributes.override_redirect = native->overrideRedirect ? True : False;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            FocusChangeMask | ExposureMask | StructureNotifyMask;
    attributes.colormap = DefaultColormap(d, connection_->screen);
    // Top-level windows are placed on the screen, whose origin is the
    // primary monitor's corner.
    const int x = childOfForeign ? window.x : window.x + connection_->originX;
    const int y = childOfForeign ? window.y : window.y + connection_->originY;
    ErrorTrap trap(d);
    native->xid = XCreateWindow(d, parent, x, y, unsigned(std::max(window.width, 1)),
                                unsigned(std::max(window.height, 1)), 0, connection_->depth, InputOutput, connection_->visual,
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
        if (!connection_->cursorVisible) XDefineCursor(d, native->xid, BlankCursor());
        if (!native->overrideRedirect) {
            // A dialog draws its own frame and caption: the window manager
            // adds none, keeps it at its size and place, and asks it to close
            // through its close box.
            XChangeProperty(d, native->xid, connection_->motifHints, connection_->motifHints, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(kNoDecorations), kMotifHintsLength);
            XSizeHints size{};
            size.flags = USPosition | PPosition | PMinSize | PMaxSize;
            size.x = x;
            size.y = y;
            size.min_width = size.max_width = std::max(window.width, 1);
            size.min_height = size.max_height = std::max(window.height, 1);
            XSetWMNormalHints(d, native->xid, &size);
            XSetWMProtocols(d, native->xid, &connection_->wmDeleteWindow, 1);
            if (WindowRecord* owner = FindWindowRecord(window.owner); owner && owner->backendData) {
                XSetTransientForHint(d, native->xid, static_cast<Native*>(owner->backendData)->xid);
            }
        }
    }
    native->gc = XCreateGC(d, native->xid, 0, nullptr);
    if (childOfForeign) HostedWindows().insert(native->xid);
    window.backendData = native.get();
    connection_->natives.push_back(std::move(native));
}

void X11Display::Grab(Native& native) {
    ::Display* d = connection_->display;
    // Another program may hold a grab for a moment (a menu, a key repeat):
    // try for a little while, then run without it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (XGrabKeyboard(d, native.xid, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess) break;
        usleep(10000);
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (XGrabPointer(d, native.xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, connection_->cursorVisible ? None : BlankCursor(), CurrentTime) == GrabSuccess) {
            break;
        }
        usleep(10000);
    }
}

void X11Display::WindowShown(WindowRecord& window, bool visible) {
    // Other programs' windows have no record here.
    auto* native = static_cast<Native*>(window.backendData);
    if (!native || native->gone) return;
    ::Display* d = connection_->display;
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

void X11Display::WindowDestroyed(WindowRecord& window) {
    auto* native = static_cast<Native*>(window.backendData);
    if (!native) return;  // an ancestor's pixels, or another program's window
    ::Display* d = connection_->display;
    ErrorTrap trap(d);
    ReleasePicture(*native);
    if (native->gc) XFreeGC(d, native->gc);
    if (native->inPlace) {
        if (!native->gone) XSelectInput(d, native->xid, NoEventMask);
    } else if (!native->gone) {
        XDestroyWindow(d, native->xid);
    }
    trap.Release();
    window.backendData = nullptr;
    EraseOwned(connection_->natives, native);
}

void X11Display::WindowRaised(WindowRecord& window) {
    ::Display* d = connection_->display;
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

void X11Display::SetCursorVisible(bool visible) {
    connection_->cursorVisible = visible;
    for (auto& native : connection_->natives) {
        Native& n = *native;
        if (n.record->parent || n.gone) continue;
        if (visible) {
            XUndefineCursor(connection_->display, n.xid);
        } else {
            XDefineCursor(connection_->display, n.xid, BlankCursor());
        }
    }
}

// --- Other programs' windows ------------------------------------------------------

bool X11Display::ForeignWindowSize(uintptr_t id, int* width, int* height) {
    if (id == 0 || id > 0xFFFFFFFFu) return false;
    if (const Native* ours = FindNative(*connection_, ::Window(id)); ours && !ours->inPlace) return false;
    XWindowAttributes attributes;
    ErrorTrap trap(connection_->display);
    Status ok = XGetWindowAttributes(connection_->display, ::Window(id), &attributes);
    if (trap.Failed() || !ok) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

uintptr_t X11Display::FindForeignWindow(const char* className) {
    ::Display* d = connection_->display;
    ErrorTrap trap(d);
    ::Window rootReturn, parentReturn;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, connection_->root, &rootReturn, &parentReturn, &children, &count)) return 0;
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

}  // namespace kestrane::platform
