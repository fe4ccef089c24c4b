// What the X11 and Wayland displays have in common, written once: the
// machine's clocks, and the message loop's sleep. Each display talks to its
// server over a socket; Wait hands over the events that came in, sends what
// changed, and sleeps in poll on the socket and the wake pipe until the
// next timer. A display fills in the steps that its protocol makes
// different, in its own <display>_wait.cpp.
#ifndef KESTRANE_PLATFORM_SHARED_UNIX_SOCKET_DISPLAY_H
#define KESTRANE_PLATFORM_SHARED_UNIX_SOCKET_DISPLAY_H

#include <cstdint>

#include "core/backend.h"

namespace kestrane::platform {

class SocketDisplay : public Backend {
public:
    // Timers run on CLOCK_MONOTONIC from the moment the display opened.
    uint64_t NowMs() override;
    CalendarTime Calendar() override;
    // Returns once input has become messages, at the deadline, or when a
    // signal asks the program to close (every window is then asked to
    // close, as a user would). A lost connection ends the program
    // (ConnectionLost).
    void Wait(uint64_t deadlineMs) final;

    // Async-signal-safe: asks the running program to close its windows, as
    // SIGTERM and SIGINT do.
    static void RequestCloseFromSignal();

protected:
    // Called once the connection is up: the clock starts at 0 and the wake
    // pipe is made.
    void StartClock();

    // The steps of Wait.
    // The socket to sleep on.
    virtual int SocketFd() = 0;
    // Turns the events that have come in into input; `socketReadable` says
    // the last sleep ended with the socket readable. False when the
    // connection is lost.
    virtual bool DeliverEvents(bool socketReadable) = 0;
    // Called when everything is sent and nothing was posted. False when
    // events came in meanwhile: they are delivered before sleeping. True
    // when the display is ready to sleep; FinishSleep then follows the sleep.
    virtual bool ReadyToSleep() = 0;
    // After the sleep: `socketReadable` as for DeliverEvents. False when the
    // connection is lost.
    virtual bool FinishSleep(bool socketReadable) {
        (void)socketReadable;
        return true;
    }
    // The server went away: there is nothing left to draw on or to take
    // input from, so the program ends at once, saying why in one line.
    [[noreturn]] virtual void ConnectionLost() = 0;

private:
    int64_t startNs_ = 0;
};

}  // namespace kestrane::platform

#endif
