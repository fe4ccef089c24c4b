// The thread's message queue: posted messages, WM_QUIT, WM_PAINT, timers.
#ifndef KESTRANE_PLATFORM_MESSAGE_QUEUE_H
#define KESTRANE_PLATFORM_MESSAGE_QUEUE_H

#include <windows.h>

#include <cstdint>

namespace kestrane::platform {

// Drop what belongs to a window that is going away: its timers and the
// messages still posted to it.
void RemoveWindowMessagesAndTimers(HWND window);

// Earliest due time of any timer, or kNoDeadline.
uint64_t NextTimerDue();

// How many messages (WM_QUIT among them) have been posted so far: a
// display's sleep ends when input it delivered became messages.
uint64_t PostedMessageCount();

// The number of timers running (tests and diagnostics).
int ActiveTimerCount();

// Drop every posted message, timer and pending quit (between tests).
void ResetQueue();

}  // namespace kestrane::platform

#endif
