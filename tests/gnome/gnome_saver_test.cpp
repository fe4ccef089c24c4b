// The full-screen saver (/s) natively on GNOME. The shell offers no layer
// shell, so the saver and the black monitors are fullscreen xdg toplevels:
// what they draw (pixel for pixel the headless frame), what they cover, and
// what ends them, including the focus going to another window, but not the
// configures and activations the shell sends while they come up.
#include <algorithm>
#include <csignal>
#include <ctime>
#include <thread>

#include "gnome_test.h"
#include "support/e2e/headless_frames.h"

namespace gnometest {
namespace {

constexpr char kTitle[] = "Kestrane Screen Saver";

class GnomeSaver : public GnomeTest {
protected:
    // Starts `kestrane /s` and waits until the shell shows `windows` of its
    // windows fullscreen, the one on the primary monitor focused (the shell
    // activates it a few frames after it shows).
    std::unique_ptr<Process> StartSaver(size_t windows = 1, const std::vector<std::string>& env = {}) {
        calendarBefore_ = std::time(nullptr);
        auto saver = Launch({"/s"}, env);
        const bool shown = e2e::WaitUntil(
            [&] {
                const std::vector<ShellWindow> shown = WindowsTitled(kTitle);
                return shown.size() == windows &&
                       std::all_of(shown.begin(), shown.end(), [](const ShellWindow& w) { return w.fullscreen; }) &&
                       std::any_of(shown.begin(), shown.end(),
                                   [](const ShellWindow& w) { return w.monitor == 0 && w.focused; });
            },
            milliseconds(5000), milliseconds(50));
        EXPECT_TRUE(shown) << "the saver did not show with the focus; stderr:\n" << saver->Stderr();
        shownAt_ = Clock::now();
        calendarAfter_ = std::time(nullptr);
        return saver;
    }
    bool WaitForLines() {
        return e2e::WaitUntil([&] { return e2e::CountColoured(ScreenshotOfPrimary()) > 0; }, milliseconds(5000),
                              milliseconds(100));
    }

    // Freezes the saver, takes the primary monitor's picture and looks for
    // it among the headless frames; a few tries, as a stop can fall between
    // a commit and the compositor's next frame.
    void ExpectHeadlessFrame(Process& saver, const std::string& screenshotName) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(WaitForLines()) << "no lines on the primary monitor";
            const int64_t elapsed = e2e::MsSince(shownAt_);
            ASSERT_TRUE(saver.Stop());
            std::this_thread::sleep_for(milliseconds(150));
            const Image shot = ScreenshotOfPrimary();
            saver.Continue();
            SaveScreenshot(screenshotName, shot);
            ASSERT_EQ(shot.width, kWidth);
            ASSERT_EQ(shot.height, kHeight);
            e2e::HeadlessSearch search;
            search.renderer = KESTRANE_GNOME_RENDERER;
            search.workDir = WorkDir();
            search.width = kWidth;
            search.height = kHeight;
            search.speed = 30;
            for (int64_t s = calendarBefore_ - 1; s <= calendarAfter_ + 1; ++s) search.seeds.push_back(s);
            search.expectedMs = uint64_t(elapsed);
            search.untilMs = uint64_t(elapsed) + 3000;
            std::string error;
            auto match = e2e::FindHeadlessFrame(shot, search, &error);
            ASSERT_TRUE(error.empty()) << error;
            if (match) return;
        }
        ADD_FAILURE() << "no headless frame matches the saver's picture";
    }

    int64_t calendarBefore_ = 0;
    int64_t calendarAfter_ = 0;
    Clock::time_point shownAt_;
};

TEST_F(GnomeSaver, ShowsExactlyTheHeadlessFrameFullscreen) {
    WriteSpeed(30);
    auto saver = StartSaver();
    const std::vector<ShellWindow> windows = WindowsTitled(kTitle);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].frame.x, 0);
    EXPECT_EQ(windows[0].frame.y, 0);
    EXPECT_EQ(windows[0].frame.width, kWidth);
    EXPECT_EQ(windows[0].frame.height, kHeight);
    EXPECT_TRUE(windows[0].focused);
    ExpectHeadlessFrame(*saver, "gnome-saver.png");
    EXPECT_TRUE(saver->Running());
}

class GnomeSaverTwoMonitors : public GnomeSaver {
protected:
    GnomeSaverTwoMonitors() { UseSecondMonitor(); }
};

TEST_F(GnomeSaverTwoMonitors, CoversEveryMonitorTheSaverOnThePrimaryTheOtherBlack) {
    WriteSpeed(30);
    auto saver = StartSaver(2);
    const std::vector<ShellWindow> windows = WindowsTitled(kTitle);
    ASSERT_EQ(windows.size(), 2u);
    bool first = false, second = false;
    for (const ShellWindow& w : windows) {
        const Rect& r = w.frame;
        first = first || (w.monitor == 0 && r.x == 0 && r.y == 0 && r.width == kWidth && r.height == kHeight &&
                          w.focused);
        second = second || (w.monitor == 1 && r.x == kWidth && r.y == 0 && r.width == kSecondWidth &&
                            r.height == kSecondHeight);
    }
    EXPECT_TRUE(first && second) << "the windows do not cover the two monitors, the saver's focused";
    ExpectHeadlessFrame(*saver, "gnome-saver-primary-of-two.png");
    const Image other = Screenshot(Rect{kWidth, 0, kSecondWidth, kSecondHeight});
    ASSERT_EQ(other.width, kSecondWidth);
    EXPECT_EQ(e2e::CountNonBlack(other), 0) << "the second monitor is not black";
    SaveScreenshot("gnome-two-monitors.png", Screenshot(Rect{0, 0, kWidth + kSecondWidth, kHeight}));
    EXPECT_TRUE(saver->Running());
}

// Input on a black monitor ends the saver as input on the saver does.
TEST_F(GnomeSaverTwoMonitors, AClickOnTheBlackMonitorEndsIt) {
    WriteSpeed(30);
    MovePointerTo(kWidth + kSecondWidth / 2, kSecondHeight / 2);
    auto saver = StartSaver(2);
    ASSERT_TRUE(WaitForLines());
    Click();
    auto status = saver->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "the saver still runs";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status) << "\n" << saver->Stderr();
    EXPECT_TRUE(WaitForWindows(kTitle, 0, milliseconds(2000)));
}

// The shell configures a new fullscreen window several times and hands the
// focus around while the saver's windows come up (to the black one first,
// on two monitors): none of that is the user, and the saver keeps running.
TEST_F(GnomeSaverTwoMonitors, KeepsRunningWithoutInput) {
    WriteSpeed(30);
    auto saver = StartSaver(2);
    std::this_thread::sleep_for(milliseconds(3000));
    EXPECT_TRUE(saver->Running()) << "the saver ended by itself; stderr:\n" << saver->Stderr();
    EXPECT_EQ(WindowsTitled(kTitle).size(), 2u);
}

// The shell tells a window that appears under a still pointer nothing about
// it: the saver first sees the pointer where its first move takes it, and
// the slack counts from there. Four steps of a pixel stay within it.
TEST_F(GnomeSaver, PointerJitterWithinTheSlackDoesNotEndIt) {
    WriteSpeed(30);
    MovePointerTo(500, 400);
    auto saver = StartSaver();
    ASSERT_TRUE(WaitForLines());
    for (int step = 0; step < 4; ++step) {
        MovePointerBy(1, 1);
        std::this_thread::sleep_for(milliseconds(50));
    }
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_TRUE(saver->Running()) << "the saver ended within the slack";
}

TEST_F(GnomeSaver, ASecondSaverEndsAtOnce) {
    WriteSpeed(30);
    auto saver = StartSaver();
    auto second = Launch({"/s"});
    auto status = second->WaitForExit(milliseconds(2000));
    ASSERT_TRUE(status) << "the second saver still runs";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    EXPECT_EQ(WindowsTitled(kTitle).size(), 1u);
    EXPECT_TRUE(saver->Running());
}

// Without the compositor the saver cannot cover the screen: it says so in
// one line and fails, rather than hang or claim a normal end.
TEST_F(GnomeSaver, EndsWithOneLineAndStatusOneWhenTheCompositorDies) {
    WriteSpeed(30);
    auto saver = StartSaver();
    ASSERT_TRUE(saver->Running());
    KillCompositor();
    e2e::ExpectEndsAsItsCompositorDied(*saver);
}

// As a toplevel the saver can lose the keyboard: the settings dialog opening
// and taking the focus ends it. The shell gives a new window the focus even
// over a fullscreen one; should it ever not, the dialog is given the focus
// as a user clicking it in the overview would, since losing the focus is
// what this is about.
TEST_F(GnomeSaver, EndsWhenTheFocusGoesToAnotherWindow) {
    WriteSpeed(30);
    auto saver = StartSaver();
    ASSERT_TRUE(WaitForLines());
    auto dialog = Launch({"/c"});
    const std::string findDialog = "global.display.list_all_windows().find(w => w.title == '" + std::string(kTitle) +
                                   "' && !w.is_fullscreen())";
    ASSERT_TRUE(e2e::WaitUntil([&] { return Eval(findDialog + " ? 'yes' : 'no'") == "yes"; }, milliseconds(5000),
                               milliseconds(50)))
        << "no dialog; stderr:\n" << dialog->Stderr();
    Eval("const w = " + findDialog + "; if (!w.has_focus()) w.activate(global.get_current_time()); ''");
    auto status = saver->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "the saver still runs with the focus elsewhere";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    EXPECT_TRUE(dialog->Running());
}

// What ends the saver, each as a user (or the session) does it.
struct Ending {
    const char* name;
    void (*act)(GnomeTest& test, Process& saver);
};

const Ending kEndings[] = {
    {"Key", [](GnomeTest& t, Process&) { t.PressKey(kKeyA); }},
    {"Click", [](GnomeTest& t, Process&) { t.Click(); }},
    // A hand on the mouse: a move in steps, as a real one comes. The first
    // step is where the saver first sees the pointer (see above); the
    // others take it past the slack.
    {"PointerMotion",
     [](GnomeTest& t, Process&) {
         for (int step = 0; step < 6; ++step) t.MovePointerBy(5, 5);
     }},
    {"Sigterm", [](GnomeTest&, Process& saver) { saver.Signal(SIGTERM); }},
};

class GnomeSaverEnds : public GnomeSaver, public ::testing::WithParamInterface<Ending> {};

TEST_P(GnomeSaverEnds, Ends) {
    WriteSpeed(30);
    MovePointerTo(500, 400);
    auto saver = StartSaver();
    ASSERT_TRUE(WaitForLines());
    GetParam().act(*this, *saver);
    auto status = saver->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "the saver still runs";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status) << "\n" << saver->Stderr();
    EXPECT_TRUE(WaitForWindows(kTitle, 0, milliseconds(2000)));
}

INSTANTIATE_TEST_SUITE_P(Gnome, GnomeSaverEnds, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gnometest
