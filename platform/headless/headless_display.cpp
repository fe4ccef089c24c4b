#include "headless/headless_display.h"

#include <algorithm>

#include "core/diagnostics.h"
#include "core/window.h"

namespace kestrane::platform {

HeadlessDisplay::HeadlessDisplay(int screenWidth, int screenHeight, int64_t calendarSeconds)
    : width_(std::max(screenWidth, 0)), height_(std::max(screenHeight, 0)), calendarSeconds_(calendarSeconds) {}

void HeadlessDisplay::Wait(uint64_t deadlineMs) {
    if (deadlineMs <= nowMs_) return;  // a poll: no input ever arrives here
    if (nowMs_ >= endMs_) {
        // Everything due up to the end time has run.
        if (!closeRequested_) {
            closeRequested_ = true;
            if (closeHook_) closeHook_(closeHookContext_);
            RequestClose();
        } else {
            // The windows were asked to close and still wait for something.
            PostQuitMessage(0);
        }
        return;
    }
    if (idleHook_) {
        const uint64_t wanted = idleHook_(idleHookContext_);
        if (wanted <= nowMs_) {
            if (hook_) hook_(hookContext_, nowMs_, nowMs_ + 1);
            ++nowMs_;
            return;
        }
        deadlineMs = std::min(deadlineMs, wanted);
    }
    const uint64_t target = std::min(deadlineMs, endMs_);
    if (target == kNoDeadline) {
        // No timer runs and no input can come: nothing will ever happen
        // again. End the run instead of hanging.
        Warn("headless run has nothing left to wait for; ending it");
        PostQuitMessage(0);
        return;
    }
    if (hook_) hook_(hookContext_, nowMs_, target);
    nowMs_ = target;
}

std::vector<uint32_t> HeadlessDisplay::Snapshot() const {
    std::vector<uint32_t> screen;
    SnapshotInto(&screen);
    return screen;
}

void HeadlessDisplay::SnapshotInto(std::vector<uint32_t>* out) const {
    std::vector<uint32_t>& screen = *out;
    screen.assign(size_t(width_) * size_t(height_), 0);
    for (WindowRecord* w : TopLevelWindows()) {
        if (!w->visible || !w->surface) continue;
        const WindowSurface& s = *w->surface;
        for (int row = std::max(0, -w->y); row < s.height && w->y + row < height_; ++row) {
            int first = std::max(0, -w->x);
            int last = std::min(s.width, width_ - w->x);
            if (first >= last) continue;
            const uint32_t* source = s.memory + size_t(row) * s.width;
            std::copy(source + first, source + last, screen.begin() + size_t(w->y + row) * width_ + (w->x + first));
        }
    }
}

}  // namespace kestrane::platform
