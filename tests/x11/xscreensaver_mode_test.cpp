// The program as an XScreenSaver hack: -root (or the window that
// $XSCREENSAVER_WINDOW names) and -window-id, with -speed for one run.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <thread>

#include "x11_test.h"

namespace x11test {
namespace {

std::string Hex(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
    return text;
}

class HackMode : public X11Test {
protected:
    // Ends a hack as XScreenSaver does, and expects a clean end: by the
    // signal, which XScreenSaver counts as a normal end of a hack it stopped.
    void EndWithSigterm(Process& hack) {
        hack.Signal(SIGTERM);
        auto status = hack.WaitForExit(milliseconds(1000));
        ASSERT_TRUE(status) << "SIGTERM did not end the hack";
        EXPECT_TRUE(EndedBySignal(*status, SIGTERM)) << DescribeStatus(*status);
        EXPECT_EQ(hack.Stderr(), "");
    }

    // Input on the screen while the hack runs; XScreenSaver's to act on.
    void SendInput() {
        RunTool({XdotoolPath(), "mousemove", "10", "10"});
        RunTool({XdotoolPath(), "mousemove", "700", "500"});
        RunTool({XdotoolPath(), "click", "1"});
        RunTool({XdotoolPath(), "key", "a"});
    }
};

TEST_F(HackMode, RootDrawsOnTheWholeScreenAndLeavesInputAlone) {
    WriteSpeed(30);
    const std::vector<Window> rootChildren = Children(display(), root());
    const int64_t before = std::time(nullptr);
    const auto started = Clock::now();
    auto hack = Launch({"-root"});
    ASSERT_TRUE(WaitForLines(root(), milliseconds(5000))) << "nothing drawn on the screen; stderr:\n"
                                                          << hack->Stderr();
    const int64_t after = std::time(nullptr);
    std::this_thread::sleep_until(started + milliseconds(600));
    auto match = CaptureAndMatch(*hack, root(), 30, before, after, started, "root.png");
    EXPECT_TRUE(match) << "the screen is not any headless 1024x768 frame";
    EXPECT_EQ(Children(display(), root()), rootChildren) << "a hack draws on the root window and makes none of its own";

    SendInput();
    std::this_thread::sleep_for(milliseconds(400));
    ASSERT_TRUE(hack->Running()) << "input ended the hack";
    EndWithSigterm(*hack);
}

// How the window is named: $XSCREENSAVER_WINDOW with -root, or -window-id,
// in decimal or in hex.
struct WindowNaming {
    const char* name;
    bool environment;
    bool hex;
};
void PrintTo(const WindowNaming& value, std::ostream* out) { *out << value.name; }


class HackInWindow : public HackMode, public ::testing::WithParamInterface<WindowNaming> {};

TEST_P(HackInWindow, DrawsOnlyInsideThatWindow) {
    WriteSpeed(30);
    const int x = 50, y = 60, width = 320, height = 240;
    const Window target = MakeWindow(display(), x, y, width, height);
    const std::vector<Window> topLevel = Children(display(), root());
    const std::string id = GetParam().hex ? Hex(target) : std::to_string(target);
    auto hack = GetParam().environment ? Launch({"-root"}, {"XSCREENSAVER_WINDOW=" + id})
                                       : Launch({"-window-id", id});
    ASSERT_TRUE(WaitForLines(target, milliseconds(5000))) << "nothing drawn in the window; stderr:\n"
                                                          << hack->Stderr();
    SendInput();
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(hack->Running()) << "input ended the hack";
    EXPECT_TRUE(Children(display(), target).empty()) << "the hack made a window inside the one it was given";
    EXPECT_EQ(Children(display(), root()), topLevel) << "the hack made a window of its own";

    ASSERT_TRUE(hack->Stop());
    Image screen = Capture(display(), root());
    hack->Continue();
    int outside = 0;
    for (int py = 0; py < screen.height; ++py) {
        for (int px = 0; px < screen.width; ++px) {
            const bool inside = px >= x && px < x + width && py >= y && py < y + height;
            if (!inside && screen.At(px, py) != 0) ++outside;
        }
    }
    EXPECT_EQ(outside, 0) << "pixels drawn outside the window";
    EndWithSigterm(*hack);
}

INSTANTIATE_TEST_SUITE_P(Naming, HackInWindow,
                         ::testing::Values(WindowNaming{"environment_decimal", true, false},
                                           WindowNaming{"environment_hex", true, true},
                                           WindowNaming{"window_id_decimal", false, false},
                                           WindowNaming{"window_id_hex", false, true}),
                         [](const ::testing::TestParamInfo<WindowNaming>& info) {
                             return std::string(info.param.name);
                         });

// -speed counts for the run over the stored setting. At the stored speed
// (10: a segment a second) the picture would still be the first segment;
// at 30 the first figure is long complete.
TEST_F(HackMode, SpeedOptionOverridesTheStoredSpeed) {
    WriteSpeed(10);
    const Window target = MakeWindow(display(), 0, 0, 320, 240);
    const int64_t before = std::time(nullptr);
    const auto started = Clock::now();
    auto hack = Launch({"-window-id", Hex(target), "-speed", "30"});
    ASSERT_TRUE(WaitForLines(target, milliseconds(5000))) << hack->Stderr();
    const int64_t after = std::time(nullptr);
    std::this_thread::sleep_until(started + milliseconds(700));
    auto match = CaptureAndMatch(*hack, target, 30, before, after, started, "window-id-speed-30.png");
    ASSERT_TRUE(match) << "the window is not any headless frame at speed 30";
    EXPECT_GE(match->ms, 300u) << "the hack drew at the stored speed, not at -speed 30";
    EndWithSigterm(*hack);
}

}  // namespace
}  // namespace x11test
