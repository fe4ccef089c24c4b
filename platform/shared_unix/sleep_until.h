// Sleeping on a display's socket and the wake pipe until a deadline.
#ifndef KESTRANE_PLATFORM_SHARED_UNIX_SLEEP_UNTIL_H
#define KESTRANE_PLATFORM_SHARED_UNIX_SLEEP_UNTIL_H

#include <cstdint>

namespace kestrane::platform {

constexpr int64_t kSleepWithoutDeadline = INT64_MAX;

enum class SleepEnd {
    Readable,  // the socket has something to read (or was closed)
    Woken,     // a signal asked the program to close; the wake pipe is drained
    TimedOut,  // the deadline came, or had passed already
    Failed,    // poll itself failed
};

// Sleeps until `fd` is readable, the wake pipe is written, or the monotonic
// clock reaches `deadlineNs` (kSleepWithoutDeadline: no deadline). A wake
// request wins over a readable socket: the program is closing. A signal
// that interrupts the sleep without a wake request only restarts it.
SleepEnd SleepUntil(int fd, int64_t deadlineNs);

}  // namespace kestrane::platform

#endif
