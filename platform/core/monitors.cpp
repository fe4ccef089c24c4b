// Monitors, as the display backend reports them. An HMONITOR is the
// monitor's place in that list, counted from 1, so it is never NULL.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/backend.h"
#include "core/diagnostics.h"

namespace {

RECT ToRect(const kestrane::platform::MonitorRect& m) { return RECT{m.left, m.top, m.right, m.bottom}; }

}  // namespace

BOOL WINAPI EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC callback, LPARAM data) {
    if (dc || clip) kestrane::platform::Unsupported("EnumDisplayMonitors", "only the whole virtual screen (no DC, no clip)");
    if (!callback) return FALSE;
    const std::vector<kestrane::platform::MonitorRect> monitors = kestrane::platform::CurrentBackend().Monitors();
    for (size_t i = 0; i < monitors.size(); ++i) {
        RECT rect = ToRect(monitors[i]);
        if (!callback(reinterpret_cast<HMONITOR>(uintptr_t(i + 1)), nullptr, &rect, data)) break;
    }
    return TRUE;
}

BOOL WINAPI GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    if (!info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
    const std::vector<kestrane::platform::MonitorRect> monitors = kestrane::platform::CurrentBackend().Monitors();
    const uintptr_t index = reinterpret_cast<uintptr_t>(monitor);
    if (index < 1 || index > monitors.size()) return FALSE;
    const kestrane::platform::MonitorRect& m = monitors[index - 1];
    info->rcMonitor = ToRect(m);
    info->rcWork = info->rcMonitor;  // no task bars here
    info->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
