// The preview (/p <id>, /l <id>): the saver inside a window someone else
// owns, as a settings program shows it.
#include <algorithm>
#include <ctime>
#include <ostream>
#include <thread>

#include "x11_test.h"

namespace x11test {
namespace {

constexpr int kPreviewWidth = 152;
constexpr int kPreviewHeight = 112;
// The host window's own background: wherever it still shows, the saver's
// child does not cover the window.
constexpr uint32_t kHostBackground = 0x404040;

class Preview : public X11Test, public ::testing::WithParamInterface<const char*> {
protected:
    // The saver's window inside `host`, once it is shown.
    Window WaitForChild(Window host, milliseconds timeout) {
        Window found = 0;
        WaitUntil(
            [&] {
                auto children = MappedChildren(display(), host);
                if (children.empty()) return false;
                found = children.back();
                return true;
            },
            timeout);
        return found;
    }
};

TEST_P(Preview, DrawsInsideTheWindowIgnoresInputAndEndsWithTheWindow) {
    WriteSpeed(30);
    const Window host = MakeWindow(display(), 300, 200, kPreviewWidth, kPreviewHeight, false, kHostBackground);
    const int64_t before = std::time(nullptr);
    auto saver = Launch({GetParam(), std::to_string(host)});
    const Window child = WaitForChild(host, milliseconds(5000));
    const auto shownAt = Clock::now();
    const int64_t after = std::time(nullptr);
    ASSERT_NE(child, 0u) << "no window appeared inside the host; stderr:\n" << saver->Stderr();
    auto geometry = GeometryOf(display(), child);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->x, 0);
    EXPECT_EQ(geometry->y, 0);
    EXPECT_EQ(geometry->width, kPreviewWidth);
    EXPECT_EQ(geometry->height, kPreviewHeight);

    ASSERT_TRUE(WaitForLines(host, milliseconds(3000))) << "no lines inside the host window";
    std::this_thread::sleep_until(shownAt + milliseconds(500));
    auto match = CaptureAndMatch(*saver, host, 30, before, after, shownAt,
                                 std::string("preview-") + (GetParam()[1] == 'p' ? "p" : "l") + ".png");
    EXPECT_TRUE(match) << "the preview is not any headless " << kPreviewWidth << "x" << kPreviewHeight << " frame";
    Image picture = Capture(display(), host);
    EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), kHostBackground), 0)
        << "the host window shows through";
    EXPECT_TRUE(SaverWindows().empty()) << "the preview put up a full-screen window";

    // A preview belongs to the program that shows it: input is not the
    // saver's business.
    RunTool({XdotoolPath(), "mousemove", "350", "250"});
    RunTool({XdotoolPath(), "mousemove", "420", "290"});
    RunTool({XdotoolPath(), "click", "1"});
    RunTool({XdotoolPath(), "key", "a"});
    std::this_thread::sleep_for(milliseconds(400));
    ASSERT_TRUE(saver->Running()) << "input ended the preview";

    XDestroyWindow(display(), host);
    XSync(display(), False);
    auto status = saver->WaitForExit(milliseconds(2000));
    ASSERT_TRUE(status) << "still running after its window was destroyed";
    EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
    // Drawing on the window it lived in after it was gone is a request
    // the program must expect to fail, not an error to report.
    EXPECT_EQ(saver->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, Preview, ::testing::Values("/p", "/l"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[1] == 'p' ? "p" : "l");
                         });

// Ids that name no window: the program ends at once, quietly.
struct NotAWindow {
    const char* name;
    std::vector<std::string> args;  // "<destroyed>" stands for a window that was just destroyed
};
void PrintTo(const NotAWindow& value, std::ostream* out) { *out << value.name; }


class PreviewOfNoWindow : public X11Test, public ::testing::WithParamInterface<NotAWindow> {};

TEST_P(PreviewOfNoWindow, EndsAtOnceWithStatusZeroAndNoOutput) {
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
        if (arg != "<destroyed>") continue;
        Window gone = MakeWindow(display(), 0, 0, 40, 30);
        XDestroyWindow(display(), gone);
        XSync(display(), False);
        arg = std::to_string(gone);
    }
    const auto windowsBefore = Children(display(), root());
    auto saver = Launch(args);
    auto status = saver->WaitForExit(milliseconds(1000));
    ASSERT_TRUE(status) << "still running 1 s later";
    EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
    EXPECT_EQ(saver->Stderr(), "");
    EXPECT_EQ(saver->Stdout(), "");
    EXPECT_EQ(Children(display(), root()), windowsBefore) << "it left a window behind";
}

INSTANTIATE_TEST_SUITE_P(
    Ids, PreviewOfNoWindow,
    ::testing::Values(NotAWindow{"p_bogus", {"/p", "123456789"}}, NotAWindow{"l_bogus", {"/l", "123456789"}},
                      NotAWindow{"p_destroyed_window", {"/p", "<destroyed>"}},
                      NotAWindow{"p_without_id", {"/p"}}, NotAWindow{"p_too_large", {"/p", "99999999999999999999"}}),
    [](const ::testing::TestParamInfo<NotAWindow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace x11test
