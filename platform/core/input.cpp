#include "core/input.h"

#include "core/frame.h"
#include "core/window.h"

namespace kestrane::platform {
namespace {

struct InputState {
    HWND focus = nullptr;
    HWND capture = nullptr;
    bool keyDown[256] = {};
};

InputState& State() {
    static InputState state;
    return state;
}

bool Contains(const ClipRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool EnabledChain(Window* w) {
    for (; w; w = w->parent) {
        if (!w->enabled) return false;
    }
    return true;
}

// The deepest visible child under the point; later children lie above
// earlier ones.
Window* HitTest(Window& window, int x, int y) {
    for (auto it = window.children.rbegin(); it != window.children.rend(); ++it) {
        Window* child = *it;
        if (!child->visible || child->surface) continue;
        int ox, oy;
        SurfaceOwner(*child, &ox, &oy);
        ClipRect r{ox - child->ncLeft, oy - child->ncTop, ox - child->ncLeft + child->width,
                        oy - child->ncTop + child->height};
        if (Contains(r, x, y)) return HitTest(*child, x, y);
    }
    return &window;
}

WPARAM ButtonState() {
    const InputState& s = State();
    WPARAM flags = 0;
    if (s.keyDown[VK_SHIFT]) flags |= MK_SHIFT;
    if (s.keyDown[VK_CONTROL]) flags |= MK_CONTROL;
    return flags;
}

}  // namespace

void PointerInput(Window& owner, UINT message, int x, int y) {
    InputState& s = State();
    Window* target = nullptr;
    if (Window* captured = FindWindowRecord(s.capture)) {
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
            if (message != WM_MOUSEMOVE) return;
            target = &owner;
        } else {
            target = HitTest(owner, x, y);
        }
        if (!EnabledChain(target)) return;
    }
    ClipRect client = ClientRectInSurface(*target);
    WPARAM flags = ButtonState();
    PostMessageA(target->handle, message, flags, MAKELPARAM(x - client.left, y - client.top));
}

void KeyInput(Window& owner, UINT message, WPARAM virtualKey) {
    InputState& s = State();
    Window* target = &owner;
    if (Window* focus = FindWindowRecord(s.focus)) {
        for (Window* w = focus; w; w = w->parent) {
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
    if ((down || up) && msg.wParam < 256) State().keyDown[msg.wParam] = down;
}

void ForgetInputWindow(HWND window) {
    InputState& s = State();
    if (s.focus == window) s.focus = nullptr;
    if (s.capture == window) s.capture = nullptr;
}

void ResetInput() { State() = InputState(); }

}  // namespace kestrane::platform

using kestrane::platform::FindWindowRecord;
using kestrane::platform::State;
using kestrane::platform::Window;

HWND WINAPI SetFocus(HWND window) {
    auto& s = State();
    HWND previous = s.focus;
    if (window && !FindWindowRecord(window)) return nullptr;
    if (window == previous) return previous;
    s.focus = window;
    if (previous && FindWindowRecord(previous)) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (window && s.focus == window) SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND WINAPI GetFocus(void) { return State().focus; }

HWND WINAPI SetCapture(HWND window) {
    HWND previous = State().capture;
    State().capture = FindWindowRecord(window) ? window : nullptr;
    return previous;
}

BOOL WINAPI ReleaseCapture(void) {
    State().capture = nullptr;
    return TRUE;
}

HWND WINAPI GetCapture(void) { return State().capture; }

short WINAPI GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return State().keyDown[virtualKey] ? short(0x8000) : 0;
}
