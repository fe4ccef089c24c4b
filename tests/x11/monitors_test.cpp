// The full-screen saver on one X screen split into two monitors: the saver
// on the primary monitor, the other one black, and input on either ends it.
#include <csignal>
#include <ostream>
#include <thread>

#include "x11_test.h"

namespace x11test {
namespace {

struct Rect {
    int x, y, width, height;
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// 1824x768: a 1024x768 monitor at the left, an 800x600 one beside it; the
// strip below the second monitor is shown by neither.
constexpr Rect kLeft{0, 0, 1024, 768};
constexpr Rect kRight{1024, 0, 800, 600};
// A colour the saver never draws: wherever it shows, the desktop shows.
constexpr unsigned long kBackdrop = 0x3050A0;

struct Layout {
    const char* name;
    bool rightIsPrimary;  // else no monitor is named primary: the one at the corner is
};
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class TwoMonitors : public X11Test, public ::testing::WithParamInterface<Layout> {
protected:
    int ServerWidth() const override { return kLeft.width + kRight.width; }
    int ServerHeight() const override { return kLeft.height; }

    void SetUp() override {
        X11Test::SetUp();
        if (HasFatalFailure()) return;
        const bool right = GetParam().rightIsPrimary;
        RunTool({"xrandr", "--setmonitor", "left", "1024/271x768/203+0+0", "screen"});
        RunTool({"xrandr", "--setmonitor", right ? "*right" : "right", "800/212x600/159+1024+0", "none"});
        XSetWindowBackground(display(), root(), kBackdrop);
        XClearWindow(display(), root());
        XSync(display(), False);
    }

    const Rect& Primary() const { return GetParam().rightIsPrimary ? kRight : kLeft; }
    const Rect& Other() const { return GetParam().rightIsPrimary ? kLeft : kRight; }

    // Lines of the saver: coloured pixels that are not the backdrop.
    static int CountLines(const Image& image) {
        int lines = 0;
        for (uint32_t pixel : image.pixels) lines += pixel != kBackdrop && pixel != 0;
        return lines;
    }

    // Starts the saver and waits until lines show on the primary monitor:
    // its windows are up then, and hold the keyboard and the pointer.
    std::unique_ptr<Process> StartSaver() {
        auto saver = Launch({"/s"});
        const Rect p = Primary();
        const bool drawn = WaitUntil(
            [&] { return CountLines(Capture(display(), root(), p.x, p.y, p.width, p.height)) > 0; },
            milliseconds(5000), milliseconds(50));
        EXPECT_TRUE(drawn) << "no lines on the primary monitor; stderr:\n" << saver->Stderr();
        return saver;
    }

    void ExpectEndsWithin(Process& saver, milliseconds timeout, const char* what) {
        auto status = saver.WaitForExit(timeout);
        ASSERT_TRUE(status) << what << " did not end the saver";
        EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
        EXPECT_EQ(saver.Stderr(), "");
    }
};

TEST_P(TwoMonitors, CoversBothAndDrawsOnlyOnThePrimary) {
    WriteSpeed(30);
    auto saver = StartSaver();
    ASSERT_FALSE(HasFailure());
    std::this_thread::sleep_for(milliseconds(700));
    ASSERT_TRUE(saver->Stop());
    const Image screen = Capture(display(), root());
    saver->Continue();
    SaveScreenshot(std::string("two-monitors-") + GetParam().name + ".png", screen);
    ASSERT_EQ(screen.width, ServerWidth());
    int uncovered = 0, drawnOnOther = 0, drawnOnPrimary = 0;
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const uint32_t pixel = screen.At(x, y);
            if (!kLeft.Contains(x, y) && !kRight.Contains(x, y)) continue;  // no monitor shows it
            if (pixel == kBackdrop) ++uncovered;
            if (Other().Contains(x, y) && pixel != 0) ++drawnOnOther;
            if (Primary().Contains(x, y) && pixel != 0 && pixel != kBackdrop) ++drawnOnPrimary;
        }
    }
    EXPECT_EQ(uncovered, 0) << "pixels of the desktop still show on a monitor";
    EXPECT_EQ(drawnOnOther, 0) << "the other monitor is not plain black";
    EXPECT_GT(drawnOnPrimary, 0);
    saver->Signal(SIGTERM);
    ExpectEndsWithin(*saver, milliseconds(1000), "SIGTERM");
}

TEST_P(TwoMonitors, AKeyEndsIt) {
    auto saver = StartSaver();
    ASSERT_FALSE(HasFailure());
    RunTool({XdotoolPath(), "key", "a"});
    ExpectEndsWithin(*saver, milliseconds(2000), "a key");
}

TEST_P(TwoMonitors, MovingThePointerOverTheOtherMonitorEndsIt) {
    const Rect o = Other();
    RunTool({XdotoolPath(), "mousemove", std::to_string(o.x + 100), std::to_string(o.y + 100)});
    auto saver = StartSaver();
    ASSERT_FALSE(HasFailure());
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(saver->Running()) << "the saver ended before the pointer moved";
    RunTool({XdotoolPath(), "mousemove", std::to_string(o.x + 160), std::to_string(o.y + 140)});
    ExpectEndsWithin(*saver, milliseconds(2000), "moving the pointer over the other monitor");
}

INSTANTIATE_TEST_SUITE_P(Layouts, TwoMonitors,
                         ::testing::Values(Layout{"left_at_the_corner", false}, Layout{"right_named_primary", true}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace x11test
