/*
 * Reads the two POSIX clocks; the calendar fraction is kept in 100 ns units, so 999999999 ns
 * becomes 9999999.
 */
#include "shared_unix/system_clock.h"

#include <time.h>

namespace kestrane::platform {

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

CalendarTime RealTimeNow() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return CalendarTime{int64_t(ts.tv_sec), uint32_t(ts.tv_nsec / 100)};
}

}  // namespace kestrane::platform
