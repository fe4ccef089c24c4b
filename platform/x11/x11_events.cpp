// The message loop's sleep on X11: poll on the X connection and a self-pipe
// for signals until the next timer, and X events turned into the program's
// input (keys as virtual keys, buttons, the pointer, focus, closing).
#include "x11/x11_private.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "core/input.h"

namespace kestrane::platform {

namespace {

// Read and write ends of the wake pipe. They stay -1 until OpenWakePipe succeeds, and then Wait
// polls only the X connection.
int g_wakeWrite = -1;
int g_wakeRead = -1;

// Virtual key codes for the keys the program and its dialogs look at.
WPARAM VirtualKey(KeySym sym) {
    // XK_a..XK_z become upper-case letter codes: XK_c gives 'A' + 2, which is 0x43 ('C').
    // Upper-case letter and digit keysyms already equal those codes and are returned unchanged.
    if (sym >= XK_a && sym <= XK_z) return WPARAM('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return WPARAM(sym);
    if (sym >= XK_0 && sym <= XK_9) return WPARAM(sym);
    // F1..F12 map onto 0x70..0x7B in order, so XK_F5 gives 0x70 + 4 = 0x74.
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
        // Any keysym not listed here becomes 0xFF.
        default: return 0xFF;
    }
}

}  // namespace

void OpenWakePipe() {
    int pipeFds[2];
    // Only the first successful call makes the pipe. Non-blocking keeps the signal-side write from
    // stalling and lets Wait's drain loop stop once the pipe is empty.
    if (g_wakeRead < 0 && pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wakeRead = pipeFds[0];
        g_wakeWrite = pipeFds[1];
    }
}

// Called from the signal handler, so it only does a write(). If the pipe is already full, the byte
// is dropped, and the bytes already waiting will still wake the poll.
void X11Display::RequestCloseFromSignal() {
    if (g_wakeWrite >= 0) {
        const char byte = 1;
        ssize_t ignored = write(g_wakeWrite, &byte, 1);
        (void)ignored;
    }
}

// Takes every event Xlib holds, or also reads the socket when readSocket is set. It sets *posted
// only for cases that give the loop work, which Expose does not.
void X11Display::HandleEvents(bool readSocket, bool* posted) {
    ::Display* d = x_->display;
    // Reading the socket only when poll said it has something spares a
    // system call or two on every timer tick.
    while (XEventsQueued(d, readSocket ? QueuedAfterReading : QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        // For DestroyNotify, xany.window is the window receiving the event, not the one destroyed.
        // Events for windows not in natives_ are dropped.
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
                // Index 0 is the unshifted keysym, so letters arrive lower-case and map to
                // 'A'..'Z' whether Shift is held or not.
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
                // The window manager's WM_DELETE_WINDOW request becomes the program's close
                // command.
                if (Atom(event.xclient.message_type) == x_->wmProtocols &&
                    Atom(event.xclient.data.l[0]) == x_->wmDeleteWindow) {
                    PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
                    *posted = true;
                }
                break;
            case DestroyNotify: {
                // Destroyed from outside: the window we live in went away.
                n.gone = true;
                WindowRecord* core = n.core;
                // A window hosted in another program's window takes its record of that foreign
                // parent down with it. Otherwise only its own record is destroyed.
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

// Loops until input is posted, the deadline passes, a signal arrives or ppoll fails. The first
// pass reads only what Xlib already holds.
void X11Display::Wait(uint64_t deadlineMs) {
    bool posted = false;
    bool readable = false;
    for (;;) {
        HandleEvents(readable, &posted);
        // Sends pending drawing before any sleep, so the screen is up to date while the program
        // waits.
        Flush();
        if (posted) return;
        // Sending can bring events in with it; they must not wait for the
        // next tick.
        if (XEventsQueued(x_->display, QueuedAlready) > 0) continue;
        const int64_t now = MonotonicNs();
        timespec timeout{};
        timespec* timeoutPointer = nullptr;
        if (deadlineMs != kNoDeadline) {
            // deadlineMs counts from startNs_. With deadlineMs 1500 and now 1.25 s past startNs_,
            // left is 250000000 ns, which gives tv_sec 0 and tv_nsec 250000000.
            const int64_t deadlineNs = startNs_ + int64_t(deadlineMs) * 1000000;
            if (now >= deadlineNs) return;
            const int64_t left = deadlineNs - now;
            timeout.tv_sec = time_t(left / 1000000000);
            timeout.tv_nsec = long(left % 1000000000);
            timeoutPointer = &timeout;
        }
        pollfd fds[2] = {{ConnectionNumber(x_->display), POLLIN, 0}, {g_wakeRead, POLLIN, 0}};
        // Without a wake pipe only the X connection is polled.
        const int ready = ppoll(fds, g_wakeRead >= 0 ? 2 : 1, timeoutPointer, nullptr);
        // A signal interrupting ppoll falls through, and the pipe byte it wrote is seen here or on
        // the next pass.
        if (ready < 0 && errno != EINTR) return;
        if (g_wakeRead >= 0 && (fds[1].revents & POLLIN)) {
            char buffer[16];
            // The pipe is drained completely, so several signals cause a single close request.
            while (read(g_wakeRead, buffer, sizeof buffer) > 0) {
            }
            RequestClose();
            return;
        }
        if (ready == 0) return;  // the deadline
        // A hang-up or error also counts as readable, so the next pass hands the connection to
        // Xlib's read instead of polling it again.
        readable = (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
}

}  // namespace kestrane::platform
