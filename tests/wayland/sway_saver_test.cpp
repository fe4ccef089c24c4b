// The full-screen saver (/s) natively on a real sway: what it draws (pixel
// for pixel the headless frame, also at the real pixels of a scaled output),
// what it covers, and what ends it.
#include <csignal>
#include <ctime>
#include <thread>

#include "sway_harness.h"

namespace waylandtest {
namespace {

constexpr char kTitle[] = "Kestrane Screen Saver";

class SwaySaver : public SwayTest {
protected:
    std::unique_ptr<Process> StartSaver(size_t windows = 1) {
        calendarBefore_ = std::time(nullptr);
        auto saver = Launch({"/s"});
        EXPECT_TRUE(WaitForWindows(kTitle, windows, milliseconds(5000)))
            << "the saver's windows did not appear; stderr:\n" << saver->Stderr();
        shownAt_ = Clock::now();
        calendarAfter_ = std::time(nullptr);
        return saver;
    }

    // Freezes the saver, takes the output's picture and looks for it among
    // the headless frames; a few tries, as a stop can fall between a commit
    // and the compositor's next frame.
    void ExpectHeadlessFrame(Process& saver, int speed, const std::string& screenshotName) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(x11test::WaitUntil([&] { return x11test::CountColoured(Screenshot("HEADLESS-1")) > 0; },
                                           milliseconds(5000), milliseconds(100)))
                << "no lines on the output";
            const int64_t elapsed = x11test::MsSince(shownAt_);
            ASSERT_TRUE(saver.Stop());
            std::this_thread::sleep_for(milliseconds(150));
            const Image shot = Screenshot("HEADLESS-1");
            saver.Continue();
            SaveScreenshot(screenshotName, shot);
            ASSERT_EQ(shot.width, kWidth);
            ASSERT_EQ(shot.height, kHeight);
            x11test::HeadlessSearch search;
            search.renderer = KESTRANE_WAYLAND_RENDERER;
            search.workDir = WorkDir();
            search.width = kWidth;
            search.height = kHeight;
            search.speed = speed;
            for (int64_t s = calendarBefore_ - 1; s <= calendarAfter_ + 1; ++s) search.seeds.push_back(s);
            search.expectedMs = uint64_t(elapsed);
            search.untilMs = uint64_t(elapsed) + 3000;
            std::string error;
            auto match = x11test::FindHeadlessFrame(shot, search, &error);
            ASSERT_TRUE(error.empty()) << error;
            if (match) return;
        }
        ADD_FAILURE() << "no headless frame matches the saver's picture";
    }

    int64_t calendarBefore_ = 0;
    int64_t calendarAfter_ = 0;
    Clock::time_point shownAt_;
};

// Scale 1, and scale 2, where the saver draws the output's real pixels: the
// picture is the same 1024x768 frame, one-pixel lines included.
class SwaySaverScaled : public SwaySaver, public ::testing::WithParamInterface<int> {};

TEST_P(SwaySaverScaled, ShowsExactlyTheHeadlessFrameFullscreen) {
    const int scale = GetParam();
    if (scale != 1) Swaymsg({"output", "HEADLESS-1", "scale", std::to_string(scale)});
    WriteSpeed(30);
    auto saver = StartSaver();
    const std::vector<Rect> windows = WindowsTitled(kTitle);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].width, kWidth / scale);
    EXPECT_EQ(windows[0].height, kHeight / scale);
    EXPECT_NE(Swaymsg({"-t", "get_tree"}).find("\"fullscreen_mode\": 1"), std::string::npos);
    ExpectHeadlessFrame(*saver, 30, "sway-saver-scale" + std::to_string(scale) + ".png");
    EXPECT_TRUE(saver->Running());
}

INSTANTIATE_TEST_SUITE_P(Scale, SwaySaverScaled, ::testing::Values(1, 2));

TEST_F(SwaySaver, CoversEveryOutputTheOthersBlack) {
    AddSecondOutput(800, 600);
    WriteSpeed(30);
    auto saver = StartSaver(2);
    const std::vector<Rect> windows = WindowsTitled(kTitle);
    ASSERT_EQ(windows.size(), 2u);
    bool first = false, second = false;
    for (const Rect& r : windows) {
        first = first || (r.x == 0 && r.y == 0 && r.width == kWidth && r.height == kHeight);
        second = second || (r.x == kWidth && r.y == 0 && r.width == 800 && r.height == 600);
    }
    EXPECT_TRUE(first && second) << "the windows do not cover the two outputs";
    ASSERT_TRUE(x11test::WaitUntil([&] { return x11test::CountColoured(Screenshot("HEADLESS-1")) > 0; },
                                   milliseconds(5000), milliseconds(100)));
    const Image other = Screenshot("HEADLESS-2");
    ASSERT_EQ(other.width, 800);
    EXPECT_EQ(x11test::CountNonBlack(other), 0) << "the second output is not black";
    SaveScreenshot("sway-two-outputs.png", Screenshot(""));
    EXPECT_TRUE(saver->Running());
}

// What ends the saver, each as a user (or the session) does it.
struct Ending {
    const char* name;
    void (*act)(SwayTest& test, Process& saver);
};

class SwaySaverEnds : public SwaySaver, public ::testing::WithParamInterface<Ending> {};

const Ending kEndings[] = {
    {"Key", [](SwayTest& t, Process&) { t.RunClient({"wtype", "a"}); }},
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
    // Another workspace takes the keyboard focus from the saver.
    {"FocusLost", [](SwayTest& t, Process&) { t.Swaymsg({"workspace", "9"}); }},
};

TEST_P(SwaySaverEnds, Ends) {
    WriteSpeed(30);
    auto saver = StartSaver();
    ASSERT_TRUE(x11test::WaitUntil([&] { return x11test::CountColoured(Screenshot("HEADLESS-1")) > 0; },
                                   milliseconds(5000), milliseconds(100)));
    GetParam().act(*this, *saver);
    auto status = saver->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "the saver still runs";
    EXPECT_TRUE(x11test::ExitedWith(*status, 0)) << x11test::DescribeStatus(*status) << "\n" << saver->Stderr();
    EXPECT_TRUE(WaitForWindows(kTitle, 0, milliseconds(2000)));
}

INSTANTIATE_TEST_SUITE_P(On, SwaySaverEnds, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

TEST_F(SwaySaver, PointerJitterWithinTheSlackDoesNotEndIt) {
    WriteSpeed(30);
    auto saver = StartSaver();
    Swaymsg({"seat", "-", "cursor", "set", "500", "400"});
    std::this_thread::sleep_for(milliseconds(300));
    Swaymsg({"seat", "-", "cursor", "move", "2", "2"});
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_TRUE(saver->Running());
}

TEST_F(SwaySaver, ASecondSaverEndsAtOnce) {
    WriteSpeed(30);
    auto saver = StartSaver();
    auto second = Launch({"/s"});
    auto status = second->WaitForExit(milliseconds(2000));
    ASSERT_TRUE(status) << "the second saver still runs";
    EXPECT_TRUE(x11test::ExitedWith(*status, 0)) << x11test::DescribeStatus(*status);
    EXPECT_EQ(WindowsTitled(kTitle).size(), 1u);
    EXPECT_TRUE(saver->Running());
}

}  // namespace
}  // namespace waylandtest
