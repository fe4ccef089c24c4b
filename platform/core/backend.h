// The one contract between the shared core of the Win32 subset and a
// display backend (the headless memory display, X11, Wayland). The core owns windows,
// messages, timers and drawing; a backend owns time, waiting and what the
// user finally sees.
#ifndef KESTRANE_PLATFORM_BACKEND_H
#define KESTRANE_PLATFORM_BACKEND_H

#include <cstdint>
#include <vector>

namespace kestrane::platform {

struct WindowRecord;

// A monitor's rectangle in screen coordinates, right and bottom exclusive.
// As on Windows, the primary monitor's top-left corner is (0, 0) and the
// screen size (SM_CXSCREEN, SM_CYSCREEN) is the primary monitor's size.
struct MonitorRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool primary = false;
    // Names this monitor for as long as it is connected, whatever else
    // comes and goes (the display's own name for it); 0: the display names
    // its monitors by their place in the list.
    uint32_t id = 0;
};

constexpr uint64_t kNoDeadline = UINT64_MAX;

// Calendar time, read in one go so the seconds and their fraction belong to
// the same instant.
struct CalendarTime {
    int64_t seconds = 0;         // since 1970-01-01 UTC
    uint32_t fraction100ns = 0;  // within that second, in 100 ns units
};

// Damage and sending go by strips of this many rows: a slanted line's
// damage is a column of small rectangles, one per strip, and a display
// keeps what changed per strip.
constexpr int kDamageStripRows = 16;

class Backend {
public:
    virtual ~Backend() = default;

    // Monotonic milliseconds: timers run on this clock.
    virtual uint64_t NowMs() = 0;
    // The calendar time now.
    virtual CalendarTime Calendar() = 0;

    // Sleep until `deadlineMs` (on NowMs's clock) or until an outside event
    // arrives, whichever is first; events are handed to the core as posted
    // messages before returning. kNoDeadline waits for events only.
    // Called by the message loop only when it has nothing to deliver.
    virtual void Wait(uint64_t deadlineMs) = 0;

    // The primary monitor's size.
    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    // Every monitor, the primary one first. A display without monitors of
    // its own has one: the screen. Monitors may come and go while the
    // program runs: a display that sees it calls DisplayChanged
    // (core/monitors.h) once the list is up to date. The list may be empty
    // for a moment while outputs are rearranged.
    virtual std::vector<MonitorRect> Monitors() { return {MonitorRect{0, 0, ScreenWidth(), ScreenHeight(), true}}; }

    // Window life, for backends that show windows natively.
    virtual void WindowCreated(WindowRecord&) {}
    virtual void WindowShown(WindowRecord&, bool /*visible*/) {}
    virtual void WindowDestroyed(WindowRecord&) {}
    virtual void WindowRaised(WindowRecord&) {}
    // Memory for the pixels of a window that owns a surface, asked for right
    // after WindowCreated: width * height 32-bit words, zeroed, that the
    // display sends from as they are, so the picture is kept once. It stays
    // the window's until WindowDestroyed. nullptr: the core keeps the pixels.
    virtual uint32_t* AllocateSurfacePixels(WindowRecord&) { return nullptr; }
    // Pixels of a surface-owning window changed inside the given rectangle
    // (surface coordinates). Backends batch this; the core calls Flush before
    // the message loop sleeps. A line's damage comes as a column of small
    // rectangles, one per strip of kDamageStripRows rows.
    virtual void Damage(WindowRecord&, int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}
    // False for a backend that has nowhere to send pixels: drawing then
    // skips working out what changed.
    virtual bool WantsDamage() const { return true; }
    virtual void Flush() {}
    virtual void SetCursorVisible(bool) {}

    // Windows of other programs, named by the display's own ids: a preview
    // parent handed over on the command line, or a saver that already runs.
    // True when `id` names a live window; its client size goes to width and
    // height. Never reports an error for an id that names nothing.
    virtual bool ForeignWindowSize(uintptr_t /*id*/, int* /*width*/, int* /*height*/) { return false; }
    // Id of a top-level window of another program with this window class
    // name, or 0.
    virtual uintptr_t FindForeignWindow(const char* /*className*/) { return 0; }
};

// The display in use. Until a program installs one (and again after it
// installs nullptr), a null display stands in, as a null driver does behind
// Windows' user driver: windows are made, shown and destroyed with nothing
// to show them on, and what needs a real display (its clock, its screen,
// waiting for input) is a broken invariant and stops the program.
void InstallBackend(Backend* backend);
Backend& CurrentBackend();

}  // namespace kestrane::platform

#endif
