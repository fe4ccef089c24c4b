// The machine's own clocks, for the displays that run in real time (X11,
// Wayland). The headless display keeps a virtual clock instead.
#ifndef KESTRANE_PLATFORM_SHARED_UNIX_SYSTEM_CLOCK_H
#define KESTRANE_PLATFORM_SHARED_UNIX_SYSTEM_CLOCK_H

#include <cstdint>

#include "core/backend.h"

namespace kestrane::platform {

// CLOCK_MONOTONIC in nanoseconds: for timers, which a change of the
// calendar time must not move.
int64_t MonotonicNs();
// CLOCK_REALTIME, read once.
CalendarTime RealTimeNow();

}  // namespace kestrane::platform

#endif
