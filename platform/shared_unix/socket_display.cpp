/*
 * Implements the socket displays' shared clock and wait loop. StartClock must run first, since
 * NowMs and Wait's deadline both count from startNs_. Wait calls the subclass steps in a fixed
 * order: deliver, flush, check for posted messages, ready, sleep, finish.
 */
#include "shared_unix/socket_display.h"

#include "core/message_queue.h"
#include "core/window.h"
#include "shared_unix/sleep_until.h"
#include "shared_unix/system_clock.h"
#include "shared_unix/wake_pipe.h"

namespace kestrane::platform {

void SocketDisplay::StartClock() {
    OpenWakePipe();
    startNs_ = MonotonicNs();
}

uint64_t SocketDisplay::NowMs() { return uint64_t((MonotonicNs() - startNs_) / 1000000); }

CalendarTime SocketDisplay::Calendar() { return RealTimeNow(); }

void SocketDisplay::RequestCloseFromSignal() { RequestWakeFromSignal(); }

void SocketDisplay::Wait(uint64_t deadlineMs) {
    // Wait returns as soon as this count moves, so only messages posted during this call end it.
    const uint64_t postedBefore = PostedMessageCount();
    const int64_t deadlineNs =
        deadlineMs == kNoDeadline ? kSleepWithoutDeadline : startNs_ + int64_t(deadlineMs) * 1000000;
    bool socketReadable = false;
    for (;;) {
        if (!DeliverEvents(socketReadable)) ConnectionLost();
        Flush();
        if (PostedMessageCount() != postedBefore) return;  // input to handle
        socketReadable = false;
        // Sending can bring events in with it; they must not wait for the
        // next tick.
        if (!ReadyToSleep()) continue;
        const SleepEnd end = SleepUntil(SocketFd(), deadlineNs);
        // Runs before the result is acted on, even after a timeout or a wake.
        if (!FinishSleep(end == SleepEnd::Readable)) ConnectionLost();
        switch (end) {
            case SleepEnd::Readable:
                socketReadable = true;
                break;
            case SleepEnd::Woken:
                RequestClose();
                return;
            case SleepEnd::TimedOut:
            case SleepEnd::Failed:
                return;
        }
    }
}

}  // namespace kestrane::platform
