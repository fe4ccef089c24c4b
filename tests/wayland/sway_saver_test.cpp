// The full-screen saver (/s) natively on a real sway: what it draws (pixel
// for pixel the headless frame, also at the real pixels of a scaled output),
// what it covers, and what ends it. Each on both ways the saver can show:
// surfaces on the layer shell's overlay (sway offers it, so that is the
// default) and fullscreen xdg toplevels (KESTRANE_WAYLAND_SHELL=xdg, what
// compositors without the layer shell get).
#include <algorithm>
#include <csignal>
#include <tuple>
#include <ctime>
#include <thread>

#include "support/e2e/headless_frames.h"
#include "sway_test.h"

namespace waylandtest {
namespace {

constexpr char kTitle[] = "Kestrane Screen Saver";

enum class Shell { Layer, Xdg };
const char* ShellName(Shell shell) { return shell == Shell::Layer ? "Layer" : "Xdg"; }

class SwaySaver : public SwayTest {
protected:
    // Starts `kestrane /s` and waits until its lines show on the primary
    // output; as toplevels, also until sway lists `windows` of them.
    std::unique_ptr<Process> StartSaver(Shell shell, size_t windows = 1) {
        shell_ = shell;
        calendarBefore_ = std::time(nullptr);
        std::vector<std::string> env;
        if (shell == Shell::Xdg) env.push_back("KESTRANE_WAYLAND_SHELL=xdg");
        auto saver = Launch({"/s"}, env);
        const bool shown =
            shell == Shell::Layer
                ? e2e::WaitUntil([&] { return e2e::CountNonBlack(Screenshot("HEADLESS-1")) == 0; },
                                     milliseconds(5000), milliseconds(50))
                : WaitForWindows(kTitle, windows, milliseconds(5000));
        EXPECT_TRUE(shown) << "the saver did not show; stderr:\n" << saver->Stderr();
        shownAt_ = Clock::now();
        calendarAfter_ = std::time(nullptr);
        return saver;
    }
    bool WaitForLines() {
        return e2e::WaitUntil([&] { return e2e::CountColoured(Screenshot("HEADLESS-1")) > 0; },
                                  milliseconds(5000), milliseconds(100));
    }

    // Freezes the saver, takes the output's picture and looks for it among
    // the headless frames; a few tries, as a stop can fall between a commit
    // and the compositor's next frame.
    void ExpectHeadlessFrame(Process& saver, int speed, const std::string& screenshotName) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(WaitForLines()) << "no lines on the output";
            const int64_t elapsed = e2e::MsSince(shownAt_);
            ASSERT_TRUE(saver.Stop());
            std::this_thread::sleep_for(milliseconds(150));
            const Image shot = Screenshot("HEADLESS-1");
            saver.Continue();
            SaveScreenshot(screenshotName, shot);
            ASSERT_EQ(shot.width, kWidth);
            ASSERT_EQ(shot.height, kHeight);
            e2e::HeadlessSearch search;
            search.renderer = KESTRANE_WAYLAND_RENDERER;
            search.workDir = WorkDir();
            search.width = kWidth;
            search.height = kHeight;
            search.speed = speed;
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

    Shell shell_ = Shell::Layer;
    int64_t calendarBefore_ = 0;
    int64_t calendarAfter_ = 0;
    Clock::time_point shownAt_;
};

// Scale 1, and scale 2, where the saver draws the output's real pixels: the
// picture is the same 1024x768 frame, one-pixel lines included.
class SwaySaverScaled : public SwaySaver, public ::testing::WithParamInterface<std::tuple<Shell, int>> {};

TEST_P(SwaySaverScaled, ShowsExactlyTheHeadlessFrameFullscreen) {
    const auto [shell, scale] = GetParam();
    if (scale != 1) Swaymsg({"output", "HEADLESS-1", "scale", std::to_string(scale)});
    WriteSpeed(30);
    auto saver = StartSaver(shell);
    if (shell == Shell::Xdg) {
        const std::vector<Rect> windows = WindowsTitled(kTitle);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].width, kWidth / scale);
        EXPECT_EQ(windows[0].height, kHeight / scale);
        EXPECT_NE(Swaymsg({"-t", "get_tree"}).find("\"fullscreen_mode\": 1"), std::string::npos);
    }
    ExpectHeadlessFrame(*saver, 30,
                        std::string("sway-saver-") + ShellName(shell) + "-scale" + std::to_string(scale) + ".png");
    EXPECT_TRUE(saver->Running());
}

INSTANTIATE_TEST_SUITE_P(Sway, SwaySaverScaled,
                         ::testing::Combine(::testing::Values(Shell::Layer, Shell::Xdg), ::testing::Values(1, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<Shell, int>>& info) {
                             return std::string(ShellName(std::get<0>(info.param))) + "Scale" +
                                    std::to_string(std::get<1>(info.param));
                         });

class SwaySaverShell : public SwaySaver, public ::testing::WithParamInterface<Shell> {};

TEST_P(SwaySaverShell, CoversEveryOutputTheOthersBlack) {
    AddSecondOutput(800, 600);
    WriteSpeed(30);
    auto saver = StartSaver(GetParam(), 2);
    if (GetParam() == Shell::Xdg) {
        const std::vector<Rect> windows = WindowsTitled(kTitle);
        ASSERT_EQ(windows.size(), 2u);
        bool first = false, second = false;
        for (const Rect& r : windows) {
            first = first || (r.x == 0 && r.y == 0 && r.width == kWidth && r.height == kHeight);
            second = second || (r.x == kWidth && r.y == 0 && r.width == 800 && r.height == 600);
        }
        EXPECT_TRUE(first && second) << "the windows do not cover the two outputs";
    }
    ASSERT_TRUE(WaitForLines());
    const Image other = Screenshot("HEADLESS-2");
    ASSERT_EQ(other.width, 800);
    EXPECT_EQ(e2e::CountNonBlack(other), 0) << "the second output is not black";
    SaveScreenshot(std::string("sway-two-outputs-") + ShellName(GetParam()) + ".png", Screenshot(""));
    EXPECT_TRUE(saver->Running());
}

// An output plugged in while the saver runs is black within a second, and
// the saver goes on. (Unplugging cannot be shown on sway 1.7's headless
// backend: `output <name> disable` answers success and leaves the output
// active, and `unplug` came later; the framework's side of it is tested on
// the headless display, and X11's end to end.)
TEST_P(SwaySaverShell, AnOutputPluggedInIsCovered) {
    WriteSpeed(30);
    auto saver = StartSaver(GetParam());
    ASSERT_TRUE(WaitForLines());
    Swaymsg({"create_output"});
    // A backdrop the saver never draws, so an uncovered output shows.
    Swaymsg({"output", "HEADLESS-2", "mode", "800x600", "position", std::to_string(kWidth), "0", "bg", "#3050A0",
             "solid_color"});
    const bool covered = e2e::WaitUntil(
        [&] {
            const Image other = Screenshot("HEADLESS-2");
            return other.width == 800 && e2e::CountNonBlack(other) == 0;
        },
        milliseconds(1000), milliseconds(50));
    EXPECT_TRUE(covered) << "the new output is not black within a second; stderr:\n" << saver->Stderr();
    SaveScreenshot(std::string("sway-hotplug-") + ShellName(GetParam()) + ".png", Screenshot(""));
    if (GetParam() == Shell::Xdg) {
        EXPECT_TRUE(WaitForWindows(kTitle, 2, milliseconds(1000)));
    }
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(saver->Running()) << "another output coming ended the saver; stderr:\n" << saver->Stderr();
    saver->Signal(SIGTERM);
    auto status = saver->WaitForExit(milliseconds(1000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    EXPECT_EQ(saver->Stderr(), "");
}

TEST_P(SwaySaverShell, PointerJitterWithinTheSlackDoesNotEndIt) {
    WriteSpeed(30);
    // Where the pointer is when the saver shows is where it is first seen.
    Swaymsg({"seat", "-", "cursor", "set", "500", "400"});
    auto saver = StartSaver(GetParam());
    std::this_thread::sleep_for(milliseconds(300));
    Swaymsg({"seat", "-", "cursor", "move", "2", "2"});
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_TRUE(saver->Running());
}

TEST_P(SwaySaverShell, ASecondSaverEndsAtOnce) {
    WriteSpeed(30);
    auto saver = StartSaver(GetParam());
    auto second = Launch({"/s"});
    auto status = second->WaitForExit(milliseconds(2000));
    ASSERT_TRUE(status) << "the second saver still runs";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    if (GetParam() == Shell::Xdg) {
        EXPECT_EQ(WindowsTitled(kTitle).size(), 1u);
    }
    EXPECT_TRUE(saver->Running());
}

INSTANTIATE_TEST_SUITE_P(Sway, SwaySaverShell, ::testing::Values(Shell::Layer, Shell::Xdg),
                         [](const ::testing::TestParamInfo<Shell>& info) { return std::string(ShellName(info.param)); });

// On the overlay layer a window that opens meanwhile neither covers the
// saver nor takes the keyboard from it: the saver keeps running, and a key
// still reaches it.
TEST_F(SwaySaver, OnTheOverlayAnotherWindowNeitherCoversItNorTakesTheKeyboard) {
    WriteSpeed(30);
    auto saver = StartSaver(Shell::Layer);
    ASSERT_TRUE(WaitForLines());
    auto dialog = Launch({"/c"});
    ASSERT_TRUE(WaitForWindows(kTitle, 1, milliseconds(5000))) << dialog->Stderr();
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(saver->Running()) << "the saver ended when another window opened";
    const Image shot = Screenshot("HEADLESS-1");
    int grey = 0;  // the dialog's face colour where it would show, in the middle of the output
    for (int y = kHeight / 2 - 20; y < kHeight / 2 + 20; ++y) {
        for (int x = kWidth / 2 - 100; x < kWidth / 2 + 100; ++x) grey += shot.At(x, y) == 0xC0C0C0;
    }
    EXPECT_LT(grey, 200) << "the dialog shows over the saver";
    RunTool({"wtype", "a"});
    auto status = saver->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "the key did not reach the saver";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
}

// Without the compositor the saver cannot cover the screen: it says so in
// one line and fails, rather than hang or claim a normal end.
TEST_P(SwaySaverShell, EndsWithOneLineAndStatusOneWhenTheCompositorDies) {
    WriteSpeed(30);
    auto saver = StartSaver(GetParam());
    ASSERT_TRUE(saver->Running());
    KillCompositor();
    e2e::ExpectEndsAsItsCompositorDied(*saver);
}

// What ends the saver, each as a user (or the session) does it.
struct Ending {
    const char* name;
    void (*act)(SwayTest& test, Process& saver);
};

const Ending kEndings[] = {
    {"Key", [](SwayTest& t, Process&) { t.RunTool({"wtype", "a"}); }},
    {"PointerMotion",
     [](SwayTest& t, Process&) {
         // The first position is where the pointer is seen; only a move
         // beyond the slack from there counts.
         t.Swaymsg({"seat", "-", "cursor", "set", "500", "400"});
         std::this_thread::sleep_for(milliseconds(300));
         t.Swaymsg({"seat", "-", "cursor", "move", "30", "30"});
     }},
    {"Button", [](SwayTest& t, Process&) { t.Swaymsg({"seat", "-", "cursor", "press", "button1"}); }},
    {"Sigterm", [](SwayTest&, Process& saver) { saver.Signal(SIGTERM); }},
};

class SwaySaverEnds : public SwaySaver, public ::testing::WithParamInterface<std::tuple<Shell, Ending>> {};

TEST_P(SwaySaverEnds, Ends) {
    const auto [shell, ending] = GetParam();
    WriteSpeed(30);
    auto saver = StartSaver(shell);
    ASSERT_TRUE(WaitForLines());
    ending.act(*this, *saver);
    auto status = saver->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "the saver still runs";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status) << "\n" << saver->Stderr();
    if (shell == Shell::Xdg) {
        EXPECT_TRUE(WaitForWindows(kTitle, 0, milliseconds(2000)));
    }
}

INSTANTIATE_TEST_SUITE_P(Sway, SwaySaverEnds,
                         ::testing::Combine(::testing::Values(Shell::Layer, Shell::Xdg), ::testing::ValuesIn(kEndings)),
                         [](const ::testing::TestParamInfo<std::tuple<Shell, Ending>>& info) {
                             return std::string(ShellName(std::get<0>(info.param))) + "On" +
                                    std::get<1>(info.param).name;
                         });

// As a fullscreen window the saver can lose the keyboard (on the overlay
// nothing takes it): another workspace taking the focus ends it.
TEST_F(SwaySaver, AsAWindowItEndsWhenTheFocusGoesElsewhere) {
    WriteSpeed(30);
    auto saver = StartSaver(Shell::Xdg);
    ASSERT_TRUE(WaitForLines());
    Swaymsg({"workspace", "9"});
    auto status = saver->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "the saver still runs";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
}

}  // namespace
}  // namespace waylandtest
