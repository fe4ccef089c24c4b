// A self-pipe that wakes the display's sleep from a signal handler: SIGTERM
// and SIGINT close the program's windows the way a user would, which a
// handler cannot do itself.
#ifndef KESTRANE_PLATFORM_SHARED_UNIX_WAKE_PIPE_H
#define KESTRANE_PLATFORM_SHARED_UNIX_WAKE_PIPE_H

namespace kestrane::platform {

// Makes the pipe once; later calls do nothing. False when it cannot be made
// (the sleep then wakes for the display and the deadline only).
bool OpenWakePipe();
// The end to poll for reading; -1 before the pipe is open.
int WakePipeReadEnd();
// Async-signal-safe: one byte into the pipe. Nothing happens before the
// pipe is open.
void RequestWakeFromSignal();
// Empties the pipe, so one request wakes one sleep.
void DrainWakePipe();

}  // namespace kestrane::platform

#endif
