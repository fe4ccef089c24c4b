// Windows and window classes of the Win32 subset: the records behind HWND.
#ifndef KESTRANE_PLATFORM_WINDOW_H
#define KESTRANE_PLATFORM_WINDOW_H

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/device_context.h"
#include "core/surface.h"

namespace kestrane::platform {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

// Pixels of a window that has no parent drawing surface: every top-level
// window owns one, its children draw into it through an offset and a clip.
struct WindowSurface {
    int width = 0;
    int height = 0;
    // width * height words 0x00RRGGBB, row after row. A display that sends
    // pixels out of memory of its own (a shared-memory image) lends that
    // memory here, so what is drawn is what it sends and there is one copy
    // of the picture, not two; else it points into `pixels`.
    uint32_t* memory = nullptr;
    std::vector<uint32_t> pixels;  // the core's own, when the display lends none

    // Whatever draws takes its pixels from View(), which counts the views
    // it hands out. A fill of the whole surface notes the count and its
    // colour: as long as no other view has been taken since, every pixel
    // still has that colour, and the same fill again would change nothing.
    // (The saver fills its black screen black twice before its first line.)
    // A fresh surface is all black.
    Surface View() {
        ++views;
        return Surface{width, height, memory, width};
    }
    // Asked by the drawing that has just taken its own view.
    bool StillAll(uint32_t pixel) const { return views == allAtView + 1 && allPixel == pixel; }
    void NowAll(uint32_t pixel) {
        allAtView = views;
        allPixel = pixel;
    }

private:
    uint64_t views = 0;
    uint64_t allAtView = 0;
    uint32_t allPixel = 0;
};

// What a higher layer keeps for one window (a dialog's procedure and font, a
// control's state). The window record holds it and frees it with itself,
// after WM_NCDESTROY, so it never outlives the window or leaks past it.
struct WindowExtension {
    virtual ~WindowExtension() = default;
};

struct WindowRecord {
    HWND handle = nullptr;
    const WindowClass* windowClass = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string title;
    WindowRecord* parent = nullptr;
    HWND owner = nullptr;
    std::vector<WindowRecord*> children;
    // The window rectangle: position relative to the parent's client area
    // (the screen for top-level windows), and size.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The non-client frame (border, caption) around the client area; zero
    // for windows without one, such as the saver's.
    int ncLeft = 0;
    int ncTop = 0;
    int ncRight = 0;
    int ncBottom = 0;
    bool ncDirty = false;
    int controlId = 0;  // children: the id given as the menu argument
    int ClientWidth() const { return width - ncLeft - ncRight > 0 ? width - ncLeft - ncRight : 0; }
    int ClientHeight() const { return height - ncTop - ncBottom > 0 ? height - ncTop - ncBottom : 0; }
    bool visible = false;
    bool enabled = true;
    bool destroying = false;
    bool needsPaint = false;
    bool needsErase = false;
    // A window of another program (its handle is the display's own id): it
    // has no procedure here and is never destroyed by us, only forgotten.
    bool foreign = false;
    std::unique_ptr<WindowSurface> surface;     // top-level windows only
    std::unique_ptr<DeviceContext> ownDC;       // classes with CS_OWNDC
    std::unique_ptr<WindowExtension> extension;
    void* backendData = nullptr;                // the display's own record
};

// Look up a handle; nullptr for anything that is not a live window. Safe on
// arbitrary values (handles read from a command line).
WindowRecord* FindWindowRecord(HWND handle);
// The same, and a handle the display knows as another program's window
// becomes a foreign window record.
WindowRecord* ResolveWindow(HWND handle);
// The window that owns the surface this window draws into, and the offset of
// the window's client origin within that surface.
WindowRecord* SurfaceOwner(WindowRecord& window, int* originX, int* originY);
// The window's client rectangle in its surface's coordinates (not clipped).
ClipRect ClientRectInSurface(WindowRecord& window);
// The part of the surface this window may draw on, in surface coordinates:
// its own rectangle cut by its ancestors'; empty while it or an ancestor is
// hidden.
ClipRect VisibleClip(WindowRecord& window);
// Top-level windows, in creation order.
const std::vector<WindowRecord*>& TopLevelWindows();
// All live windows, for the message loop's paint search.
const std::vector<WindowRecord*>& AllWindows();

// Post WM_CLOSE to every top-level window: the way a backend asks the
// program to end (end of a headless run, SIGTERM, a lost display).
void RequestClose();

// Forget every window and class without sending any message: a fresh
// start for the next test in the same process.
void ResetWindows();

}  // namespace kestrane::platform

#endif
