// X events as the program's input: keys as virtual keys, buttons, the
// pointer, focus, closing, and windows that went away from outside.
#include "x11/x11_private.h"

#include <X11/extensions/Xrandr.h>

#include "core/input.h"
#include "shared_unix/keysyms.h"

namespace kestrane::platform {

void HandleEvent(X11Display& display, X11Display::Connection& connection, XEvent& event) {
    ::Display* d = connection.display;
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    if (connection.randrEventBase >= 0 && (event.type == connection.randrEventBase + RRScreenChangeNotify ||
                                           event.type == connection.randrEventBase + RRNotify)) {
        // Xlib learns the screen's new size from this; the monitors are read
        // once the whole batch of events is in.
        XRRUpdateConfiguration(&event);
        connection.monitorsMayHaveChanged = true;
        return;
    }
    const ::Window xid = event.type == DestroyNotify ? event.xdestroywindow.window : event.xany.window;
    X11Display::Native* found = FindNative(connection, xid);
    if (!found) return;
    X11Display::Native& n = *found;
    HWND hwnd = n.record->handle;
    switch (event.type) {
        case Expose:
            display.Damage(*n.record, event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                   event.xexpose.y + event.xexpose.height);
            break;
        case KeyPress:
        case KeyRelease: {
            const WPARAM key = VirtualKeyFromKeysym(uint32_t(XLookupKeysym(&event.xkey, 0)));
            const bool alt = (event.xkey.state & Mod1Mask) != 0;
            UINT message = event.type == KeyPress ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                                  : (alt ? WM_SYSKEYUP : WM_KEYUP);
            KeyInput(*n.record, message, key);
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
            PointerInput(*n.record, message, event.xbutton.x, event.xbutton.y);
            break;
        }
        case MotionNotify: {
            // Only the latest position matters.
            while (XCheckTypedWindowEvent(d, xid, MotionNotify, &event)) {
            }
            PointerInput(*n.record, WM_MOUSEMOVE, event.xmotion.x, event.xmotion.y);
            break;
        }
        case FocusOut:
            // Our own grabs move the focus too; only a real change counts.
            if ((event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed) &&
                event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer && !n.record->parent) {
                PostMessageA(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
            }
            break;
        case ClientMessage:
            if (Atom(event.xclient.message_type) == connection.wmProtocols &&
                Atom(event.xclient.data.l[0]) == connection.wmDeleteWindow) {
                PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            break;
        case DestroyNotify: {
            // Destroyed from outside: the window we live in went away.
            n.gone = true;
            WindowRecord* record = n.record;
            HWND target = record->parent && record->parent->foreign ? record->parent->handle : record->handle;
            DestroyWindow(target);
            break;
        }
        default:
            break;
    }
}

}  // namespace kestrane::platform
