/*
 * Waits in ppoll on a display socket and the wake pipe, working out the time left again on each
 * pass so that restarts after EINTR never stretch the deadline.
 */
#include "shared_unix/sleep_until.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

#include "shared_unix/system_clock.h"
#include "shared_unix/wake_pipe.h"

namespace kestrane::platform {

SleepEnd SleepUntil(int fd, int64_t deadlineNs) {
    for (;;) {
        timespec timeout{};
        timespec* timeoutPointer = nullptr;
        if (deadlineNs != kSleepWithoutDeadline) {
            const int64_t left = deadlineNs - MonotonicNs();
            if (left <= 0) return SleepEnd::TimedOut;
            timeout.tv_sec = time_t(left / 1000000000);
            // Splits the time left: 1500000000 ns gives 1 s and 500000000 ns.
            timeout.tv_nsec = long(left % 1000000000);
            timeoutPointer = &timeout;
        }
        const int wake = WakePipeReadEnd();
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        // Without a wake pipe only the socket is polled; a null timeout waits with no limit.
        const int ready = ppoll(fds, wake >= 0 ? 2 : 1, timeoutPointer, nullptr);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return SleepEnd::Failed;
        }
        if (ready == 0) return SleepEnd::TimedOut;
        if (wake >= 0 && (fds[1].revents & POLLIN)) {
            DrainWakePipe();
            return SleepEnd::Woken;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) return SleepEnd::Readable;
    }
}

}  // namespace kestrane::platform
