/*
 * Routes input that a backend reports on a surface-owning window to the window that should take
 * it, by posting mouse and key messages. Focus, capture, activation, the key states and the
 * pointer's show count live in one shared InputState. The Win32 focus, capture, key-state,
 * foreground and cursor calls below read and change that same state. ForgetInputWindow keeps the
 * state from holding handles of windows that are gone, and ResetInput clears all of it.
 */
#include "core/input.h"

#include "core/backend.h"
#include "core/frame.h"
#include "core/window.h"

namespace kestrane::platform {
namespace {

// A single instance lives inside Input(), and ResetInput overwrites it whole.
struct InputState {
    HWND foreground = nullptr;  // the active top-level window
    HWND focus = nullptr;
    HWND capture = nullptr;
    // Indexed by virtual key and updated only by TrackKeyState, so it follows messages as the
    // program takes them from the queue.
    bool keyDown[256] = {};
    int cursorCount = 0;  // ShowCursor's count: the pointer shows while it is 0 or more
};

InputState& Input() {
    static InputState state;
    return state;
}

// Half-open bounds: for a rect from 0 to 32, x = 31 is inside and x = 32 is not.
bool Contains(const ClipRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A window takes input only if it and every ancestor are enabled, so one disabled parent blocks
// its whole subtree.
bool EnabledChain(WindowRecord* w) {
    for (; w; w = w->parent) {
        if (!w->enabled) return false;
    }
    return true;
}

// The deepest visible child under the point; later children lie above
// earlier ones.
WindowRecord* HitTest(WindowRecord& window, int x, int y) {
    for (auto it = window.children.rbegin(); it != window.children.rend(); ++it) {
        WindowRecord* child = *it;
        // A child with a surface of its own is skipped, since the backend reports its input on
        // that surface.
        if (!child->visible || child->surface) continue;
        int ox, oy;
        SurfaceOwner(*child, &ox, &oy);
        // The child's full rect, frame included, in surface coordinates: a client origin at x = 10
        // with ncLeft 2 and width 50 spans x from 8 to 58.
        ClipRect r{ox - child->ncLeft, oy - child->ncTop, ox - child->ncLeft + child->width,
                        oy - child->ncTop + child->height};
        if (Contains(r, x, y)) return HitTest(*child, x, y);
    }
    return &window;
}

// Only Shift and Control go into the flags; no mouse-button bits are set.
WPARAM ButtonState() {
    const InputState& s = Input();
    WPARAM flags = 0;
    if (s.keyDown[VK_SHIFT]) flags |= MK_SHIFT;
    if (s.keyDown[VK_CONTROL]) flags |= MK_CONTROL;
    return flags;
}

}  // namespace

void PointerInput(WindowRecord& owner, UINT message, int x, int y) {
    InputState& s = Input();
    WindowRecord* target = nullptr;
    // Capture takes the pointer only when the capturing window draws on this same surface;
    // otherwise hit testing decides.
    if (WindowRecord* captured = FindWindowRecord(s.capture)) {
        int ox, oy;
        if (SurfaceOwner(*captured, &ox, &oy) == &owner) target = captured;
    }
    if (!target) {
        if (!Contains(ClientRectInSurface(owner), x, y)) {
            // The frame: only the close box does something.
            RECT box;
            if (message == WM_LBUTTONDOWN && EnabledChain(&owner) && CloseBoxRect(owner, &box) && x >= box.left &&
                x < box.right && y >= box.top && y < box.bottom) {
                PostMessageA(owner.handle, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(x, y));
            }
            // Any frame event other than a move is dropped here; a move goes to the owner itself.
            if (message != WM_MOUSEMOVE) return;
            target = &owner;
        } else {
            target = HitTest(owner, x, y);
        }
        if (!EnabledChain(target)) return;
    }
    ClipRect client = ClientRectInSurface(*target);
    WPARAM flags = ButtonState();
    // The point becomes client-relative, so a captured window can get negative coordinates.
    PostMessageA(target->handle, message, flags, MAKELPARAM(x - client.left, y - client.top));
}

void KeyInput(WindowRecord& owner, UINT message, WPARAM virtualKey) {
    InputState& s = Input();
    WindowRecord* target = &owner;
    // The focus window takes keys only if it is the owner or lies beneath it.
    if (WindowRecord* focus = FindWindowRecord(s.focus)) {
        for (WindowRecord* w = focus; w; w = w->parent) {
            if (w == &owner) {
                target = focus;
                break;
            }
        }
    }
    if (!EnabledChain(target)) return;
    PostMessageA(target->handle, message, virtualKey, 1);
}

void TrackKeyState(const MSG& msg) {
    const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
    // Keys from 256 up are ignored; a down message sets the key's flag and an up message clears
    // it.
    if ((down || up) && msg.wParam < 256) Input().keyDown[msg.wParam] = down;
}

void ForgetInputWindow(HWND window) {
    InputState& s = Input();
    if (s.focus == window) s.focus = nullptr;
    if (s.capture == window) s.capture = nullptr;
    ForgetForeground(window);
}

void ForgetForeground(HWND window) {
    InputState& s = Input();
    if (s.foreground == window) s.foreground = nullptr;
}

void ResetInput() { Input() = InputState(); }

}  // namespace kestrane::platform

using kestrane::platform::FindWindowRecord;
using kestrane::platform::Input;
using kestrane::platform::WindowRecord;

HWND WINAPI SetFocus(HWND window) {
    auto& s = Input();
    HWND previous = s.focus;
    // An unknown handle leaves focus unchanged and returns nullptr, while NULL clears the focus.
    if (window && !FindWindowRecord(window)) return nullptr;
    if (window == previous) return previous;
    s.focus = window;
    if (previous && FindWindowRecord(previous)) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // Focus is set before the messages go out, and WM_SETFOCUS is skipped if a WM_KILLFOCUS
    // handler moved the focus elsewhere.
    if (window && s.focus == window) SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND WINAPI GetFocus(void) { return Input().focus; }

HWND WINAPI SetCapture(HWND window) {
    HWND previous = Input().capture;
    // An unknown handle clears the capture.
    Input().capture = FindWindowRecord(window) ? window : nullptr;
    return previous;
}

BOOL WINAPI ReleaseCapture(void) {
    Input().capture = nullptr;
    return TRUE;
}

HWND WINAPI GetCapture(void) { return Input().capture; }

short WINAPI GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    // Only the down bit is reported; no toggle state is kept.
    return Input().keyDown[virtualKey] ? short(0x8000) : 0;
}

HWND WINAPI GetForegroundWindow(void) { return Input().foreground; }

BOOL WINAPI SetForegroundWindow(HWND handle) {
    WindowRecord* w = kestrane::platform::ResolveWindow(handle);
    if (!w) return FALSE;
    while (w->parent) w = w->parent;
    HWND previous = Input().foreground;
    if (previous == w->handle) return TRUE;
    Input().foreground = w->handle;
    if (WindowRecord* old = FindWindowRecord(previous)) {
        // The caption changes colour with the activation.
        if (old->ncTop) old->ncDirty = old->needsPaint = true;
        SendMessageA(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(w->handle));
    }
    if (w->ncTop) w->ncDirty = w->needsPaint = true;
    // The window is raised before WM_ACTIVATE, so its handler sees it on top.
    kestrane::platform::CurrentBackend().WindowRaised(*w);
    SendMessageA(w->handle, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
    return TRUE;
}

int WINAPI ShowCursor(BOOL show) {
    auto& s = Input();
    // Starting from 0, two hides bring the count to -2, and two shows are then needed before the
    // pointer appears again.
    s.cursorCount += show ? 1 : -1;
    kestrane::platform::CurrentBackend().SetCursorVisible(s.cursorCount >= 0);
    return s.cursorCount;
}
