// Monitors plugged in and unplugged while the saver runs on X11: a new one
// gets a black cover within a second, one that goes takes its cover along,
// and the saver's own monitor changing ends it as someone at the machine
// would. Xvfb sends RandR's screen change when the screen's size changes
// (xrandr --fb), not for a monitor defined alone (--setmonitor), so each
// change here is both, as a real hot-plug is.
#include <csignal>
#include <thread>

#include "x11_test.h"

namespace x11test {
namespace {

struct Rect {
    int x, y, width, height;
};
constexpr Rect kLeft{0, 0, 1024, 768};
constexpr Rect kRight{1024, 0, 800, 600};
constexpr unsigned long kBackdrop = 0x3050A0;  // a colour the saver never draws

class HotPlug : public X11Test {
protected:
    // Room for both monitors; the screen itself starts as the left one.
    int ServerWidth() const override { return kLeft.width + kRight.width; }
    int ServerHeight() const override { return kLeft.height; }

    void SetUp() override {
        X11Test::SetUp();
        if (HasFatalFailure()) return;
        // Xvfb's one output would hold the screen at its full size.
        RunTool({"xrandr", "--output", "screen", "--off", "--fb", "1024x768"});
        RunTool({"xrandr", "--setmonitor", "left", "1024/271x768/203+0+0", "none"});
        XSetWindowBackground(display(), root(), kBackdrop);
        XClearWindow(display(), root());
        XSync(display(), False);
    }

    void PlugInRight() {
        RunTool({"xrandr", "--setmonitor", "right", "800/212x600/159+1024+0", "none"});
        RunTool({"xrandr", "--fb", "1824x768"});
    }
    void UnplugRight() {
        RunTool({"xrandr", "--delmonitor", "right"});
        RunTool({"xrandr", "--fb", "1024x768"});
    }

    static int Count(const Image& image, uint32_t colour) {
        int n = 0;
        for (uint32_t pixel : image.pixels) n += pixel == colour;
        return n;
    }

    std::unique_ptr<Process> StartSaver() {
        auto saver = Launch({"/s"});
        const bool drawn = WaitUntil(
            [&] {
                const Image left = Capture(display(), root(), kLeft.x, kLeft.y, kLeft.width, kLeft.height);
                return !left.pixels.empty() && Count(left, kBackdrop) == 0 && Count(left, 0) < int(left.pixels.size());
            },
            milliseconds(5000), milliseconds(50));
        EXPECT_TRUE(drawn) << "the saver did not show; stderr:\n" << saver->Stderr();
        return saver;
    }

    // Our mapped top-level windows that cover the right monitor's place.
    int WindowsOverRight() {
        int n = 0;
        for (Window w : MappedChildren(display(), root())) {
            const auto g = GeometryOf(display(), w);
            if (g && g->overrideRedirect && g->x == kRight.x && g->y == kRight.y && g->width == kRight.width) ++n;
        }
        return n;
    }
};

TEST_F(HotPlug, AMonitorPluggedInIsCoveredAndOneUnpluggedTakesItsCoverAlong) {
    WriteSpeed(30);
    auto saver = StartSaver();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(WindowsOverRight(), 0);

    PlugInRight();
    const auto plugged = Clock::now();
    const bool covered = WaitUntil(
        [&] {
            const Image right = Capture(display(), root(), kRight.x, kRight.y, kRight.width, kRight.height);
            return !right.pixels.empty() && Count(right, 0) == int(right.pixels.size());
        },
        milliseconds(1000), milliseconds(20));
    EXPECT_TRUE(covered) << "no black cover on the new monitor within a second";
    SaveScreenshot("hotplug-x11-plugged-in.png", Capture(display(), root()));
    EXPECT_EQ(WindowsOverRight(), 1);
    std::printf("covered %lld ms after the screen changed\n",
                (long long)std::chrono::duration_cast<milliseconds>(Clock::now() - plugged).count());

    UnplugRight();
    EXPECT_TRUE(WaitUntil([&] { return WindowsOverRight() == 0; }, milliseconds(1000), milliseconds(20)))
        << "the cover stayed after its monitor went";
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(saver->Running()) << "the saver ended when another monitor came and went; stderr:\n"
                                  << saver->Stderr();
    SaveScreenshot("hotplug-x11-unplugged.png", Capture(display(), root()));

    saver->Signal(SIGTERM);
    auto status = saver->WaitForExit(milliseconds(1000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
    EXPECT_EQ(saver->Stderr(), "");
}

TEST_F(HotPlug, TheSaversOwnMonitorChangingEndsIt) {
    auto saver = StartSaver();
    ASSERT_FALSE(HasFailure());
    RunTool({"xrandr", "--delmonitor", "left"});
    RunTool({"xrandr", "--setmonitor", "left", "800/212x600/159+0+0", "none"});
    RunTool({"xrandr", "--fb", "1024x767"});
    auto status = saver->WaitForExit(milliseconds(1000));
    ASSERT_TRUE(status) << "the saver went on though its monitor changed";
    EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
    EXPECT_EQ(saver->Stderr(), "");
}

}  // namespace
}  // namespace x11test
