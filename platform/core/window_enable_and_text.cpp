// The state a window carries for the program: enabled or not, visible or
// not, and its text (the caption of a top-level window, a control's label).
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/window.h"

using kestrane::platform::FindWindowRecord;
using kestrane::platform::WindowRecord;

// Returns whether the window was disabled before. Capture release, WM_ENABLE and the repaint
// happen only when the state actually changes, so enabling an enabled window sends nothing.
BOOL WINAPI EnableWindow(HWND handle, BOOL enable) {
    WindowRecord* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    const BOOL wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    if (wasDisabled != !w->enabled) {
        if (!w->enabled && GetCapture() == handle) ReleaseCapture();
        SendMessageA(handle, WM_ENABLE, enable, 0);
        InvalidateRect(handle, nullptr, TRUE);
    }
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND handle) {
    WindowRecord* w = FindWindowRecord(handle);
    return w && w->enabled;
}

BOOL WINAPI IsWindowVisible(HWND handle) {
    // A window counts as visible only if it and every ancestor up to its top-level window are
    // visible; an unknown handle gives FALSE.
    for (WindowRecord* w = FindWindowRecord(handle); w; w = w->parent) {
        if (!w->visible) return FALSE;
        if (!w->parent) return TRUE;
    }
    return FALSE;
}

BOOL WINAPI SetWindowTextA(HWND handle, LPCSTR text) {
    WindowRecord* w = FindWindowRecord(handle);
    if (!w) return FALSE;
    w->title = text ? text : "";
    // Only a window with a top frame has a caption to redraw.
    if (w->ncTop) w->ncDirty = true;
    InvalidateRect(handle, nullptr, TRUE);
    return TRUE;
}

int WINAPI GetWindowTextA(HWND handle, LPSTR buffer, int bufferMax) {
    WindowRecord* w = FindWindowRecord(handle);
    if (!w || !buffer || bufferMax <= 0) return 0;
    // Truncates so that the terminator fits. For example, title "Hello" with bufferMax 4 copies
    // "Hel" and returns 3.
    const size_t count = std::min(w->title.size(), size_t(bufferMax - 1));
    std::memcpy(buffer, w->title.data(), count);
    buffer[count] = '\0';
    return int(count);
}
