/*
 * Drives headless dialogs from a queue of steps. The display calls Step through its idle hook
 * whenever the program would wait for input, and each call runs at most one step. The input
 * helpers send key and pointer events to the top-level window that owns the target, turning client
 * coordinates into surface coordinates. The destructor unhooks itself from the display, so the
 * display must outlive the ScriptedUser.
 */
#include "support/scripted_user.h"

#include "core/input.h"
#include "core/window.h"

using kestrane::platform::WindowRecord;

ScriptedUser::ScriptedUser(kestrane::platform::HeadlessDisplay& display) : display_(display) {
    display_.SetIdleHook(&ScriptedUser::Step, this);
}

ScriptedUser::~ScriptedUser() { display_.SetIdleHook(nullptr, nullptr); }

// Returns the virtual time for the next call: kNoDeadline when the queue is empty, the due time
// when the next step must wait, or now after running a step. For example, with the last step at
// 100 ms and a delay of 250, a call at 200 ms returns 350 and runs nothing.
uint64_t ScriptedUser::Step(void* self) {
    auto* user = static_cast<ScriptedUser*>(self);
    if (user->steps_.empty()) return kestrane::platform::kNoDeadline;
    const uint64_t now = user->display_.NowMs();
    const uint64_t due = user->lastStepMs_ + user->steps_.front().delayMs;
    if (now < due) return due;  // timers due before then run first
    // The step leaves the queue before it runs, so steps it queues, or a nested wait inside it,
    // see the queue without it.
    auto step = std::move(user->steps_.front().run);
    user->steps_.pop_front();
    // The next step's delay counts from when this step ran, not from when it was queued.
    user->lastStepMs_ = now;
    step();
    return now;
}

namespace {

WindowRecord* TopOf(HWND window) {
    WindowRecord* w = kestrane::platform::FindWindowRecord(window);
    while (w && w->parent && !w->surface) w = w->parent;
    return w;
}

void Pointer(HWND window, UINT message, int x, int y) {
    WindowRecord* w = kestrane::platform::FindWindowRecord(window);
    WindowRecord* owner = TopOf(window);
    if (!w || !owner) return;
    // The client rectangle's offset within the owning surface is added, because pointer input is
    // given in surface coordinates.
    kestrane::platform::ClipRect client = kestrane::platform::ClientRectInSurface(*w);
    kestrane::platform::PointerInput(*owner, message, client.left + x, client.top + y);
}

}  // namespace

void ScriptedUser::KeyDown(WPARAM key) {
    // With no foreground window, or no record for it, the key is dropped.
    if (WindowRecord* w = TopOf(GetForegroundWindow())) kestrane::platform::KeyInput(*w, WM_KEYDOWN, key);
}

void ScriptedUser::KeyUp(WPARAM key) {
    if (WindowRecord* w = TopOf(GetForegroundWindow())) kestrane::platform::KeyInput(*w, WM_KEYUP, key);
}

void ScriptedUser::PressKey(WPARAM key) {
    KeyDown(key);
    KeyUp(key);
}

void ScriptedUser::MouseDown(HWND window, int x, int y) { Pointer(window, WM_LBUTTONDOWN, x, y); }
void ScriptedUser::MouseMove(HWND window, int x, int y) { Pointer(window, WM_MOUSEMOVE, x, y); }
void ScriptedUser::MouseUp(HWND window, int x, int y) { Pointer(window, WM_LBUTTONUP, x, y); }

void ScriptedUser::Click(HWND window, int x, int y) {
    MouseDown(window, x, y);
    MouseUp(window, x, y);
}

void ScriptedUser::ClickCenter(HWND window) {
    RECT rc;
    GetClientRect(window, &rc);
    Click(window, rc.right / 2, rc.bottom / 2);
}

HWND ScriptedUser::WindowTitled(const std::string& title) {
    for (WindowRecord* w : kestrane::platform::TopLevelWindows()) {
        // Only visible windows match, and the first match in TopLevelWindows order is returned.
        if (w->title == title && w->visible) return w->handle;
    }
    return nullptr;
}

std::string ScriptedUser::TextOf(HWND window) {
    WindowRecord* w = kestrane::platform::FindWindowRecord(window);
    return w ? w->title : std::string();
}
