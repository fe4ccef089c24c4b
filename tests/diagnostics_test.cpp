// The subset's messages on stderr, and the display that stands in before a
// program installs one.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/backend.h"
#include "core/diagnostics.h"
#include "subset/subset.h"

namespace {

using kestrane::platform::BrokenInvariant;
using kestrane::platform::WarnOnce;

// The cause decides whether a warning repeats, not the text. The second call repeats the first
// cause with new words and prints nothing. Each printed line gets the kestrane prefix.
TEST(Diagnostics, AWarningIsSaidOncePerCause) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(WarnOnce("diagnostics test: first cause", "the first thing went wrong"));
    EXPECT_FALSE(WarnOnce("diagnostics test: first cause", "the first thing went wrong again"));
    EXPECT_TRUE(WarnOnce("diagnostics test: second cause", "another thing went wrong"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "kestrane: the first thing went wrong\nkestrane: another thing went wrong\n");
}

TEST(DiagnosticsDeathTest, ABrokenInvariantIsNotCalledAGapInTheSubset) {
    // The anchored pattern requires exactly one line: the area and the text joined by a colon.
    EXPECT_DEATH(BrokenInvariant("window classes", "one window run by two classes"),
                 "^kestrane: window classes: one window run by two classes\n$");
}

class NullDisplayTest : public ::testing::Test {
protected:
    // Any display an earlier test installed is removed before the reset, so this test runs with
    // none.
    void SetUp() override {
        kestrane::platform::InstallBackend(nullptr);
        kestrane::platform::ResetPlatform();
    }
    // Resets again so that state made here does not reach later tests.
    void TearDown() override { kestrane::platform::ResetPlatform(); }
};

// Windows are made, shown, activated and destroyed with nothing to show
// them on, as behind a null display driver.
TEST_F(NullDisplayTest, WindowsLiveWithoutADisplay) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "NullDisplayTest";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND window = CreateWindowExA(0, "NullDisplayTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    ShowWindow(window, SW_SHOW);
    // Showing a window makes it the foreground one even with no display.
    EXPECT_EQ(GetForegroundWindow(), window);
    // The cursor count starts at zero here, so one hide returns -1.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(FindWindowA("NoSuchClass", nullptr), nullptr);
    EXPECT_TRUE(DestroyWindow(window));
    // Destroying the foreground window leaves no foreground window at all.
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

using NullDisplayDeathTest = NullDisplayTest;

TEST_F(NullDisplayDeathTest, WhatNeedsADisplayIsABrokenInvariant) {
    // The patterns are unanchored prefixes, so only the start of each message is checked.
    EXPECT_DEATH(GetTickCount(), "kestrane: display: the clock asked for before a display was installed");
    EXPECT_DEATH(GetSystemMetrics(SM_CXSCREEN), "kestrane: display: the screen's size asked for before");
    FILETIME now;
    EXPECT_DEATH(GetSystemTimeAsFileTime(&now), "kestrane: display: the calendar time asked for before");
}

}  // namespace
