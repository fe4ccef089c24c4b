// The machine's own clocks, for the displays that run in real time (X11,
// Wayland). The headless display keeps a virtual clock instead.
#ifndef KESTRANE_PLATFORM_CORE_SYSTEM_CLOCK_H
#define KESTRANE_PLATFORM_CORE_SYSTEM_CLOCK_H

#include <cstdint>

namespace kestrane::platform {

// CLOCK_MONOTONIC in nanoseconds: for timers, which a change of the
// calendar time must not move.
int64_t MonotonicNs();
// CLOCK_REALTIME: whole seconds since 1970, and the 100 ns units within the
// current second.
int64_t RealTimeSeconds();
uint32_t RealTimeFraction100ns();

}  // namespace kestrane::platform

#endif
