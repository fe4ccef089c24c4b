// Monitors, as the display backend reports them. An HMONITOR names one
// monitor for as long as it is connected, as on Windows: the display's id
// for it, or, for a display that gives none, its place in the list counted
// from 1. It is never NULL.
#include "core/monitors.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/backend.h"
#include "core/diagnostics.h"
#include "core/window.h"

namespace {

using kestrane::platform::MonitorRect;

RECT ToRect(const MonitorRect& m) { return RECT{m.left, m.top, m.right, m.bottom}; }

HMONITOR HandleOf(const std::vector<MonitorRect>& monitors, size_t index) {
    const uint32_t id = monitors[index].id;
    return reinterpret_cast<HMONITOR>(uintptr_t(id ? id : index + 1));
}

}  // namespace

namespace kestrane::platform {

bool SameMonitors(const std::vector<MonitorRect>& a, const std::vector<MonitorRect>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right || a[i].bottom != b[i].bottom ||
            a[i].primary != b[i].primary || a[i].id != b[i].id) {
            return false;
        }
    }
    return true;
}

void DisplayChanged() {
    Backend& display = CurrentBackend();
    const LPARAM size = MAKELPARAM(display.ScreenWidth(), display.ScreenHeight());
    // A window may go while another handles the message: ask by handle.
    std::vector<HWND> windows;
    for (WindowRecord* w : TopLevelWindows()) windows.push_back(w->handle);
    for (HWND window : windows) {
        if (IsWindow(window)) SendMessageA(window, WM_DISPLAYCHANGE, 32, size);
    }
}

}  // namespace kestrane::platform

BOOL WINAPI EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC callback, LPARAM data) {
    if (dc || clip) kestrane::platform::Unsupported("EnumDisplayMonitors", "only the whole virtual screen (no DC, no clip)");
    if (!callback) return FALSE;
    const std::vector<kestrane::platform::MonitorRect> monitors = kestrane::platform::CurrentBackend().Monitors();
    for (size_t i = 0; i < monitors.size(); ++i) {
        RECT rect = ToRect(monitors[i]);
        if (!callback(HandleOf(monitors, i), nullptr, &rect, data)) break;
    }
    return TRUE;
}

BOOL WINAPI GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    if (!info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
    const std::vector<MonitorRect> monitors = kestrane::platform::CurrentBackend().Monitors();
    size_t index = 0;
    while (index < monitors.size() && HandleOf(monitors, index) != monitor) ++index;
    if (index == monitors.size()) return FALSE;  // gone, or never was
    const MonitorRect& m = monitors[index];
    info->rcMonitor = ToRect(m);
    info->rcWork = info->rcMonitor;  // no task bars here
    info->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
