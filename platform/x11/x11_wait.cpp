// The steps of the shared sleep (shared_unix/socket_display.h) on an X
// connection: Xlib reads and queues events itself, so there is nothing to
// prepare before the sleep and nothing to finish after it.
#include "x11/x11_private.h"

#include "core/monitors.h"

namespace kestrane::platform {

int X11Display::SocketFd() { return ConnectionNumber(connection_->display); }

bool X11Display::DeliverEvents(bool socketReadable) {
    ::Display* d = connection_->display;
    // Reading the socket only when poll said it has something spares a
    // system call or two on every timer tick. A lost connection never comes
    // back here: Xlib's I/O error handler ends the program.
    while (XEventsQueued(d, socketReadable ? QueuedAfterReading : QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        HandleEvent(*this, *connection_, event);
    }
    if (connection_->monitorsMayHaveChanged) {
        connection_->monitorsMayHaveChanged = false;
        const std::vector<MonitorRect> before = connection_->monitors;
        FindMonitors();
        if (!SameMonitors(before, connection_->monitors)) DisplayChanged();
    }
    return true;
}

bool X11Display::ReadyToSleep() { return XEventsQueued(connection_->display, QueuedAlready) == 0; }

}  // namespace kestrane::platform
