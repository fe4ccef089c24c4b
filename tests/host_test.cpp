// The screen-saver framework: start modes, the saver window in both modes,
// closing on input, and one full-screen saver at a time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/monitors.h"
#include "core/window.h"
#include "host/saver_window.h"
#include "host/start_mode.h"
#include "subset/subset.h"
#include "saver/animation_state.h"
#include "support/headless_test.h"

namespace {

// Each case gives a command line and the mode, foreground ownership and window handle it must
// parse to. The cases show that slashes, dashes, case and leading blanks do not matter and that
// the number may follow the letter directly ("/P42"). A handle that is missing, signed,
// non-numeric or too large for uintptr_t gives 0, while 18446744073709551615 is expected as
// UINTPTR_MAX. Unknown letters, bare numbers and invalid bytes give StartMode::None.
TEST(StartMode, CommandLines) {
    // A null `line` stands for no command line at all, which must parse like an empty one.
    struct Case {
        const char* line;
        StartMode mode;
        bool ownedByForeground;
        uintptr_t window;
    };
    const Case cases[] = {
        {"", StartMode::Configure, false, 0},
        {nullptr, StartMode::Configure, false, 0},
        {"   ", StartMode::Configure, false, 0},
        {"-/ -", StartMode::Configure, false, 0},
        {"/c", StartMode::Configure, true, 0},
        {"/c:123", StartMode::Configure, true, 0},
        {"C", StartMode::Configure, true, 0},
        {"/s", StartMode::Saver, false, 0},
        {"-S", StartMode::Saver, false, 0},
        {" \t/saver whatever", StartMode::Saver, false, 0},
        {"/p 42", StartMode::Preview, false, 42},
        {"  p 42", StartMode::Preview, false, 42},
        {"/P42", StartMode::Preview, false, 42},
        {"/l \t 7 trailing", StartMode::Preview, false, 7},
        {"/p", StartMode::Preview, false, 0},
        {"/p x12", StartMode::Preview, false, 0},
        {"/p -5", StartMode::Preview, false, 0},
        {"/p 99999999999999999999999999", StartMode::Preview, false, 0},  // too large for a handle
        {"/p 18446744073709551615", StartMode::Preview, false, UINTPTR_MAX},
        {"/a 17", StartMode::ChangePassword, false, 17},
        {"/x", StartMode::None, false, 0},
        {"?", StartMode::None, false, 0},
        {"1234", StartMode::None, false, 0},
        {"\xff\xfe", StartMode::None, false, 0},
    };
    for (const Case& c : cases) {
        StartRequest r = ParseStartMode(c.line);
        // A null line cannot be streamed into a failure message, so it is shown as "(null)".
        const char* shown = c.line ? c.line : "(null)";
        // The enum is compared as int so that gtest prints the mode as a number when the case
        // fails.
        EXPECT_EQ(int(r.mode), int(c.mode)) << shown;
        EXPECT_EQ(r.ownedByForeground, c.ownedByForeground) << shown;
        EXPECT_EQ(r.window, c.window) << shown;
    }
}

// Runs WinMain with a command line on the headless display; `onClock` is
// called each time virtual time moves on, while the saver runs.
class FrameworkTest : public HeadlessTest {
protected:
    // Runs the program to completion under virtual time. The headless display stops the run at
    // `endMs`, so a return before that time means the program ended itself.
    int Run(const std::string& commandLine, uint64_t endMs) {
        Display().SetEndTime(endMs);
        // The hook receives `this` as its context and forwards each clock step to the fixture's
        // `onClock` callback.
        Display().SetClockHook(
            [](void* self, uint64_t from, uint64_t) { static_cast<FrameworkTest*>(self)->OnClock(from); }, this);
        // WinMain takes a writable char*, so the string is copied into a NUL-terminated buffer
        // instead of passing c_str().
        std::vector<char> line(commandLine.begin(), commandLine.end());
        line.push_back('\0');
        int status = WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOW);
        // The hook is cleared so that nothing calls into this fixture after the run, for example
        // on a later Run in the same test.
        Display().SetClockHook(nullptr, nullptr);
        return status;
    }
    void OnClock(uint64_t now) {
        if (onClock) onClock(now);
    }
    // Finds the saver by its window class. It returns nullptr before the saver window exists and
    // after it is gone, so callers must handle null.
    static HWND SaverWindow() {
        for (kestrane::platform::WindowRecord* w : kestrane::platform::AllWindows()) {
            if (w->windowClass->name == SAVER_WINDOW_CLASS) return w->handle;
        }
        return nullptr;
    }
    // Set by each test before Run. An empty function means clock steps do nothing.
    std::function<void(uint64_t)> onClock;
};

TEST_F(FrameworkTest, FullScreenSaverCoversTheScreenAndTicksAfter100ms) {
    UseDisplay(800, 600);
    ClearTrace();
    HWND seen = nullptr;
    int cursorDuringRun = 0;
    // Samples once, on the first clock step that finds the saver window. ShowCursor(TRUE) returns
    // the new display count: 0 means the count was -1, so the saver hid the cursor once. The
    // following ShowCursor(FALSE) puts the count back to -1.
    onClock = [&](uint64_t) {
        if (!seen) {
            seen = SaverWindow();
            cursorDuringRun = ShowCursor(TRUE);
            ShowCursor(FALSE);
        }
    };
    EXPECT_EQ(Run("/s", 1000), 0);
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(cursorDuringRun, 0) << "cursor hidden while the saver runs";
    // After the run, a count of 1 from ShowCursor(TRUE) means the count had returned to 0, so the
    // cursor was shown again.
    EXPECT_EQ(ShowCursor(TRUE), 1) << "cursor shown again afterwards";
    std::vector<std::string> lines = TraceLines();
    // Trace lines are "time call arguments". The timer is armed with 100 at time 0, and at 100 it
    // is killed and re-armed with 200.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "0 SetTimer 200 100");
    EXPECT_EQ(lines[1], "0 FillRect 0 0 800 600 000000");
    EXPECT_EQ(lines[2], "100 KillTimer 200");
    EXPECT_EQ(lines[3], "100 SetTimer 200 200");
    EXPECT_EQ(lines.back(), "1000 KillTimer 200");  // the end of the run closes it
}

struct InputCase {
    const char* name;
    // Posted in order on a single clock step, so a sequence of moves arrives as consecutive
    // reports.
    std::vector<MSG> input;  // posted to the saver window one by one
    bool closesFullScreen;
};

// Pointer jitter (100,100 to 101,99 to 103,103) stays within the slack, while a 20-pixel move ends
// the saver. A lone first report only sets where the pointer starts and ends nothing.
std::vector<InputCase> InputCases() {
    auto msg = [](UINT m, WPARAM w, LPARAM l) {
        MSG x{};
        x.message = m;
        x.wParam = w;
        x.lParam = l;
        return x;
    };
    return {
        {"key", {msg(WM_KEYDOWN, 'A', 0)}, true},
        {"system key", {msg(WM_SYSKEYDOWN, 0x12, 0)}, true},
        {"left button", {msg(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5))}, true},
        {"right button", {msg(WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5))}, true},
        {"middle button", {msg(WM_MBUTTONDOWN, 0, MAKELPARAM(5, 5))}, true},
        {"lost activation", {msg(WM_ACTIVATE, WA_INACTIVE, 0)}, true},
        {"pointer jitter", {msg(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100)), msg(WM_MOUSEMOVE, 0, MAKELPARAM(101, 99)),
                            msg(WM_MOUSEMOVE, 0, MAKELPARAM(103, 103))},
         false},
        {"pointer move", {msg(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100)), msg(WM_MOUSEMOVE, 0, MAKELPARAM(120, 100))},
         true},
        {"first pointer report alone", {msg(WM_MOUSEMOVE, 0, MAKELPARAM(500, 400))}, false},
    };
}

TEST_F(FrameworkTest, FullScreenClosesOnUserInputButNotOnJitter) {
    for (const InputCase& c : InputCases()) {
        // Platform state is reset for each case, so a window or message left over from one case
        // cannot end the next.
        kestrane::platform::ResetPlatform();
        UseDisplay(320, 240);
        size_t next = 0;
        onClock = [&](uint64_t now) {
            if (now < 300) return;
            // `next` persists across clock steps, so each message is posted exactly once even
            // though the callback runs on every step after 300.
            for (; next < c.input.size(); ++next) {
                const MSG& m = c.input[next];
                PostMessageA(SaverWindow(), m.message, m.wParam, m.lParam);
            }
        };
        Run("/s", 5000);
        // Only the saver closing itself can end the run before the 5000 ms end time.
        const bool closedEarly = Display().NowMs() < 5000;
        EXPECT_EQ(closedEarly, c.closesFullScreen) << c.name << ", ended at " << Display().NowMs();
    }
}

TEST_F(FrameworkTest, NoAnimationTickOnceClosingHasBegun) {
    int ticksAfterKey = -1;
    onClock = [&](uint64_t now) {
        // The probe runs once, at the first step from 500 on. After that, ticksAfterKey is
        // non-negative and the check returns early.
        if (now < 500 || ticksAfterKey >= 0) return;
        HWND saver = SaverWindow();
        // SendMessage delivers the key synchronously, so closing has already begun before the
        // timer message is handled on the next line.
        SendMessageA(saver, WM_KEYDOWN, 'Q', 0);
        const int before = animationState.tick;
        SendMessageA(saver, WM_TIMER, ANIMATION_TIMER_ID, 0);
        ticksAfterKey = animationState.tick - before;
    };
    Run("/s", 5000);
    EXPECT_EQ(ticksAfterKey, 0);
    // The key still ends the run early, so the zero tick count is not just a sign that the saver
    // ignored the key.
    EXPECT_LT(Display().NowMs(), 5000u);
}

// Monitors beside the primary one: the saver on the primary, every other
// monitor black, and input on any of them ends the saver.
class MonitorsTest : public FrameworkTest {
protected:
    void UseMonitors() {
        UseDisplay(640, 480);
        // The rectangles are left, top, right, bottom. The fourth monitor repeats the primary's
        // rectangle, so only two black windows are expected, not three.
        Display().SetMonitors({{0, 0, 640, 480, true},
                               {640, 0, 1440, 600, false},
                               {-320, 100, 0, 340, false},
                               {0, 0, 640, 480, false}});  // a mirror of the primary shows the saver already
    }
    // Every top-level window other than the saver's counts as a black window.
    static std::vector<kestrane::platform::WindowRecord*> BlankWindows() {
        std::vector<kestrane::platform::WindowRecord*> blanks;
        for (kestrane::platform::WindowRecord* w : kestrane::platform::TopLevelWindows()) {
            if (w->windowClass->name != SAVER_WINDOW_CLASS) blanks.push_back(w);
        }
        return blanks;
    }
};

TEST_F(MonitorsTest, EveryOtherMonitorGetsABlackWindowThatGoesWithTheSaver) {
    UseMonitors();
    ClearTrace();
    std::vector<RECT> blankRects;
    bool blanksVisibleAndBlack = true;
    HWND foreground = nullptr, saver = nullptr;
    onClock = [&](uint64_t now) {
        if (now < 500 || saver) return;
        saver = SaverWindow();
        foreground = GetForegroundWindow();
        for (kestrane::platform::WindowRecord* w : BlankWindows()) {
            blankRects.push_back(RECT{w->x, w->y, w->x + w->width, w->y + w->height});
            // Each black window must be visible and top-level, with black pixels at two opposite
            // corners.
            blanksVisibleAndBlack = blanksVisibleAndBlack && w->visible && w->parent == nullptr &&
                                    PixelAt(w->handle, 0, 0) == 0 && PixelAt(w->handle, w->width - 1, w->height - 1) == 0;
        }
    };
    EXPECT_EQ(Run("/s", 1000), 0);
    ASSERT_NE(saver, nullptr);
    EXPECT_EQ(foreground, saver) << "the saver window, not a black one, has the keyboard";
    ASSERT_EQ(blankRects.size(), 2u);
    EXPECT_EQ(blankRects[0].left, 640);
    EXPECT_EQ(blankRects[0].right, 1440);
    EXPECT_EQ(blankRects[0].bottom, 600);
    EXPECT_EQ(blankRects[1].left, -320);
    EXPECT_EQ(blankRects[1].top, 100);
    EXPECT_EQ(blankRects[1].bottom, 340);
    EXPECT_TRUE(blanksVisibleAndBlack);
    const std::vector<std::string> lines = TraceLines();
    ASSERT_GE(lines.size(), 2u);
    // The first fill is the size of the primary monitor, 640x480, which shows the animation is
    // drawn there.
    EXPECT_EQ(lines[1], "0 FillRect 0 0 640 480 000000") << "the animation runs on the primary monitor";
    // No windows remain after the run, so the black windows were destroyed together with the
    // saver.
    EXPECT_TRUE(kestrane::platform::AllWindows().empty()) << "the black windows end with the saver";
}

TEST_F(MonitorsTest, InputOnABlackMonitorEndsTheSaver) {
    struct Case {
        const char* name;
        std::function<void(HWND saver, HWND blank)> input;
        bool closes;
    };
    const Case cases[] = {
        {"key", [](HWND, HWND blank) { PostMessageA(blank, WM_KEYDOWN, 'A', 0); }, true},
        {"button", [](HWND, HWND blank) { PostMessageA(blank, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5)); }, true},
        {"pointer moving on", [](HWND, HWND blank) {
             // A 20-pixel vertical move within the black window exceeds the slack.
             PostMessageA(blank, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
             PostMessageA(blank, WM_MOUSEMOVE, 0, MAKELPARAM(10, 30));
         }, true},
        {"pointer jitter", [](HWND, HWND blank) {
             PostMessageA(blank, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
             // A move of (2,-2) stays within the slack.
             PostMessageA(blank, WM_MOUSEMOVE, 0, MAKELPARAM(12, 8));
         }, false},
        // (638, 50) on the primary monitor is (-2, 50) from the black one's
        // corner at 640: two pixels apart on the screen, not 636.
        {"pointer across the seam, by a pixel or two", [](HWND saver, HWND blank) {
             PostMessageA(saver, WM_MOUSEMOVE, 0, MAKELPARAM(638, 50));
             PostMessageA(blank, WM_MOUSEMOVE, 0, MAKELPARAM(0, 50));
         }, false},
        {"pointer across the seam, far", [](HWND saver, HWND blank) {
             PostMessageA(saver, WM_MOUSEMOVE, 0, MAKELPARAM(600, 50));
             // 600 on the primary monitor and 0 on the black one at 640 are 40 pixels apart on the
             // screen.
             PostMessageA(blank, WM_MOUSEMOVE, 0, MAKELPARAM(0, 50));
         }, true},
        {"activation handed to the saver window",
         [](HWND saver, HWND blank) { SendMessageA(blank, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(saver)); },
         false},
        {"activation lost to another program", [](HWND, HWND blank) { SendMessageA(blank, WM_ACTIVATE, WA_INACTIVE, 0); },
         true},
        {"application deactivated", [](HWND, HWND blank) { SendMessageA(blank, WM_ACTIVATEAPP, FALSE, 0); }, true},
    };
    for (const Case& c : cases) {
        kestrane::platform::ResetPlatform();
        UseMonitors();
        bool sent = false;
        onClock = [&](uint64_t now) {
            // `sent` ensures the input is delivered once, at the first step from 300 on.
            if (now < 300 || sent) return;
            sent = true;
            c.input(SaverWindow(), BlankWindows().at(0)->handle);
        };
        Run("/s", 5000);
        EXPECT_EQ(Display().NowMs() < 5000, c.closes) << c.name << ", ended at " << Display().NowMs();
    }
}

// Monitors that come and go while the saver runs: a new one gets its black
// window at once, one that goes takes its black window along, and the saver's
// own monitor going or changing ends the saver as input would.
TEST_F(MonitorsTest, MonitorsThatComeAndGoWhileTheSaverRuns) {
    using kestrane::platform::MonitorRect;
    // The sixth value tells monitors apart. A rectangle equal to the primary's but with 4 instead
    // of 1 counts as a different monitor, which is why that case ends the saver.
    const MonitorRect primary{0, 0, 640, 480, true, 1};
    const MonitorRect right{640, 0, 1440, 600, false, 2};
    const MonitorRect left{-320, 100, 0, 340, false, 3};
    struct Case {
        const char* name;
        // Each list is applied in turn, with a DisplayChanged notification after each, so a
        // monitor can vanish and return within a single step.
        std::vector<std::vector<MonitorRect>> changes;  // reported one after another
        bool ends;
        std::vector<RECT> blanksAfter;
    };
    const Case cases[] = {
        {"a monitor plugged in", {{primary, right, left}}, false, {{640, 0, 1440, 600}, {-320, 100, 0, 340}}},
        {"a monitor unplugged", {{primary}}, false, {}},
        {"one of two unplugged", {{primary, right, left}, {primary, left}}, false, {{-320, 100, 0, 340}}},
        {"a monitor moved", {{primary, MonitorRect{0, 480, 800, 1080, false, 2}}}, false, {{0, 480, 800, 1080}}},
        {"no monitor for a moment", {{}, {primary, right}}, false, {{640, 0, 1440, 600}}},
        {"the saver's monitor changes size", {{MonitorRect{0, 0, 800, 600, true, 1}, right}}, true, {}},
        {"the saver's monitor unplugged", {{MonitorRect{0, 0, 800, 600, true, 2}}}, true, {}},
        {"the saver's monitor replaced by one of the same size", {{MonitorRect{0, 0, 640, 480, true, 4}, right}},
         true, {}},
    };
    for (const Case& c : cases) {
        kestrane::platform::ResetPlatform();
        UseDisplay(640, 480);
        Display().SetMonitors({primary, right});
        std::vector<RECT> blanks;
        bool blanksBlack = true, changed = false, looked = false;
        // The changes are applied once, at 300. The black windows are recorded once, from 400 on,
        // and only while the saver still runs.
        onClock = [&](uint64_t now) {
            if (now >= 300 && !changed) {
                changed = true;
                for (const auto& monitors : c.changes) {
                    Display().SetMonitors(monitors);
                    kestrane::platform::DisplayChanged();
                }
            }
            if (now < 400 || looked || !SaverWindow()) return;
            looked = true;
            for (kestrane::platform::WindowRecord* w : BlankWindows()) {
                blanks.push_back(RECT{w->x, w->y, w->x + w->width, w->y + w->height});
                blanksBlack = blanksBlack && w->visible && PixelAt(w->handle, w->width - 1, w->height - 1) == 0;
            }
        };
        EXPECT_EQ(Run("/s", 2000), 0) << c.name;
        EXPECT_EQ(Display().NowMs() < 2000, c.ends) << c.name << ", ended at " << Display().NowMs();
        // Cases that end the saver leave no black windows to check.
        if (c.ends) continue;
        ASSERT_EQ(blanks.size(), c.blanksAfter.size()) << c.name;
        for (size_t i = 0; i < blanks.size(); ++i) {
            const RECT& got = blanks[i];
            const RECT& want = c.blanksAfter[i];
            EXPECT_TRUE(got.left == want.left && got.top == want.top && got.right == want.right &&
                        got.bottom == want.bottom)
                << c.name << ": black window " << i << " at " << got.left << "," << got.top << " " << got.right
                << "," << got.bottom;
        }
        EXPECT_TRUE(blanksBlack) << c.name;
    }
}

class PreviewTest : public FrameworkTest {
protected:
    // Stands in for a host's preview area: a visible popup at (10,10) whose handle goes on the
    // "/p" command line.
    HWND MakeParent(int width, int height) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "PreviewParent";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "PreviewParent", "", WS_POPUP | WS_VISIBLE, 10, 10, width, height, nullptr,
                               nullptr, nullptr, nullptr);
    }
};

TEST_F(PreviewTest, DrawsInsideTheGivenWindowAndIgnoresInput) {
    HWND parent = MakeParent(152, 112);
    ClearTrace();
    bool sawChild = false;
    onClock = [&](uint64_t now) {
        HWND saver = SaverWindow();
        sawChild = sawChild || (saver && GetParent(saver) == parent);
        // During 300 to 400 the same input is posted on every clock step, and none of it may end
        // the preview.
        if (now >= 300 && now < 400) {
            PostMessageA(saver, WM_KEYDOWN, 'A', 0);
            PostMessageA(saver, WM_LBUTTONDOWN, 0, 0);
            PostMessageA(saver, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
            PostMessageA(saver, WM_MOUSEMOVE, 0, MAKELPARAM(90, 90));
            PostMessageA(saver, WM_ACTIVATE, WA_INACTIVE, 0);
        }
    };
    const std::string line = "/p " + std::to_string(reinterpret_cast<uintptr_t>(parent));
    EXPECT_EQ(Run(line, 3000), 0);
    EXPECT_TRUE(sawChild);
    // Reaching exactly the end time shows that nothing ended the preview early.
    EXPECT_EQ(Display().NowMs(), 3000u) << "input must not end a preview";
    std::vector<std::string> lines = TraceLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0 SetTimer 200 100");
    // The fill covers the parent's 152x112 at (0,0), so the preview fills its host window.
    EXPECT_EQ(lines[1], "0 FillRect 0 0 152 112 000000");
    // The end of the run closed the parent, which took the preview with it.
    EXPECT_FALSE(IsWindow(parent));
}

TEST_F(PreviewTest, DestroyingTheParentEndsThePreview) {
    HWND parent = MakeParent(152, 112);
    onClock = [&](uint64_t now) {
        // The parent is destroyed once at 700. IsWindow prevents a second DestroyWindow call.
        if (now >= 700 && IsWindow(parent)) DestroyWindow(parent);
    };
    Run("/p " + std::to_string(reinterpret_cast<uintptr_t>(parent)), 60000);
    // The end time of 60000 is far away, so ending before 1000 can only come from losing the
    // parent.
    EXPECT_LT(Display().NowMs(), 1000u);
}

TEST_F(PreviewTest, AHandleThatIsNoWindowEndsAtOnce) {
    // Each line is a preview without a usable window (an unknown handle, none, zero, or too
    // large), change-password, or an unknown mode. Each must return 0 at time 0 without drawing or
    // creating a window.
    for (const char* line : {"/p 12345", "/p", "/p 99999999999999999999999", "/l 0", "/a 5", "/x", "what"}) {
        ClearTrace();
        EXPECT_EQ(Run(line, 60000), 0) << line;
        EXPECT_EQ(Display().NowMs(), 0u) << line;
        EXPECT_TRUE(TraceLines().empty()) << line;
        EXPECT_TRUE(kestrane::platform::AllWindows().empty()) << line;
    }
}

TEST_F(FrameworkTest, ASecondFullScreenRunRaisesTheFirstAndEnds) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = SAVER_WINDOW_CLASS;
    RegisterClassA(&wc);
    // A topmost window of the saver's class plays a full-screen saver that is already running,
    // created without being brought to the foreground.
    HWND running = CreateWindowExA(WS_EX_TOPMOST, SAVER_WINDOW_CLASS, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(running, nullptr);
    EXPECT_NE(GetForegroundWindow(), running);
    ClearTrace();
    EXPECT_EQ(Run("/s", 60000), 0);
    EXPECT_EQ(Display().NowMs(), 0u);
    // The second run brought the existing window to the foreground, added no window of its own,
    // drew nothing, and ended at time 0.
    EXPECT_EQ(GetForegroundWindow(), running);
    EXPECT_EQ(kestrane::platform::AllWindows().size(), 1u);
    EXPECT_TRUE(TraceLines().empty());
}

}  // namespace
