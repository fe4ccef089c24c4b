// The full-screen saver (/s) natively on a real weston, where it is a
// fullscreen xdg toplevel per output (weston has no layer shell): what it
// draws (pixel for pixel the headless frame), what it covers, what ends it
// and what must not. On the headless backend (one output, no seat) and on
// the X11 backend (two outputs, a keyboard and a pointer driven by xdotool).
#include <algorithm>
#include <csignal>
#include <ctime>
#include <thread>

#include "support/e2e/headless_frames.h"
#include "weston_test.h"

namespace westontest {
namespace {

constexpr char kTitle[] = "Kestrane Screen Saver";

class WestonSaver : public WestonTest {
protected:
    explicit WestonSaver(Backend backend) : WestonTest(backend) {}

    // Starts `kestrane /s` and waits until weston shows its window on each
    // output.
    std::unique_ptr<Process> StartSaver() {
        calendarBefore_ = std::time(nullptr);
        launchedAt_ = Clock::now();
        auto saver = Launch({"/s"});
        const size_t outputs = backend() == Backend::X11 ? 2 : 1;
        EXPECT_TRUE(WaitForWindows(kTitle, outputs, milliseconds(5000)))
            << "the saver did not show; stderr:\n" << saver->Stderr();
        calendarAfter_ = std::time(nullptr);
        return saver;
    }
    bool WaitForLines() {
        return e2e::WaitUntil([&] { return e2e::CountColoured(Crop(Screenshot(), kFirstOutput)) > 0; },
                              milliseconds(5000), milliseconds(100));
    }

    // Freezes the saver, takes the first output's picture (weston-
    // screenshooter draws the desktop anew from what was committed last)
    // and looks for it among the headless frames, a few times over. The
    // desktop's picture is `shot`. The saver read the calendar (its seed)
    // and started its clock after it was launched and before weston showed
    // it: its picture lags the time since the launch, never leads it.
    void ExpectHeadlessFrame(Process& saver, int speed, Image* shot) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(WaitForLines()) << "no lines on the first output";
            const int64_t elapsed = e2e::MsSince(launchedAt_);
            ASSERT_TRUE(saver.Stop());
            std::this_thread::sleep_for(milliseconds(150));
            *shot = Screenshot();
            saver.Continue();
            e2e::HeadlessSearch search;
            search.renderer = KESTRANE_WESTON_RENDERER;
            search.workDir = WorkDir();
            search.width = kFirstOutput.width;
            search.height = kFirstOutput.height;
            search.speed = speed;
            for (int64_t s = calendarBefore_; s <= calendarAfter_; ++s) search.seeds.push_back(s);
            search.expectedMs = uint64_t(elapsed);
            search.untilMs = uint64_t(elapsed) + 200;
            std::string error;
            auto match = e2e::FindHeadlessFrame(Crop(*shot, kFirstOutput), search, &error);
            ASSERT_TRUE(error.empty()) << error;
            if (match) return;
        }
        ADD_FAILURE() << "no headless frame matches the saver's picture";
    }

    // Waits for its end: status 0 and its windows gone.
    void ExpectEndedByUser(Process& saver) {
        auto status = saver.WaitForExit(milliseconds(3000));
        ASSERT_TRUE(status) << "the saver still runs";
        EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status) << "\n" << saver.Stderr();
        EXPECT_TRUE(WaitForWindows(kTitle, 0, milliseconds(2000)));
    }

    int64_t calendarBefore_ = 0;
    int64_t calendarAfter_ = 0;
    Clock::time_point launchedAt_;
};

class WestonHeadlessSaver : public WestonSaver {
protected:
    WestonHeadlessSaver() : WestonSaver(Backend::Headless) {}
};

class WestonTwoOutputSaver : public WestonSaver {
protected:
    WestonTwoOutputSaver() : WestonSaver(Backend::X11) {}
};

class WestonSaverOnEither : public WestonSaver, public ::testing::WithParamInterface<Backend> {
protected:
    WestonSaverOnEither() : WestonSaver(GetParam()) {}
};

bool SameRect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST_F(WestonHeadlessSaver, CoversTheOutputFullscreenWithExactlyTheHeadlessFrame) {
    WriteSpeed(30);
    auto saver = StartSaver();
    const std::vector<Rect> windows = WindowsTitled(kTitle);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(SameRect(windows[0], kFirstOutput));
    EXPECT_EQ(FullscreenBackdrops(kTitle), 1) << "weston does not show it as a fullscreen window";
    Image shot;
    ExpectHeadlessFrame(*saver, 30, &shot);
    SaveScreenshot("weston-headless-saver.png", shot);
    EXPECT_TRUE(saver->Running());
}

// The saver on the first output, exactly the headless frame; the second
// output covered by a black window of its own.
TEST_F(WestonTwoOutputSaver, CoversEveryOutputTheOthersBlack) {
    WriteSpeed(30);
    auto saver = StartSaver();
    const std::vector<Rect> windows = WindowsTitled(kTitle);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [](const Rect& r) { return SameRect(r, kFirstOutput); }));
    EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [](const Rect& r) { return SameRect(r, kSecondOutput); }));
    EXPECT_EQ(FullscreenBackdrops(kTitle), 2) << "weston does not show both as fullscreen windows";
    Image shot;
    ExpectHeadlessFrame(*saver, 30, &shot);
    SaveScreenshot("weston-two-outputs.png", shot);
    EXPECT_EQ(e2e::CountNonBlack(Crop(shot, kSecondOutput)), 0) << "the second output is not black";
    EXPECT_TRUE(saver->Running());
}

// Nothing but input ends it: not weston activating the window after the
// first configure (with a seat), nor never activating it (without one).
TEST_P(WestonSaverOnEither, KeepsRunningWithoutInput) {
    WriteSpeed(30);
    auto saver = StartSaver();
    ASSERT_TRUE(WaitForLines());
    const Image before = Crop(Screenshot(), kFirstOutput);
    std::this_thread::sleep_for(milliseconds(2000));
    ASSERT_TRUE(saver->Running()) << saver->Stderr();
    EXPECT_NE(Crop(Screenshot(), kFirstOutput), before) << "the saver stopped drawing";
    EXPECT_EQ(saver->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Weston, WestonSaverOnEither, ::testing::Values(Backend::Headless, Backend::X11),
                         [](const ::testing::TestParamInfo<Backend>& info) { return BackendName(info.param); });

TEST_F(WestonHeadlessSaver, SigtermEndsIt) {
    WriteSpeed(30);
    auto saver = StartSaver();
    ASSERT_TRUE(WaitForLines());
    saver->Signal(SIGTERM);
    ExpectEndedByUser(*saver);
}

TEST_F(WestonHeadlessSaver, ASecondSaverEndsAtOnce) {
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
TEST_F(WestonHeadlessSaver, EndsWithOneLineAndStatusOneWhenTheCompositorDies) {
    WriteSpeed(30);
    auto saver = StartSaver();
    ASSERT_TRUE(saver->Running());
    KillCompositor();
    e2e::ExpectEndsAsItsCompositorDied(*saver);
}

// What a user does on weston's seat, each in one xdotool run. The pointer
// is put in the middle of the first output before the saver shows: where it
// is first seen is where movement counts from.
struct Ending {
    const char* name;
    std::vector<std::string> xdotool;
};

const Ending kEndings[] = {
    {"Key", {"key", "a"}},
    {"PointerMotion", {"mousemove", "530", "430"}},
    {"Button", {"click", "1"}},
};

class WestonSaverEnds : public WestonTwoOutputSaver, public ::testing::WithParamInterface<Ending> {};

TEST_P(WestonSaverEnds, Ends) {
    WriteSpeed(30);
    Xdotool({"mousemove", "500", "400"});
    auto saver = StartSaver();
    ASSERT_TRUE(WaitForLines());
    Xdotool(GetParam().xdotool);
    ExpectEndedByUser(*saver);
}

INSTANTIATE_TEST_SUITE_P(Weston, WestonSaverEnds, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

TEST_F(WestonTwoOutputSaver, PointerJitterWithinTheSlackDoesNotEndIt) {
    WriteSpeed(30);
    Xdotool({"mousemove", "500", "400"});
    auto saver = StartSaver();
    ASSERT_TRUE(WaitForLines());
    Xdotool({"mousemove", "502", "402"});
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_TRUE(saver->Running());
}

// Without a layer shell the saver is a window like any other: weston gives
// the keyboard to a window that opens meanwhile, and losing it ends the
// saver, as losing the activation does on Windows.
TEST_F(WestonTwoOutputSaver, AnotherWindowOpeningTakesTheKeyboardAndEndsIt) {
    WriteSpeed(30);
    auto saver = StartSaver();
    ASSERT_TRUE(WaitForLines());
    Process other;
    std::string error;
    ASSERT_TRUE(other.Start({"weston-simple-shm"}, ProgramEnvironment({}), LogPrefix("simple-shm"), &error)) << error;
    ExpectEndedByUser(*saver);
}

}  // namespace
}  // namespace westontest
