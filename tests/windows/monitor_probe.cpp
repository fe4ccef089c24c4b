// Prints the monitors as a Windows program sees them, so the suite knows
// its two-monitor X server came through to Wine before it blames the saver
// for leaving a monitor uncovered.
//
//   monitor_probe.exe
//
// Prints, in this order:
//   monitors <n>                                    EnumDisplayMonitors' count
//   monitor <left> <top> <right> <bottom> [primary] each in the order given,
//                                                   GetMonitorInfoA's rcMonitor
//   screen <width> <height>                         SM_CXSCREEN, SM_CYSCREEN
//   virtual <left> <top> <width> <height>           the SM_*VIRTUALSCREEN box
// Ends with status 1 when GetMonitorInfoA fails for a monitor.
#include <windows.h>

#include <cstdio>

namespace {

// More than any test machine has; enumeration stops when it is full.
constexpr int CAPACITY = 16;
HMONITOR monitors[CAPACITY];
int count = 0;

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    monitors[count++] = monitor;
    return count < CAPACITY;
}

}  // namespace

int main() {
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, 0);
    int status = 0;
    std::printf("monitors %d\n", count);
    for (int i = 0; i < count; ++i) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (!GetMonitorInfoA(monitors[i], &info)) {
            std::printf("monitor ? (GetMonitorInfoA failed, error %lu)\n", GetLastError());
            status = 1;
            continue;
        }
        const RECT& r = info.rcMonitor;
        std::printf("monitor %ld %ld %ld %ld%s\n", long(r.left), long(r.top), long(r.right), long(r.bottom),
                    (info.dwFlags & MONITORINFOF_PRIMARY) ? " primary" : "");
    }
    std::printf("screen %d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    std::printf("virtual %d %d %d %d\n", GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    return status;
}
