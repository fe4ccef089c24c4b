#include "core/input.h"

#include <algorithm>
#include <cstring>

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

bool Contains(const gdi::ClipRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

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
        gdi::ClipRect r{ox - child->ncLeft, oy - child->ncTop, ox - child->ncLeft + child->width,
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

bool CloseBoxRect(Window& window, RECT* box) {
    if ((window.style & WS_CAPTION) != WS_CAPTION || !(window.style & WS_SYSMENU)) return false;
    // A square button at the right end of the caption.
    const int size = 14;
    const int right = window.width - window.ncRight - 2;
    const int top = window.ncTop - 18 + 2;
    *box = RECT{right - (size + 2), top, right, top + size};
    return true;
}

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
    gdi::ClipRect client = ClientRectInSurface(*target);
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

BOOL WINAPI EnableWindow(HWND handle, BOOL enable) {
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    const BOOL wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    if (wasDisabled != !w->enabled) {
        if (!w->enabled && State().capture == handle) State().capture = nullptr;
        SendMessageA(handle, WM_ENABLE, enable, 0);
        InvalidateRect(handle, nullptr, TRUE);
    }
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND handle) {
    Window* w = FindWindowRecord(handle);
    return w && w->enabled;
}

BOOL WINAPI IsWindowVisible(HWND handle) {
    for (Window* w = FindWindowRecord(handle); w; w = w->parent) {
        if (!w->visible) return FALSE;
        if (!w->parent) return TRUE;
    }
    return FALSE;
}

BOOL WINAPI SetWindowTextA(HWND handle, LPCSTR text) {
    Window* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    w->title = text ? text : "";
    if (w->ncTop) w->ncDirty = true;
    InvalidateRect(handle, nullptr, TRUE);
    return TRUE;
}

int WINAPI GetWindowTextA(HWND handle, LPSTR buffer, int bufferMax) {
    Window* w = FindWindowRecord(handle);
    if (!w || !buffer || bufferMax <= 0) return 0;
    const size_t count = std::min(w->title.size(), size_t(bufferMax - 1));
    std::memcpy(buffer, w->title.data(), count);
    buffer[count] = '\0';
    return int(count);
}

short WINAPI GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return State().keyDown[virtualKey] ? short(0x8000) : 0;
}
