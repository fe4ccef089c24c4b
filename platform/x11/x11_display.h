// The X11 display backend: the subset's windows as X windows, their pixels
// sent with MIT-SHM where the server offers it (XPutImage otherwise), and
// the shared sleep on the X connection until the next timer or X event.
#ifndef KESTRANE_PLATFORM_X11_DISPLAY_H
#define KESTRANE_PLATFORM_X11_DISPLAY_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared_unix/socket_display.h"

namespace kestrane::platform {

class X11Display : public SocketDisplay {
public:
    X11Display();
    ~X11Display() override;
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    // Connects to the display (nullptr: $DISPLAY). False with a message when
    // there is none.
    bool Open(const char* displayName, std::string* error);

    // The root window's id, for savers that draw on the whole screen.
    uintptr_t RootWindowId() const;
    // From now on a window made as a child of another program's window is
    // drawn straight into that window, with no X window of its own: the way
    // XScreenSaver's hacks draw in the window they are given (or on the
    // root window itself).
    void DrawHostedWindowsInPlace();

    int ScreenWidth() override;
    int ScreenHeight() override;
    std::vector<MonitorRect> Monitors() override;
    void WindowCreated(WindowRecord& window) override;
    void WindowShown(WindowRecord& window, bool visible) override;
    void WindowDestroyed(WindowRecord& window) override;
    void WindowRaised(WindowRecord& window) override;
    uint32_t* AllocateSurfacePixels(WindowRecord& window) override;
    void Damage(WindowRecord& window, int left, int top, int right, int bottom) override;
    void Flush() override;
    void SetCursorVisible(bool visible) override;
    bool ForeignWindowSize(uintptr_t id, int* width, int* height) override;
    uintptr_t FindForeignWindow(const char* className) override;

    // Defined in x11_private.h, for the display's own files only.
    struct Native;
    struct Connection;

private:
    // x11_connection.cpp
    void FindMonitors();
    // An invisible pointer (an X Cursor), made on first use.
    unsigned long BlankCursor();
    // x11_windows.cpp
    void Grab(Native& native);
    // x11_pictures.cpp: the window's picture is made with its surface
    // (AllocateSurfacePixels) where the server shares memory, else on its
    // first send, and released with the window.
    bool CreatePicture(Native& native);
    void Present(Native& native);
    void ReleasePicture(Native& native);
    // x11_wait.cpp: the steps of the shared sleep.
    int SocketFd() override;
    bool DeliverEvents(bool socketReadable) override;
    bool ReadyToSleep() override;
    [[noreturn]] void ConnectionLost() override;

    std::unique_ptr<Connection> connection_;
};

}  // namespace kestrane::platform

#endif
