// The saver window's procedure: creation, the tick dispatch, destruction,
// and what it hands on to the framework.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/fake_framework.h"
#include "gdi/objects.h"
#include "saver/animation_state.h"
#include "support/headless_test.h"

namespace {

class ScreenSaverProcTest : public HeadlessTest {
protected:
    // A line counts only if it matches a whole trace line exactly, timestamp included.
    bool Traced(const std::string& line) {
        auto lines = TraceLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Counts only calls recorded in `frameworkCalls`, that is, messages handed on to the
    // framework.
    int CallsOf(UINT message) const {
        return int(std::count_if(frameworkCalls.begin(), frameworkCalls.end(),
                                 [&](const FrameworkCall& c) { return c.message == message; }));
    }
};

struct SpeedCase {
    const char* file;  // nullptr: no settings file at all
    int drawInterval;
};

class DrawIntervalTest : public ScreenSaverProcTest, public ::testing::WithParamInterface<SpeedCase> {};

// The settings file is written before the window exists because the interval is already set right
// after creation.
TEST_P(DrawIntervalTest, StoredSpeedGivesSegmentPeriod) {
    if (GetParam().file) WriteSettingsFile(GetParam().file);
    HWND window = CreateSaverWindow(640, 480);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(animationState.drawInterval, GetParam().drawInterval);
    // The first figure arms the timer with it.
    RunUntil(100);
    // The start timer fires at 100. The handler then re-arms timer 200 with the stored interval.
    EXPECT_TRUE(Traced("100 SetTimer 200 " + std::to_string(GetParam().drawInterval)));
}

// Speeds 30 and above give 5 and speed 0 gives 1500. A missing file, or a key only inside a named
// section, falls back to the 200 of the default speed 26.
INSTANTIATE_TEST_SUITE_P(Speeds, DrawIntervalTest,
                         ::testing::Values(SpeedCase{"Speed=30\n", 5}, SpeedCase{"Speed=29\n", 50},
                                           SpeedCase{"Speed=26\n", 200}, SpeedCase{"Speed=10\n", 1000},
                                           SpeedCase{"Speed=20\n", 500}, SpeedCase{"Speed=0\n", 1500},
                                           SpeedCase{"Speed=40\n", 5}, SpeedCase{nullptr, 200},
                                           SpeedCase{"[Other]\nSpeed=10\n", 200},
                                           // Only the low 16 bits count: 65565 is 29, 65536 is 0.
                                           SpeedCase{"Speed=65565\n", 50}, SpeedCase{"Speed=65536\n", 1500}));

// Creation arms timer 200 at 100 before anything is drawn. At 100 the tick kills it, re-arms it
// with the default interval 200, clears the screen and draws the first line.
TEST_F(ScreenSaverProcTest, CreationArmsTheStartTimerAndTheFirstTickComesAfter100ms) {
    HWND window = CreateSaverWindow(320, 200);
    EXPECT_EQ(animationState.screenWidth, 320);
    EXPECT_EQ(animationState.screenHeight, 200);
    EXPECT_EQ(animationState.tick, 0);
    EXPECT_EQ(animationState.currentColor, 13);
    EXPECT_EQ(animationState.stepDistance, 30);
    EXPECT_DOUBLE_EQ(animationState.pi, 3.141592653589793);
    EXPECT_NE(animationState.timerActive, 0u);
    RunUntil(100);
    std::vector<std::string> lines = TraceLines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "0 SetTimer 200 100");
    EXPECT_EQ(lines[1], "0 FillRect 0 0 320 200 000000");  // the background, on showing
    EXPECT_EQ(lines[2], "100 KillTimer 200");
    EXPECT_EQ(lines[3], "100 SetTimer 200 200");
    EXPECT_EQ(lines[4], "100 FillRect 0 0 320 200 000000");
    EXPECT_EQ(lines[5].rfind("100 LineTo ", 0), 0u) << lines[5];
    // A trace line ends in the pen colour as six hex digits, so the last six characters give the
    // colour used.
    EXPECT_EQ(lines[5].substr(lines[5].size() - 6), "ffff00");  // first colour after creation: 14
    (void)window;
}

// The screen is painted white first, so a black pixel afterwards proves the erase handler painted
// it.
TEST_F(ScreenSaverProcTest, EraseBackgroundFillsBlackAndStopsThere) {
    HWND window = CreateSaverWindow(64, 48);
    HDC dc = GetDC(window);
    RECT all{0, 0, 64, 48};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_EQ(PixelAt(window, 10, 10), 0xFFFFFFu);
    // Clearing the record makes the count below cover only this one WM_ERASEBKGND.
    frameworkCalls.clear();
    EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
    EXPECT_EQ(PixelAt(window, 10, 10), 0u);
    EXPECT_EQ(PixelAt(window, 63, 47), 0u);
    // The message returns 0 and is not handed on, so the framework's own erase never runs after
    // the black fill.
    EXPECT_EQ(CallsOf(WM_ERASEBKGND), 0);
    ReleaseDC(window, dc);
}

// WM_CREATE, WM_TIMER and WM_DESTROY reach the framework with their original window, wParam and
// lParam. The handler works alongside the framework rather than replacing it.
TEST_F(ScreenSaverProcTest, CreateTimerAndDestroyReachTheFrameworkUnchanged) {
    HWND window = CreateSaverWindow(64, 48);
    ASSERT_EQ(CallsOf(WM_CREATE), 1);
    const FrameworkCall create = *std::find_if(frameworkCalls.begin(), frameworkCalls.end(),
                                               [](const FrameworkCall& c) { return c.message == WM_CREATE; });
    EXPECT_EQ(create.window, window);
    EXPECT_EQ(create.wParam, 0u);
    EXPECT_NE(create.lParam, 0);  // the CREATESTRUCT

    frameworkCalls.clear();
    // Any timer id advances the animation, not only the animation timer's.
    SendMessageA(window, WM_TIMER, 4242, 77);
    EXPECT_EQ(animationState.tick, 1);
    ASSERT_EQ(frameworkCalls.size(), 1u);
    EXPECT_EQ(frameworkCalls[0].message, UINT(WM_TIMER));
    EXPECT_EQ(frameworkCalls[0].wParam, 4242u);
    EXPECT_EQ(frameworkCalls[0].lParam, 77);

    frameworkCalls.clear();
    DestroyWindow(window);
    EXPECT_EQ(CallsOf(WM_DESTROY), 1);
}

TEST_F(ScreenSaverProcTest, DestroyDeletesEveryPenEvenTheSelectedOneAndKillsOnlyARunningTimer) {
    CreateSaverWindow(200, 150);
    HPEN pens[PALETTE_SIZE];
    // The handles are copied first because creating the second window below overwrites
    // `animationState.pens`.
    std::copy(std::begin(animationState.pens), std::end(animationState.pens), pens);
    for (HPEN pen : pens) ASSERT_NE(kestrane::gdi::FindObject(pen), nullptr);
    // The first tick leaves a palette pen selected; the end of the run
    // destroys the window.
    RunUntil(100);
    // FindObject returning null means the pen was deleted. This includes the pen still selected
    // after the first tick.
    for (HPEN pen : pens) EXPECT_EQ(kestrane::gdi::FindObject(pen), nullptr) << "pen left alive";

    // A window whose timer failed: no KillTimer on destruction.
    HWND second = CreateSaverWindow(200, 150);
    std::copy(std::begin(animationState.pens), std::end(animationState.pens), pens);
    // Clearing `timerActive` by hand makes the window look like one whose SetTimer failed.
    animationState.timerActive = 0;
    // Clearing the trace limits the KillTimer check to what destruction does.
    ClearTrace();
    DestroyWindow(second);
    for (const std::string& line : TraceLines()) EXPECT_EQ(line.find("KillTimer"), std::string::npos) << line;
    for (HPEN pen : pens) EXPECT_EQ(kestrane::gdi::FindObject(pen), nullptr);
}

}  // namespace
