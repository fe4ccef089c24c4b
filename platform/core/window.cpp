// Window classes and windows: creation, destruction, showing, geometry.
#include "core/window.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "core/backend.h"
#include "core/device_context.h"
#include "core/diagnostics.h"
#include "core/frame.h"
#include "core/input.h"
#include "core/message_queue.h"

namespace kestrane::platform {
namespace {

// Class names compare without regard to case, so every lookup goes through this lower-cased key; a
// null name folds to the empty string.
std::string Folded(const char* name) {
    std::string s(name ? name : "");
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::unordered_map<std::string, std::unique_ptr<WindowClass>>& Classes() {
    // The map is allocated once and never freed, so it stays usable even while other static
    // objects are being destroyed.
    static auto* classes = new std::unordered_map<std::string, std::unique_ptr<WindowClass>>();
    return *classes;
}

// byHandle owns every record, and erasing a record's entry frees it. The all and topLevel lists
// only point into it, in creation order.
struct WindowTableState {
    std::unordered_map<uintptr_t, std::unique_ptr<WindowRecord>> byHandle;
    std::vector<WindowRecord*> all;
    std::vector<WindowRecord*> topLevel;
    // Handles are even numbers that are never reused within a run, so a
    // stale handle never names a newer window. They start above 2^30, out of
    // the range of X11 resource ids (29 bits), which name foreign windows.
    uintptr_t nextHandle = 0x40000010;
};

WindowTableState& WindowTable() {
    static auto* registry = new WindowTableState();
    return *registry;
}

// Removes every occurrence of the window from the list, and does nothing if it is absent.
void Erase(std::vector<WindowRecord*>& list, WindowRecord* window) {
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

// Recurses only into visible children, so a hidden subtree keeps its flags until it is shown and
// marked itself.
void MarkForPaint(WindowRecord& window) {
    window.needsPaint = true;
    window.needsErase = true;
    for (WindowRecord* child : window.children) {
        if (child->visible) MarkForPaint(*child);
    }
}

}  // namespace

// Only the handle's value is looked up and never dereferenced, so any integer gives either a live
// record or nullptr.
WindowRecord* FindWindowRecord(HWND handle) {
    auto it = WindowTable().byHandle.find(reinterpret_cast<uintptr_t>(handle));
    return it == WindowTable().byHandle.end() ? nullptr : it->second.get();
}

// A null handle, or one the backend does not report a size for, gives nullptr. Otherwise the
// record is created once and found directly on later calls. It has no surface, no procedure and no
// parent.
WindowRecord* ResolveWindow(HWND handle) {
    if (WindowRecord* w = FindWindowRecord(handle)) return w;
    const uintptr_t id = reinterpret_cast<uintptr_t>(handle);
    int width = 0, height = 0;
    if (!id || !CurrentBackend().ForeignWindowSize(id, &width, &height)) return nullptr;
    auto owned = std::make_unique<WindowRecord>();
    WindowRecord* w = owned.get();
    w->handle = handle;
    w->foreign = true;
    w->visible = true;
    w->width = width;
    w->height = height;
    // A shared empty class, so code that reads windowClass->name or its fields still works on
    // foreign windows.
    static const WindowClass foreignClass{"", 0, nullptr, nullptr, nullptr, nullptr, nullptr};
    w->windowClass = &foreignClass;
    auto& reg = WindowTable();
    reg.all.push_back(w);
    reg.topLevel.push_back(w);
    reg.byHandle.emplace(id, std::move(owned));
    return w;
}

const std::vector<WindowRecord*>& TopLevelWindows() { return WindowTable().topLevel; }
const std::vector<WindowRecord*>& AllWindows() { return WindowTable().all; }

// Walks up through windows without a surface, adding each one's position and its parent's frame
// inset. For example, a child at x 10 with ncLeft 2, inside a top-level window with ncLeft 4, gets
// origin x 2 + 10 + 4 = 16. The offsets are written even when the top has no surface and nullptr
// is returned.
WindowRecord* SurfaceOwner(WindowRecord& window, int* originX, int* originY) {
    int x = window.ncLeft, y = window.ncTop;
    WindowRecord* w = &window;
    while (w->parent && !w->surface) {
        x += w->x + w->parent->ncLeft;
        y += w->y + w->parent->ncTop;
        w = w->parent;
    }
    *originX = x;
    *originY = y;
    return w->surface ? w : nullptr;
}

ClipRect ClientRectInSurface(WindowRecord& window) {
    int ox = 0, oy = 0;
    // The owner is not needed here; only the offset is.
    SurfaceOwner(window, &ox, &oy);
    return ClipRect{ox, oy, ox + window.ClientWidth(), oy + window.ClientHeight()};
}

ClipRect VisibleClip(WindowRecord& window) {
    int ox = 0, oy = 0;
    WindowRecord* owner = SurfaceOwner(window, &ox, &oy);
    if (!owner) return {0, 0, 0, 0};
    // Starts from the whole surface, then narrows to each client area from the window upward. A
    // window at x 16 and 100 wide, inside a parent whose client area ends at 80, gets left 16 and
    // right 80.
    ClipRect clip{0, 0, owner->surface->width, owner->surface->height};
    // Cut by the client area of the window and of every ancestor up to the
    // surface's owner.
    for (WindowRecord* w = &window; w; w = w->parent) {
        if (!w->visible) return {0, 0, 0, 0};
        ClipRect r = ClientRectInSurface(*w);
        clip.left = std::max(clip.left, r.left);
        clip.top = std::max(clip.top, r.top);
        clip.right = std::min(clip.right, r.right);
        clip.bottom = std::min(clip.bottom, r.bottom);
        if (w == owner) break;
    }
    // Rectangles that do not overlap would leave right below left; this clamps them to an empty
    // rectangle instead of a negative one.
    if (clip.right < clip.left) clip.right = clip.left;
    if (clip.bottom < clip.top) clip.bottom = clip.top;
    return clip;
}

void RequestClose() {
    // Handles are copied first because destroying a window or handling messages can change
    // topLevel. Each one is looked up again, since an earlier close may already have removed it.
    std::vector<HWND> windows;
    for (WindowRecord* w : WindowTable().topLevel) windows.push_back(w->handle);
    for (HWND handle : windows) {
        WindowRecord* w = FindWindowRecord(handle);
        if (!w) continue;
        // Another program's window is not ours to close: forgetting it
        // destroys the windows we made inside it.
        if (w->foreign) {
            DestroyWindow(handle);
        } else {
            PostMessageA(handle, WM_CLOSE, 0, 0);
        }
    }
}

void ResetWindows() {
    auto& reg = WindowTable();
    // Device contexts are reset before the window records are freed, and no message reaches any
    // procedure.
    ResetDeviceContexts();
    reg.byHandle.clear();
    reg.all.clear();
    reg.topLevel.clear();
    Classes().clear();
}

}  // namespace kestrane::platform

using kestrane::platform::FindWindowRecord;
using kestrane::platform::WindowTable;
using kestrane::platform::WindowRecord;
using kestrane::platform::WindowClass;

// Returns 0 for a missing name or procedure, and for a name already registered in any case.
// Otherwise the atom is 0xC000 plus the number of classes, so the first class gives 0xC001. The
// count starts again after ResetWindows.
ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    if (IS_INTRESOURCE(wc->lpszClassName)) {
        kestrane::platform::Unsupported("RegisterClassA", "atom class names");
    }
    std::string key = kestrane::platform::Folded(wc->lpszClassName);
    auto& classes = kestrane::platform::Classes();
    if (classes.count(key)) return 0;  // already registered
    auto cls = std::make_unique<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    classes.emplace(key, std::move(cls));
    return ATOM(0xC000 + classes.size());
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parentHandle, HMENU menu, HINSTANCE instance,
                            LPVOID param) {
    // Runs in a fixed order: find the class, resolve the parent, build and register the record,
    // let the backend create its window, give the surface its pixels, send WM_NCCREATE and
    // WM_CREATE, and only then show the window.
    if (!className || IS_INTRESOURCE(className)) return nullptr;
    auto& classes = kestrane::platform::Classes();
    auto it = classes.find(kestrane::platform::Folded(className));
    if (it == classes.end()) return nullptr;
    WindowRecord* parent = kestrane::platform::ResolveWindow(parentHandle);
    if ((style & WS_CHILD) && !parent) return nullptr;
    // A top-level window whose owner handle names no window, ours or foreign, fails as well.
    if (parentHandle && !parent) return nullptr;

    auto& reg = WindowTable();
    auto owned = std::make_unique<WindowRecord>();
    WindowRecord* w = owned.get();
    // Handles go up by two from 0x40000010 and are never handed out again.
    w->handle = reinterpret_cast<HWND>(reg.nextHandle);
    reg.nextHandle += 2;
    w->windowClass = it->second.get();
    w->proc = w->windowClass->proc;
    // The window starts hidden even when WS_VISIBLE is asked for, so that the ShowWindow call at
    // the end sends WM_SHOWWINDOW and marks it for painting.
    w->style = style & ~DWORD(WS_VISIBLE);
    w->exStyle = exStyle;
    w->title = windowName ? windowName : "";
    // CW_USEDEFAULT in x puts the window at 0,0 whatever y was; in width it gives 640 by 480
    // whatever height was.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    w->x = x;
    w->y = y;
    // Negative sizes become 0, and the client size then clamps to 0 too.
    w->width = std::max(width, 0);
    w->height = std::max(height, 0);
    kestrane::platform::NonClientInsets(style, (style & WS_CHILD) != 0, &w->ncLeft, &w->ncTop, &w->ncRight,
                                        &w->ncBottom);
    // The frame needs drawing only when there is a left or top inset.
    w->ncDirty = w->ncLeft || w->ncTop;
    if (style & WS_CHILD) w->controlId = int(reinterpret_cast<intptr_t>(menu));
    if (style & WS_CHILD) {
        w->parent = parent;
        parent->children.push_back(w);
    } else {
        // For a top-level window, the parent argument is kept only as its owner: there is no
        // parent link and no entry in a child list.
        w->owner = parentHandle;
        reg.topLevel.push_back(w);
    }
    // A window draws into its own pixels when nothing of ours is behind it.
    if (!w->parent || w->parent->foreign) {
        // The surface covers the whole window rectangle, frame included, not just the client area.
        w->surface = std::make_unique<kestrane::platform::WindowSurface>();
        w->surface->width = w->width;
        w->surface->height = w->height;
    }
    if (w->windowClass->style & CS_OWNDC) w->ownDC = kestrane::platform::MakeOwnDC(*w);
    reg.all.push_back(w);
    reg.byHandle.emplace(reinterpret_cast<uintptr_t>(w->handle), std::move(owned));
    kestrane::platform::CurrentBackend().WindowCreated(*w);
    if (w->surface) {
        // Only once the display knows the window can it say where its
        // pixels go (the visual of the window drawn into decides).
        kestrane::platform::WindowSurface& s = *w->surface;
        s.memory = kestrane::platform::CurrentBackend().AllocateSurfacePixels(*w);
        if (!s.memory) {
            // The fallback buffer is zero-filled, which matches the all-black state a fresh
            // WindowSurface assumes.
            s.pixels.assign(size_t(s.width) * size_t(s.height), 0);
            s.memory = s.pixels.data();
        }
    }

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parentHandle;
    cs.cy = w->height;
    cs.cx = w->width;
    // The position and size passed on are the ones after CW_USEDEFAULT substitution, with the size
    // clamped.
    cs.y = y;
    cs.x = x;
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    HWND handle = w->handle;
    // A WM_NCCREATE result of 0 or a WM_CREATE result of -1 tears the window down, with WM_DESTROY
    // and WM_NCDESTROY, and creation returns nullptr.
    if (!SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // A procedure may call DestroyWindow from inside WM_CREATE; its handle is then gone, so
    // nullptr is returned.
    if (!FindWindowRecord(handle)) return nullptr;  // destroyed during creation
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return handle;
}

namespace kestrane::platform {
namespace {

void SendDestroy(WindowRecord* w) {
    // The flag makes a DestroyWindow call from inside WM_DESTROY return FALSE instead of starting
    // over. The parent hears WM_DESTROY before its children, and the child list is copied because
    // handlers may change it.
    w->destroying = true;
    SendMessageA(w->handle, WM_DESTROY, 0, 0);
    std::vector<WindowRecord*> children = w->children;
    for (WindowRecord* child : children) SendDestroy(child);
}

void Release(WindowRecord* w) {
    // Children are released before their parent and each gets WM_NCDESTROY. Queued messages,
    // timers, input state, the backend's window and DCs go next. The owning map entry is erased
    // last, which frees the record with its surface and extension.
    std::vector<WindowRecord*> children = w->children;
    for (WindowRecord* child : children) Release(child);
    SendMessageA(w->handle, WM_NCDESTROY, 0, 0);
    RemoveWindowMessagesAndTimers(w->handle);
    ForgetInputWindow(w->handle);
    CurrentBackend().WindowDestroyed(*w);
    ForgetWindowDCs(*w);
    auto& reg = WindowTable();
    if (w->parent) Erase(w->parent->children, w);
    Erase(reg.topLevel, w);
    Erase(reg.all, w);
    reg.byHandle.erase(reinterpret_cast<uintptr_t>(w->handle));
}

}  // namespace
}  // namespace kestrane::platform

BOOL WINAPI DestroyWindow(HWND handle) {
    WindowRecord* w = FindWindowRecord(handle);
    // Unknown handles and windows already being destroyed give FALSE. A foreign window is found
    // only once something has resolved it.
    if (!w || w->destroying) return FALSE;
    // Hiding first lets the backend and the parent see the window go before its records are torn
    // down.
    if (w->visible) ShowWindow(handle, SW_HIDE);
    kestrane::platform::SendDestroy(w);
    kestrane::platform::Release(w);
    return TRUE;
}

// Asking about a foreign id creates its record as a side effect.
BOOL WINAPI IsWindow(HWND handle) { return kestrane::platform::ResolveWindow(handle) != nullptr; }

BOOL WINAPI ShowWindow(HWND handle, int command) {
    // A window here is shown or hidden: minimized, maximized or shown
    // without activation would all come out as plainly shown.
    if (command != SW_HIDE && command != SW_SHOW && command != SW_SHOWNORMAL) {
        kestrane::platform::Unsupported("ShowWindow", "only SW_HIDE, SW_SHOW and SW_SHOWNORMAL");
    }
    WindowRecord* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    bool was = w->visible;
    bool show = command != SW_HIDE;
    // Returns the previous visibility; when nothing changes, no message is sent.
    if (was == show) return was;
    SendMessageA(handle, WM_SHOWWINDOW, show, 0);
    // The WM_SHOWWINDOW handler may destroy the window, so the record is looked up again before it
    // is used.
    if (!FindWindowRecord(handle)) return was;
    w->visible = show;
    if (show) {
        kestrane::platform::MarkForPaint(*w);
        // Activated before the display shows it, so that it appears once,
        // raised and focused, and is not raised a second time after others
        // may have come up.
        if (!w->parent && !(w->exStyle & WS_EX_TOOLWINDOW)) SetForegroundWindow(handle);
        if (!FindWindowRecord(handle)) return was;
    }
    kestrane::platform::CurrentBackend().WindowShown(*w, show);
    // Hiding a child uncovers part of its parent, so the parent and its visible children repaint.
    // A hidden top-level window gives up the foreground.
    if (!show && w->parent) {
        kestrane::platform::MarkForPaint(*w->parent);
    } else if (!show) {
        kestrane::platform::ForgetForeground(handle);
    }
    return was;
}

BOOL WINAPI UpdateWindow(HWND handle) {
    WindowRecord* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    // WM_PAINT is sent at once, not queued, and only when a paint is pending and the window is
    // visible.
    if (w->needsPaint && w->visible) SendMessageA(handle, WM_PAINT, 0, 0);
    return TRUE;
}

// The rectangle is ignored, so the whole window is invalidated.
BOOL WINAPI InvalidateRect(HWND handle, const RECT*, BOOL erase) {
    WindowRecord* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    w->needsPaint = true;
    if (erase) w->needsErase = true;
    // Painting a window paints over its children: they paint again after it.
    for (WindowRecord* child : w->children) {
        // Children with a surface of their own are not painted over, so they are left alone. The
        // others always get an erase, whatever the caller asked for.
        if (child->visible && !child->surface) InvalidateRect(child->handle, nullptr, TRUE);
    }
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect) {
    // ResolveWindow lets a foreign window report its size, for example a window given on the
    // command line to draw into.
    WindowRecord* w = kestrane::platform::ResolveWindow(handle);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->ClientWidth(), w->ClientHeight()};
    return TRUE;
}

HWND WINAPI GetParent(HWND handle) {
    WindowRecord* w = FindWindowRecord(handle);
    if (!w) return nullptr;
    // A child gives its parent, and a top-level window gives the owner handle passed at creation.
    return w->parent ? w->parent->handle : w->owner;
}

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
    std::string cls = className ? kestrane::platform::Folded(className) : std::string();
    // Own top-level windows are searched first, in creation order. The class is compared without
    // case and the title exactly, and a null argument matches anything.
    for (WindowRecord* w : WindowTable().topLevel) {
        if (className && kestrane::platform::Folded(w->windowClass->name.c_str()) != cls) continue;
        if (windowName && w->title != windowName) continue;
        return w->handle;
    }
    // The backend is asked for another program's window only when a class is given and no title.
    if (className && !windowName) {
        uintptr_t id = kestrane::platform::CurrentBackend().FindForeignWindow(className);
        if (id && kestrane::platform::ResolveWindow(reinterpret_cast<HWND>(id))) return reinterpret_cast<HWND>(id);
    }
    return nullptr;
}

int WINAPI GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return kestrane::platform::CurrentBackend().ScreenWidth();
        case SM_CYSCREEN:
            return kestrane::platform::CurrentBackend().ScreenHeight();
        default:
            kestrane::platform::Unsupported("GetSystemMetrics", "only SM_CXSCREEN and SM_CYSCREEN");
    }
}

