// The steps of the shared sleep (shared_unix/socket_display.h) on a Wayland
// connection. libwayland reads the socket only when asked: the sleep is
// announced with wl_display_prepare_read, and after it the events are read
// (or the read cancelled), so that no event read by another path is missed.
#include "wayland/wayland_private.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/diagnostics.h"
#include "core/monitors.h"

namespace kestrane::platform {

int WaylandDisplay::SocketFd() { return wl_display_get_fd(connection_->display); }

bool WaylandDisplay::DeliverEvents(bool) {
    // The events were read after the sleep (FinishSleep); their listeners
    // turn them into input as they are dispatched.
    if (wl_display_dispatch_pending(connection_->display) < 0) return false;
    DeliverFocusLoss(*connection_);
    if (connection_->outputsChanged) {
        // Reported once the whole batch is in: an output announces itself in
        // several events, and one may go and another come together.
        connection_->outputsChanged = false;
        std::vector<MonitorRect> now = Monitors();
        if (!SameMonitors(now, connection_->reportedMonitors)) {
            connection_->reportedMonitors = std::move(now);
            DisplayChanged();
        }
    }
    return true;
}

bool WaylandDisplay::ReadyToSleep() {
    wl_display* d = connection_->display;
    if (wl_display_prepare_read(d) != 0) return false;  // events came in meanwhile
    wl_display_flush(d);
    return true;
}

bool WaylandDisplay::FinishSleep(bool socketReadable) {
    wl_display* d = connection_->display;
    if (!socketReadable) {
        wl_display_cancel_read(d);
        return true;
    }
    // Fails when the compositor went away: nothing left to draw on.
    return wl_display_read_events(d) >= 0;
}

void WaylandDisplay::ConnectionLost() {
    // The compositor died or dropped us: the saver cannot cover the screen
    // any more, which is a failure, unlike a user ending it.
    const int error = wl_display_get_error(connection_->display);
    Warn(std::string("the Wayland compositor went away") + (error ? std::string(" (") + std::strerror(error) + ")" : "") +
         "; ending");
    _exit(1);
}

}  // namespace kestrane::platform
