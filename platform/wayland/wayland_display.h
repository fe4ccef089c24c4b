// The Wayland display backend: the subset's windows as xdg-shell toplevels
// (the full-screen saver and the black monitors on the overlay layer where
// the layer shell is offered, else as fullscreen toplevels on their
// outputs), their pixels in wl_shm buffers, keys read through the keymap
// the compositor sends, and the shared sleep on the Wayland connection.
#ifndef KESTRANE_PLATFORM_WAYLAND_DISPLAY_H
#define KESTRANE_PLATFORM_WAYLAND_DISPLAY_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared_unix/socket_display.h"

namespace kestrane::platform {

class WaylandDisplay : public SocketDisplay {
public:
    WaylandDisplay();
    ~WaylandDisplay() override;
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    // Connects to the compositor ($WAYLAND_DISPLAY) and learns its outputs
    // and seat. False with a message when there is none, or when it lacks
    // what every window here needs (wl_shm, xdg-shell).
    bool Open(std::string* error);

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
    // wayland_buffers.cpp
    void Present(Native& native);
    // wayland_wait.cpp: the steps of the shared sleep.
    int SocketFd() override;
    bool DeliverEvents(bool socketReadable) override;
    bool ReadyToSleep() override;
    bool FinishSleep(bool socketReadable) override;
    [[noreturn]] void ConnectionLost() override;

    std::unique_ptr<Connection> connection_;
};

}  // namespace kestrane::platform

#endif
