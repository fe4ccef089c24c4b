// How well the subset's timers keep time on the X11 display: a window takes
// SetTimer at 5, 50, 200 and 1000 ms in turn and stamps every WM_TIMER with
// the monotonic clock. For each period it prints the mean period and how
// late the ticks come against the ideal schedule (start + k * period), so a
// timer that drifts (re-armed from when a tick was handled) shows up as
// growing lateness, and one that busy-waits shows up nowhere but in top.
//
//   timer_accuracy [--seconds S] [--ticks N]
//     each period runs for S seconds (default 2) or N ticks (default 200),
//     whichever is less, and for at least two ticks.
#include <windows.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "x11/x11_display.h"

namespace {

constexpr UINT_PTR kTimerId = 1;
const UINT kPeriods[] = {5, 50, 200, 1000};

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Measurement {
    UINT periodMs = 0;
    int ticksWanted = 0;
    int64_t startNs = 0;
    std::vector<int64_t> ticksNs;
};

struct Run {
    double seconds = 2.0;
    int maxTicks = 200;
    size_t current = 0;
    std::vector<Measurement> measurements;
};
Run run;

void StartPeriod(HWND window) {
    Measurement& m = run.measurements[run.current];
    m.ticksNs.reserve(size_t(m.ticksWanted));
    m.startNs = MonotonicNs();
    SetTimer(window, kTimerId, m.periodMs, nullptr);
}

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER: {
            // The stamp first: everything after it is the program's own time.
            const int64_t now = MonotonicNs();
            Measurement& m = run.measurements[run.current];
            m.ticksNs.push_back(now);
            if (int(m.ticksNs.size()) < m.ticksWanted) return 0;
            KillTimer(window, kTimerId);
            if (++run.current < run.measurements.size()) {
                StartPeriod(window);
            } else {
                DestroyWindow(window);
            }
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least `fraction` of all at or below it.
    size_t rank = size_t(fraction * double(values.size()) + 0.999999);
    rank = std::clamp<size_t>(rank, 1, values.size());
    return values[rank - 1];
}

void Report() {
    std::printf("%9s %7s %16s %16s %16s %16s\n", "period", "ticks", "mean period", "mean lateness", "p99 lateness",
                "max lateness");
    for (const Measurement& m : run.measurements) {
        std::vector<double> lateness;
        double sumIntervals = 0;
        int64_t previous = m.startNs;
        for (size_t k = 0; k < m.ticksNs.size(); ++k) {
            const int64_t ideal = m.startNs + int64_t(k + 1) * int64_t(m.periodMs) * 1000000;
            lateness.push_back(double(m.ticksNs[k] - ideal) / 1e6);
            sumIntervals += double(m.ticksNs[k] - previous) / 1e6;
            previous = m.ticksNs[k];
        }
        const double n = double(m.ticksNs.size());
        double meanLateness = 0;
        for (double l : lateness) meanLateness += l / n;
        std::printf("%6u ms %7zu %13.3f ms %13.3f ms %13.3f ms %13.3f ms\n", m.periodMs, m.ticksNs.size(),
                    sumIntervals / n, meanLateness, Percentile(lateness, 0.99),
                    *std::max_element(lateness.begin(), lateness.end()));
    }
}

bool ParseArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            run.seconds = std::strtod(argv[++i], &end);
            if (*end || !(run.seconds > 0)) return false;
        } else if (std::strcmp(argv[i], "--ticks") == 0 && i + 1 < argc) {
            run.maxTicks = int(std::strtol(argv[++i], &end, 10));
            if (*end || run.maxTicks < 2) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!ParseArguments(argc, argv)) {
        std::fprintf(stderr, "usage: timer_accuracy [--seconds S] [--ticks N]\n");
        return 2;
    }
    kestrane::platform::X11Display display;
    std::string error;
    if (!display.Open(nullptr, &error)) {
        std::fprintf(stderr, "timer_accuracy: %s\n", error.c_str());
        return 1;
    }
    kestrane::platform::InstallBackend(&display);

    for (UINT period : kPeriods) {
        Measurement m;
        m.periodMs = period;
        m.ticksWanted = std::max(2, std::min(run.maxTicks, int(run.seconds * 1000.0 / period)));
        run.measurements.push_back(m);
    }

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = TimerWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "KestraneTimerAccuracy";
    if (!RegisterClassA(&wc)) {
        std::fprintf(stderr, "timer_accuracy: RegisterClassA failed\n");
        return 1;
    }
    HWND window = CreateWindowExA(0, wc.lpszClassName, "timer accuracy", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                                  instance, nullptr);
    if (!window) {
        std::fprintf(stderr, "timer_accuracy: CreateWindowExA failed\n");
        return 1;
    }
    StartPeriod(window);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);

    Report();
    kestrane::platform::InstallBackend(nullptr);
    return 0;
}
