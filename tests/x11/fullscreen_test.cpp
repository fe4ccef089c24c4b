// The full-screen saver (/s) on a real X server: what it covers, what it
// holds, what it draws, and what ends it.
#include "x11_test.h"

#include <X11/extensions/Xfixes.h>

#include <cctype>
#include <ctime>
#include <ostream>
#include <thread>

namespace x11test {
namespace {

// True when some other client holds the keyboard and the pointer. Our own
// probe grab is let go at once, so the saver's retries still get through.
bool InputHeldByAnother(Display* display) {
    const Window root = DefaultRootWindow(display);
    int keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
    int pointer = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                               CurrentTime);
    if (pointer == GrabSuccess) XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    return keyboard == AlreadyGrabbed && pointer == AlreadyGrabbed;
}

// The pointer's picture on screen has no visible pixel.
bool CursorInvisible(Display* display) {
    XFixesCursorImage* cursor = XFixesGetCursorImage(display);
    if (!cursor) return false;
    bool invisible = true;
    for (int i = 0; i < cursor->width * cursor->height; ++i) {
        if ((cursor->pixels[i] >> 24) & 0xFF) invisible = false;
    }
    XFree(cursor);
    return invisible;
}

class FullScreenSaver : public X11Test {
protected:
    // Starts `kestrane /s` (or the given spelling) and waits until its
    // window is up and holds the input, so what a test sends next reaches it.
    std::unique_ptr<Process> StartSaver(const std::string& argument = "/s") {
        auto saver = Launch({argument});
        window_ = WaitForSaverWindow(milliseconds(5000));
        shownAt_ = Clock::now();
        if (!window_) {
            ADD_FAILURE() << "no full-screen window appeared for 'kestrane " << argument << "'; it "
                          << (saver->Running() ? "is still running" : "ended") << "; stderr:\n" << saver->Stderr();
            return saver;
        }
        EXPECT_TRUE(WaitUntil([&] { return InputHeldByAnother(display()); }, milliseconds(2000), milliseconds(20)))
            << "the saver did not grab the keyboard and the pointer";
        return saver;
    }

    void PointerTo(int x, int y) { RunTool({XdotoolPath(), "mousemove", std::to_string(x), std::to_string(y)}); }

    Window window_ = 0;
    Clock::time_point shownAt_;
};

TEST_F(FullScreenSaver, CoversTheScreenOnTopHoldsTheInputAndHidesTheCursor) {
    WriteSpeed(30);
    auto saver = StartSaver();
    ASSERT_NE(window_, 0u);
    auto geometry = GeometryOf(display(), window_);
    ASSERT_TRUE(geometry);
    EXPECT_TRUE(geometry->overrideRedirect);
    EXPECT_EQ(geometry->width, kScreenWidth);
    EXPECT_EQ(geometry->height, kScreenHeight);
    EXPECT_EQ(MappedChildren(display(), root()).back(), window_) << "the saver's window is not on top";
    EXPECT_EQ(SaverWindows().size(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return CursorInvisible(display()); }, milliseconds(1000)))
        << "the pointer is still visible over the saver";
    EXPECT_TRUE(saver->Running());
}

TEST_F(FullScreenSaver, ShowsExactlyWhatTheHeadlessRendererDraws) {
    WriteSpeed(30);
    const int64_t before = std::time(nullptr);
    auto saver = StartSaver();
    ASSERT_NE(window_, 0u);
    const int64_t after = std::time(nullptr);
    // Half a second in, the first figure is complete and a good many
    // segments have gone through the whole path to the screen.
    std::this_thread::sleep_until(shownAt_ + milliseconds(500));
    auto match = CaptureAndMatch(*saver, root(), 30, before, after, shownAt_, "fullscreen.png");
    ASSERT_TRUE(match) << "the screen is not any headless frame of seeds " << before - 1 << " to " << after + 1;
    // At the stored speed 30 the picture is far along; at the default 26 it
    // would still show the third segment (110 ms at speed 30).
    EXPECT_GE(match->ms, 300u) << "the saver did not draw at the stored speed";
    EXPECT_TRUE(saver->Running());
}

// What ends the saver, and how it is sent.
struct EndingInput {
    const char* name;
    void (*send)(FullScreenSaver& test);
};
void PrintTo(const EndingInput& value, std::ostream* out) { *out << value.name; }


class FullScreenSaverEnds : public FullScreenSaver, public ::testing::WithParamInterface<EndingInput> {
public:
    using FullScreenSaver::PointerTo;
    using X11Test::RunTool;
    using X11Test::display;
};

TEST_P(FullScreenSaverEnds, WithinASecondWithStatusZero) {
    WriteSpeed(30);
    PointerTo(500, 400);
    auto saver = StartSaver();
    ASSERT_NE(window_, 0u);
    std::this_thread::sleep_for(milliseconds(150));
    ASSERT_TRUE(saver->Running());
    const auto sent = Clock::now();
    GetParam().send(*this);
    auto status = saver->WaitForExit(milliseconds(1000));
    ASSERT_TRUE(status) << "still running 1 s after the " << GetParam().name;
    EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status) << "\n" << saver->Stderr();
    std::printf("ended %lld ms after the %s\n", static_cast<long long>(MsSince(sent)), GetParam().name);
    EXPECT_TRUE(WaitUntil([&] { return SaverWindows().empty(); }, milliseconds(1000)));
}

INSTANTIATE_TEST_SUITE_P(
    Input, FullScreenSaverEnds,
    ::testing::Values(
        EndingInput{"key press", [](FullScreenSaver& t) {
                        static_cast<FullScreenSaverEnds&>(t).RunTool({XdotoolPath(), "key", "a"});
                    }},
        EndingInput{"button press", [](FullScreenSaver& t) {
                        static_cast<FullScreenSaverEnds&>(t).RunTool({XdotoolPath(), "click", "1"});
                    }},
        EndingInput{"move of 4 pixels right", [](FullScreenSaver& t) {
                        static_cast<FullScreenSaverEnds&>(t).PointerTo(504, 400);
                    }},
        EndingInput{"move of 4 pixels up", [](FullScreenSaver& t) {
                        static_cast<FullScreenSaverEnds&>(t).PointerTo(500, 396);
                    }},
        EndingInput{"loss of focus", [](FullScreenSaver& t) {
                        Display* d = static_cast<FullScreenSaverEnds&>(t).display();
                        Window other = MakeWindow(d, 10, 10, 50, 50, true);
                        XSetInputFocus(d, other, RevertToParent, CurrentTime);
                        XSync(d, False);
                    }}),
    [](const ::testing::TestParamInfo<EndingInput>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST_F(FullScreenSaver, SmallPointerMovesDoNotEndItALargerOneDoes) {
    WriteSpeed(30);
    PointerTo(500, 400);
    auto saver = StartSaver();
    ASSERT_NE(window_, 0u);
    // Jitter around where the pointer was first seen, never more than 3
    // pixels away on either axis.
    for (auto [x, y] : {std::pair{501, 400}, {500, 401}, {503, 403}, {497, 397}, {500, 400}}) {
        PointerTo(x, y);
        std::this_thread::sleep_for(milliseconds(60));
    }
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(saver->Running()) << "a move of at most 3 pixels ended the saver: "
                                  << DescribeStatus(*saver->WaitForExit(milliseconds(0)));
    // The moves did reach it: one more pixel is enough.
    PointerTo(496, 400);
    auto status = saver->WaitForExit(milliseconds(1000));
    ASSERT_TRUE(status) << "a move of 4 pixels did not end the saver";
    EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
}

TEST_F(FullScreenSaver, StartsFromEverySpellingOfTheSwitch) {
    WriteSpeed(30);
    for (const char* spelling : {"/s", "-s", "s", "/S", "-S", "S"}) {
        SCOPED_TRACE(spelling);
        auto saver = StartSaver(spelling);
        ASSERT_NE(window_, 0u);
        RunTool({XdotoolPath(), "key", "Escape"});
        auto status = saver->WaitForExit(milliseconds(1000));
        ASSERT_TRUE(status) << "a key did not end it";
        EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
        ASSERT_TRUE(WaitUntil([&] { return SaverWindows().empty(); }, milliseconds(1000)));
    }
}

TEST_F(FullScreenSaver, ASecondSaverRaisesTheRunningOneAndEnds) {
    WriteSpeed(30);
    auto first = StartSaver();
    ASSERT_NE(window_, 0u);
    const Window firstWindow = window_;
    // Something of ours on top of the saver, which the second run must put
    // back underneath.
    Window above = MakeWindow(display(), 100, 100, 200, 150, true, 0x336699);
    ASSERT_EQ(MappedChildren(display(), root()).back(), above);

    auto second = Launch({"/s"});
    auto status = second->WaitForExit(milliseconds(2000));
    ASSERT_TRUE(status) << "the second saver did not end";
    EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status) << "\n" << second->Stderr();
    EXPECT_EQ(second->Stderr(), "");

    EXPECT_TRUE(WaitUntil([&] { return MappedChildren(display(), root()).back() == firstWindow; }, milliseconds(1000)))
        << "the running saver was not raised";
    EXPECT_EQ(SaverWindows(), std::vector<Window>{firstWindow});
    EXPECT_TRUE(first->Running());
    EXPECT_TRUE(InputHeldByAnother(display()));
}

}  // namespace
}  // namespace x11test
