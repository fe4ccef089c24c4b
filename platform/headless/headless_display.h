// The headless display: a memory screen and a virtual clock. Waiting moves
// the clock straight to the next timer, so an hour of animation runs in a
// moment and every run with the same inputs is the same run.
#ifndef KESTRANE_PLATFORM_HEADLESS_DISPLAY_H
#define KESTRANE_PLATFORM_HEADLESS_DISPLAY_H

#include <cstdint>
#include <vector>

#include "core/backend.h"

namespace kestrane::platform {

class HeadlessDisplay : public Backend {
public:
    HeadlessDisplay(int screenWidth, int screenHeight, int64_t calendarSeconds);

    // Virtual time at which the run ends: the display then asks every
    // top-level window to close, as a user ending the session would.
    void SetEndTime(uint64_t endMs) { endMs_ = endMs; }

    // Called each time the clock is about to move forward from `fromMs` to
    // `toMs`: the screen then shows the picture of [fromMs, toMs). The
    // animation writer takes its frames here.
    using ClockHook = void (*)(void* context, uint64_t fromMs, uint64_t toMs);
    void SetClockHook(ClockHook hook, void* context) {
        hook_ = hook;
        hookContext_ = context;
    }
    // Called once at the end time, after every tick due by then has run and
    // just before the windows are asked to close: the last frame.
    using CloseHook = void (*)(void* context);
    void SetCloseHook(CloseHook hook, void* context) {
        closeHook_ = hook;
        closeHookContext_ = context;
    }

    // Called whenever the program waits: a test's scripted user. It returns
    // the virtual time it wants to act next: now or earlier when it just
    // did something (posted input; the clock then moves on by one
    // millisecond), a later time to be woken then (timers due before it run
    // first), or kNoDeadline when it has nothing more to do.
    using IdleHook = uint64_t (*)(void* context);
    void SetIdleHook(IdleHook hook, void* context) {
        idleHook_ = hook;
        idleHookContext_ = context;
    }

    // The screen as it looks now: every visible top-level window's pixels at
    // its position, black elsewhere. 0x00RRGGBB, row-major.
    std::vector<uint32_t> Snapshot() const;
    // The same into a buffer the caller keeps, so frame after frame
    // allocates nothing.
    void SnapshotInto(std::vector<uint32_t>* screen) const;

    uint64_t NowMs() override { return nowMs_; }
    CalendarTime Calendar() override {
        return CalendarTime{calendarSeconds_ + int64_t(nowMs_ / 1000), uint32_t(nowMs_ % 1000) * 10000u};
    }
    void Wait(uint64_t deadlineMs) override;
    bool WantsDamage() const override { return false; }
    int ScreenWidth() override { return width_; }
    int ScreenHeight() override { return height_; }
    // More monitors beside the screen, which is the primary one; the
    // snapshot shows the primary monitor only. Once set, the list is what
    // the display reports, even empty (a display rearranging its outputs).
    void SetMonitors(std::vector<MonitorRect> monitors) {
        monitors_ = std::move(monitors);
        monitorsSet_ = true;
    }
    std::vector<MonitorRect> Monitors() override { return monitorsSet_ ? monitors_ : Backend::Monitors(); }

private:
    int width_;
    int height_;
    int64_t calendarSeconds_;
    std::vector<MonitorRect> monitors_;
    bool monitorsSet_ = false;
    uint64_t nowMs_ = 0;
    uint64_t endMs_ = kNoDeadline;
    bool closeRequested_ = false;
    ClockHook hook_ = nullptr;
    void* hookContext_ = nullptr;
    CloseHook closeHook_ = nullptr;
    IdleHook idleHook_ = nullptr;
    void* idleHookContext_ = nullptr;
    void* closeHookContext_ = nullptr;
};

}  // namespace kestrane::platform

#endif
