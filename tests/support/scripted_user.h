// A scripted user for dialogs on the headless display: each time the
// program waits for input, the next step runs.
#ifndef KESTRANE_TESTS_SCRIPTED_USER_H
#define KESTRANE_TESTS_SCRIPTED_USER_H

#include <windows.h>

#include <deque>
#include <functional>
#include <string>

#include "headless/headless_display.h"

class ScriptedUser {
public:
    explicit ScriptedUser(kestrane::platform::HeadlessDisplay& display);
    ~ScriptedUser();

    // Steps run one per wait, in order; when none is left the program gets
    // nothing more and the headless run ends its loops.
    void Then(std::function<void()> step) { steps_.push_back({0, std::move(step)}); }
    // A step that waits until `ms` of virtual time have passed since the
    // step before it ran, letting timers run meanwhile.
    void ThenAfter(uint64_t ms, std::function<void()> step) { steps_.push_back({ms, std::move(step)}); }

    // Helpers for steps.
    static HWND Foreground() { return GetForegroundWindow(); }
    static void PressKey(WPARAM key);     // down and up, to the foreground window
    static void KeyDown(WPARAM key);
    static void KeyUp(WPARAM key);
    // A left click (down now, up at once) at a point of a window's client area.
    static void Click(HWND window, int x, int y);
    static void MouseDown(HWND window, int x, int y);
    static void MouseMove(HWND window, int x, int y);
    static void MouseUp(HWND window, int x, int y);
    static void ClickCenter(HWND window);
    // A top-level window with this title, or nullptr.
    static HWND WindowTitled(const std::string& title);
    static std::string TextOf(HWND window);

private:
    static uint64_t Step(void* self);
    kestrane::platform::HeadlessDisplay& display_;
    struct Step_ {
        uint64_t delayMs;
        std::function<void()> run;
    };
    std::deque<Step_> steps_;
    uint64_t lastStepMs_ = 0;
};

#endif
