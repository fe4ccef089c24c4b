// The Wayland display backend: the subset's windows as xdg-shell toplevels
// (the full-screen saver and the black monitors as fullscreen ones on their
// outputs), their pixels in wl_shm buffers, keys read through the keymap the
// compositor sends, and a message loop that sleeps in poll until the next
// timer or Wayland event.
#ifndef KESTRANE_PLATFORM_WAYLAND_DISPLAY_H
#define KESTRANE_PLATFORM_WAYLAND_DISPLAY_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/backend.h"

namespace kestrane::platform {

class WaylandDisplay : public Backend {
public:
    WaylandDisplay();
    ~WaylandDisplay() override;
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    // Connects to the compositor ($WAYLAND_DISPLAY) and learns its outputs
    // and seat. False with a message when there is none, or when it lacks
    // what every window here needs (wl_shm, xdg-shell).
    bool Open(std::string* error);

    // Async-signal-safe: asks the running program to close its windows, as
    // SIGTERM and SIGINT do.
    static void RequestCloseFromSignal();

    uint64_t NowMs() override;
    CalendarTime Calendar() override;
    void Wait(uint64_t deadlineMs) override;
    int ScreenWidth() override;
    int ScreenHeight() override;
    std::vector<MonitorRect> Monitors() override;
    void WindowCreated(WindowRecord& window) override;
    void WindowShown(WindowRecord& window, bool visible) override;
    void WindowDestroyed(WindowRecord& window) override;
    void Damage(WindowRecord& window, int left, int top, int right, int bottom) override;
    void Flush() override;
    void SetCursorVisible(bool visible) override;
    bool ForeignWindowSize(uintptr_t id, int* width, int* height) override;
    uintptr_t FindForeignWindow(const char* className) override;

    // Defined in wayland_private.h, for the display's own files only.
    struct Native;
    struct Connection;

private:
    // wayland_windows.cpp
    void MapToplevel(Native& native);
    void UnmapToplevel(Native& native);
    void Present(Native& native);
    void ReleaseBuffers(Native& native);
    // wayland_connection.cpp
    void DeliverFocusLoss();

    std::unique_ptr<Connection> c_;
    int64_t startNs_ = 0;
    int lockFd_ = -1;
};

}  // namespace kestrane::platform

#endif
