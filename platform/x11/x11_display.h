// The X11 display backend: the subset's windows as X windows, their pixels
// sent with MIT-SHM where the server offers it (XPutImage otherwise), and a
// message loop that sleeps in poll until the next timer or X event.
#ifndef KESTRANE_PLATFORM_X11_DISPLAY_H
#define KESTRANE_PLATFORM_X11_DISPLAY_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/backend.h"

namespace kestrane::platform {

class X11Display : public Backend {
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
    // Parses an X window id in decimal or 0x-hex; 0 when it is neither.
    static uintptr_t ParseWindowId(const char* text);

    // Async-signal-safe: asks the running program to close its windows, as
    // SIGTERM and SIGINT do.
    static void RequestCloseFromSignal();
    // Sends pixels to the server with XPutImage even where MIT-SHM works
    // (for comparing both paths).
    void DisableSharedMemory() { shmAllowed_ = false; }

    uint64_t NowMs() override;
    int64_t CalendarSeconds() override;
    uint32_t CalendarFraction100ns() override;
    void Wait(uint64_t deadlineMs) override;
    int ScreenWidth() override;
    int ScreenHeight() override;
    void WindowCreated(Window& window) override;
    void WindowShown(Window& window, bool visible) override;
    void WindowDestroyed(Window& window) override;
    void WindowRaised(Window& window) override;
    void Damage(Window& window, int left, int top, int right, int bottom) override;
    void Flush() override;
    void SetCursorVisible(bool visible) override;
    bool ForeignWindowSize(uintptr_t id, int* width, int* height) override;
    uintptr_t FindForeignWindow(const char* className) override;

    struct Native;
    struct Connection;

private:
    void HandleEvents(bool readSocket, bool* posted);
    void Present(Native& native);
    void Grab(Native& native);

    std::unique_ptr<Connection> x_;
    std::unordered_map<unsigned long, std::unique_ptr<Native>> natives_;  // by X window id
    bool shmAllowed_ = true;
    bool cursorVisible_ = true;
    int64_t startNs_ = 0;
};

}  // namespace kestrane::platform

#endif
