// The full-screen saver (/s) natively on a real KWin: what it draws (pixel
// for pixel the headless frame, at scale 1 and at the device pixels of an
// output scaled by 1.5), what it covers, and what ends it. Each on both ways
// the saver can show: surfaces on the layer shell's overlay (KWin offers
// it, so that is the default) and fullscreen xdg toplevels
// (KESTRANE_WAYLAND_SHELL=xdg, what compositors without the layer shell get).
#include <algorithm>
#include <cmath>
#include <csignal>
#include <ctime>
#include <thread>
#include <tuple>

#include "kwin_test.h"
#include "support/e2e/headless_frames.h"

namespace kdetest {
namespace {

constexpr char kTitle[] = "Kestrane Screen Saver";
constexpr int kOverlayLayer = 10;  // KWin's stacking layer of the layer shell's overlay

enum class Shell { Layer, Xdg };
const char* ShellName(Shell shell) { return shell == Shell::Layer ? "Layer" : "Xdg"; }

class KWinSaver : public KWinTest {
protected:
    // Starts `kestrane /s` and waits until KWin shows its `windows`
    // windows.
    std::unique_ptr<Process> StartSaver(Shell shell, size_t windows = 1) {
        calendarBefore_ = std::time(nullptr);
        // The animation's clock starts a little after this: a picture then
        // lags the time measured from here, the likelier way round.
        startedAt_ = Clock::now();
        std::vector<std::string> env;
        if (shell == Shell::Xdg) env.push_back("KESTRANE_WAYLAND_SHELL=xdg");
        auto saver = Launch({"/s"}, env);
        EXPECT_TRUE(WaitForWindows(*saver, windows, milliseconds(5000)))
            << "the saver did not show; stderr:\n" << saver->Stderr();
        calendarAfter_ = std::time(nullptr);
        return saver;
    }
    bool WaitForLines() {
        return e2e::WaitUntil([&] { return e2e::CountColoured(Screenshot()) > 0; }, milliseconds(5000),
                              milliseconds(100));
    }

    // Freezes the saver, takes the first output's picture in its device
    // pixels and looks for it among the headless frames of that size; a few
    // tries, as a stop can fall between a commit and KWin's next frame, or
    // just after a new figure cleared the screen (a black picture is the
    // first frame of every seed: no search tells anything from it).
    void ExpectHeadlessFrame(Process& saver, int speed, int width, int height, const std::string& screenshotName) {
        // Past the first figure and its explosion, when what is erased
        // matters as much as what is drawn.
        std::this_thread::sleep_until(startedAt_ + milliseconds(3500));
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(WaitForLines()) << "no lines on the output";
            const int64_t elapsed = e2e::MsSince(startedAt_);
            ASSERT_TRUE(saver.Stop());
            std::this_thread::sleep_for(milliseconds(150));
            const Image shot = Screenshot();
            saver.Continue();
            SaveScreenshot(screenshotName, shot);
            ASSERT_EQ(shot.width, width);
            ASSERT_EQ(shot.height, height);
            if (e2e::CountColoured(shot) == 0) continue;
            e2e::HeadlessSearch search;
            search.renderer = KESTRANE_KDE_RENDERER;
            search.workDir = WorkDir();
            search.width = width;
            search.height = height;
            search.speed = speed;
            for (int64_t s = calendarBefore_ - 1; s <= calendarAfter_ + 1; ++s) search.seeds.push_back(s);
            search.expectedMs = uint64_t(elapsed);
            // The clock started after startedAt_, and a real clock's ticks
            // come late, but not seconds late: a picture that is no frame
            // is said so without rendering the whole run before it.
            search.fromMs = uint64_t(elapsed) - 2000;
            search.untilMs = uint64_t(elapsed) + 500;
            std::string error;
            auto match = e2e::FindHeadlessFrame(shot, search, &error);
            ASSERT_TRUE(error.empty()) << error;
            if (match) return;
            // Kept with the logs, for a look at what differs.
            e2e::WritePngImage(WorkDir() + "/unmatched-" + std::to_string(attempt) + ".png", shot);
        }
        ADD_FAILURE() << "no headless frame matches the saver's picture";
    }

    int64_t calendarBefore_ = 0;
    int64_t calendarAfter_ = 0;
    Clock::time_point startedAt_;
};

// Scale 1, and 1.5, where the saver draws the output's 1536x1152 device
// pixels through a viewport: the picture is the headless frame of that
// size, one-pixel lines included. As a window it is fullscreen, active, and
// stays so: no late activation or second configure at start ends it.
class KWinSaverScaled : public KWinSaver, public ::testing::WithParamInterface<std::tuple<Shell, double>> {};

TEST_P(KWinSaverScaled, ShowsExactlyTheHeadlessFrameAtTheDevicePixels) {
    const auto [shell, scale] = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartKWin(1, scale));
    WriteSpeed(30);
    auto saver = StartSaver(shell);
    const std::vector<KWinWindow> windows = WindowsOf(*saver);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].width, kWidth);
    EXPECT_EQ(windows[0].height, kHeight);
    EXPECT_TRUE(windows[0].active);
    if (shell == Shell::Xdg) {
        EXPECT_EQ(windows[0].caption, kTitle);
        EXPECT_TRUE(windows[0].fullScreen);
    } else {
        EXPECT_EQ(windows[0].layer, kOverlayLayer);
    }
    const int width = int(std::lround(kWidth * scale)), height = int(std::lround(kHeight * scale));
    char name[64];
    std::snprintf(name, sizeof name, "kde-saver-%s-scale%g.png", ShellName(shell), scale);
    ExpectHeadlessFrame(*saver, 30, width, height, name);
    EXPECT_TRUE(saver->Running()) << saver->Stderr();
}

INSTANTIATE_TEST_SUITE_P(KWin, KWinSaverScaled,
                         ::testing::Combine(::testing::Values(Shell::Layer, Shell::Xdg), ::testing::Values(1.0, 1.5)),
                         [](const ::testing::TestParamInfo<std::tuple<Shell, double>>& info) {
                             return std::string(ShellName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) == 1.0 ? "Scale1" : "Scale1_5");
                         });

class KWinSaverShell : public KWinSaver, public ::testing::WithParamInterface<Shell> {};

TEST_P(KWinSaverShell, CoversEveryOutputTheOthersBlack) {
    ASSERT_NO_FATAL_FAILURE(StartKWin(2));
    WriteSpeed(30);
    auto saver = StartSaver(GetParam(), 2);
    const std::vector<KWinWindow> windows = WindowsOf(*saver);
    ASSERT_EQ(windows.size(), 2u);
    bool first = false, second = false;
    for (const KWinWindow& w : windows) {
        first = first || (w.x == 0 && w.y == 0 && w.width == kWidth && w.height == kHeight);
        second = second || (w.x == kWidth && w.y == 0 && w.width == kWidth && w.height == kHeight);
    }
    EXPECT_TRUE(first && second) << "the windows do not cover the two outputs";
    ASSERT_TRUE(WaitForLines());
    const Image other = Screenshot("Virtual-1");
    ASSERT_EQ(other.width, kWidth);
    EXPECT_EQ(e2e::CountNonBlack(other), 0) << "the second output is not black";
    SaveScreenshot(std::string("kde-two-outputs-") + ShellName(GetParam()) + ".png", Screenshot());
    EXPECT_TRUE(saver->Running());
}

// At 1.5 a move of 2 logical units is 3 of the output's pixels: within the
// slack, which is counted in the saver's own pixels.
TEST_P(KWinSaverShell, PointerJitterWithinTheSlackDoesNotEndItAtScale1_5) {
    ASSERT_NO_FATAL_FAILURE(StartKWin(1, 1.5));
    WriteSpeed(30);
    // Where the pointer is when the saver shows is where it is first seen.
    MovePointerTo(500, 400);
    auto saver = StartSaver(GetParam());
    std::this_thread::sleep_for(milliseconds(300));
    MovePointerBy(2, 2);
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_TRUE(saver->Running());
    MovePointerBy(1, 1);
    auto status = saver->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "a move of 4.5 pixels did not end the saver";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
}

TEST_P(KWinSaverShell, ASecondSaverEndsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartKWin());
    WriteSpeed(30);
    auto saver = StartSaver(GetParam());
    auto second = Launch({"/s"});
    auto status = second->WaitForExit(milliseconds(2000));
    ASSERT_TRUE(status) << "the second saver still runs";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    EXPECT_EQ(WindowsOf(*saver).size(), 1u);
    EXPECT_TRUE(saver->Running());
}

// Without the compositor the saver cannot cover the screen: it says so in
// one line and fails, rather than hang or claim a normal end.
TEST_P(KWinSaverShell, EndsWithOneLineAndStatusOneWhenTheCompositorDies) {
    ASSERT_NO_FATAL_FAILURE(StartKWin());
    WriteSpeed(30);
    auto saver = StartSaver(GetParam());
    ASSERT_TRUE(saver->Running());
    KillCompositor();
    e2e::ExpectEndsAsItsCompositorDied(*saver);
}

INSTANTIATE_TEST_SUITE_P(KWin, KWinSaverShell, ::testing::Values(Shell::Layer, Shell::Xdg),
                         [](const ::testing::TestParamInfo<Shell>& info) { return std::string(ShellName(info.param)); });

// KWin 5.27 gives a window that opens the keyboard even over an overlay
// surface that asked for it exclusively (sway does not): the saver has
// lost the focus and ends, as it does when a window takes it, rather than
// run on deaf to the keys that now go elsewhere. The window is then seen.
TEST_F(KWinSaver, OnTheOverlayAWindowThatTakesTheKeyboardEndsIt) {
    ASSERT_NO_FATAL_FAILURE(StartKWin());
    WriteSpeed(30);
    auto saver = StartSaver(Shell::Layer);
    ASSERT_TRUE(WaitForLines());
    auto dialog = Launch({"/c"});
    ASSERT_TRUE(WaitForWindows(*dialog, 1, milliseconds(5000))) << dialog->Stderr();
    auto status = saver->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "the saver runs on without the keyboard";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    const KWinWindow d = WindowsOf(*dialog).at(0);
    EXPECT_TRUE(e2e::WaitUntil(
        [&] {
            const Image shot = ScreenshotOf(d.x, d.y, d.width, d.height);
            return std::count(shot.pixels.begin(), shot.pixels.end(), 0xC0C0C0u) > d.width * d.height / 2;
        },
        milliseconds(3000), milliseconds(100)))
        << "the dialog does not show";
}

// What ends the saver, each as a user (or the session) does it.
struct Ending {
    const char* name;
    void (*act)(KWinTest& test, Process& saver);
};

const Ending kEndings[] = {
    {"Key", [](KWinTest& t, Process&) { t.Keys({"a"}); }},
    {"PointerMotion",
     [](KWinTest& t, Process&) {
         // The first position seen is where the pointer was when the saver
         // showed; only a move beyond the slack from there counts.
         t.MovePointerBy(30, 30);
     }},
    {"Button", [](KWinTest& t, Process&) { t.Click(); }},
    {"Sigterm", [](KWinTest&, Process& saver) { saver.Signal(SIGTERM); }},
};

class KWinSaverEnds : public KWinSaver, public ::testing::WithParamInterface<std::tuple<Shell, Ending>> {};

TEST_P(KWinSaverEnds, Ends) {
    const auto [shell, ending] = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartKWin());
    WriteSpeed(30);
    MovePointerTo(500, 400);
    auto saver = StartSaver(shell);
    ASSERT_TRUE(WaitForLines());
    ending.act(*this, *saver);
    auto status = saver->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "the saver still runs";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status) << "\n" << saver->Stderr();
}

INSTANTIATE_TEST_SUITE_P(KWin, KWinSaverEnds,
                         ::testing::Combine(::testing::Values(Shell::Layer, Shell::Xdg), ::testing::ValuesIn(kEndings)),
                         [](const ::testing::TestParamInfo<std::tuple<Shell, Ending>>& info) {
                             return std::string(ShellName(std::get<0>(info.param))) + "On" +
                                    std::get<1>(info.param).name;
                         });

// As a fullscreen window the saver can lose the keyboard (on the overlay
// nothing takes it): another virtual desktop taking the focus ends it.
TEST_F(KWinSaver, AsAWindowItEndsWhenTheFocusGoesElsewhere) {
    ASSERT_NO_FATAL_FAILURE(StartKWin());
    WriteSpeed(30);
    auto saver = StartSaver(Shell::Xdg);
    ASSERT_TRUE(WaitForLines());
    RunScript("workspace.desktops = 2; workspace.currentDesktop = 2;");
    auto status = saver->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "the saver still runs";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
}

// How a user runs it on Plasma (docs/desktops.md): swayidle, told by KWin
// that the seat is idle, starts the saver; a key ends it.
TEST_F(KWinSaver, SwayidleStartsItWhenTheSeatIsIdle) {
    ASSERT_NO_FATAL_FAILURE(StartKWin());
    WriteSpeed(30);
    const auto overlays = [&] {
        size_t count = 0;
        for (const KWinWindow& w : Windows()) count += w.layer == kOverlayLayer;
        return count;
    };
    const auto started = Clock::now();
    Process idle;
    std::string error;
    ASSERT_TRUE(idle.Start({"swayidle", "-w", "timeout", "1", std::string(KESTRANE_KDE_PROGRAM) + " /s"},
                           ProgramEnvironment({}), LogPrefix("swayidle"), &error))
        << error;
    ASSERT_TRUE(e2e::WaitUntil([&] { return overlays() == 1; }, milliseconds(6000), milliseconds(100)))
        << "no saver after a second of idleness; swayidle said:\n" << idle.Stderr();
    EXPECT_GE(e2e::MsSince(started), 900) << "the saver came before the seat was idle";
    Keys({"a"});
    EXPECT_TRUE(e2e::WaitUntil([&] { return overlays() == 0; }, milliseconds(3000), milliseconds(100)))
        << "the key did not end the saver";
    idle.Kill();
}

}  // namespace
}  // namespace kdetest
