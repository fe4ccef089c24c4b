// The settings dialog natively on a real sway: a fixed-size toplevel with
// our own caption and frame, exactly as the headless display draws it (each
// pixel doubled on an output of scale 2), that keeps what the mouse and the
// keyboard do with it.
#include <thread>

#include "support/e2e/headless_dialog.h"
#include "sway_test.h"

namespace waylandtest {
namespace {

constexpr char kTitle[] = "Kestrane Screen Saver";

class SwayDialog : public SwayTest, public ::testing::WithParamInterface<int> {
protected:
    // The dialog's rectangle in the layout, once sway has placed it and it
    // shows the same picture twice in a row, its blue caption among it.
    Rect OpenDialog(Process& program) {
        EXPECT_TRUE(WaitForWindows(kTitle, 1, milliseconds(5000))) << "no dialog; stderr:\n" << program.Stderr();
        Rect last{};
        Image lastPicture;
        for (int i = 0; i < 40; ++i) {
            const std::vector<Rect> windows = WindowsTitled(kTitle);
            if (windows.size() != 1) break;
            const Rect r = windows[0];
            Image picture = ScreenshotOf(r);
            if (r.x == last.x && r.y == last.y && r.width == last.width && picture == lastPicture &&
                e2e::CountColoured(picture) > 0) {
                return r;
            }
            last = r;
            lastPicture = std::move(picture);
            std::this_thread::sleep_for(milliseconds(100));
        }
        ADD_FAILURE() << "the dialog did not settle";
        return last;
    }
    void Click(int x, int y) {
        Swaymsg({"seat", "-", "cursor", "set", std::to_string(x), std::to_string(y)});
        Swaymsg({"seat", "-", "cursor", "press", "button1"});
        Swaymsg({"seat", "-", "cursor", "release", "button1"});
    }
};

TEST_P(SwayDialog, LooksAsTheHeadlessDisplayDrawsIt) {
    const int scale = GetParam();
    if (scale != 1) Swaymsg({"output", "HEADLESS-1", "scale", std::to_string(scale)});
    WriteSpeed(26);
    auto program = Launch({});
    const Rect r = OpenDialog(*program);
    const e2e::DialogPicture expected = e2e::HeadlessSettingsDialog(kWidth, kHeight, 26);
    EXPECT_EQ(r.width, expected.width);
    EXPECT_EQ(r.height, expected.height);
    const Image picture = ScreenshotOf(r);
    SaveScreenshot("sway-dialog-scale" + std::to_string(scale) + ".png", picture);
    Image headless{expected.width * scale, expected.height * scale, {}};
    for (int y = 0; y < headless.height; ++y) {
        for (int x = 0; x < headless.width; ++x) {
            headless.pixels.push_back(expected.pixels[size_t(y / scale) * size_t(expected.width) + size_t(x / scale)]);
        }
    }
    EXPECT_TRUE(picture == headless) << "the dialog on sway differs from the headless one";
    RunTool({"wtype", "-k", "Escape"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
}

class SwaySettings : public SwayDialog {};

// At scale 2 too: the pointer's logical place maps to the dialog's own pixels.
TEST_P(SwayDialog, ThreeClicksOnTheRightArrowAndEnterStore29) {
    if (GetParam() != 1) Swaymsg({"output", "HEADLESS-1", "scale", std::to_string(GetParam())});
    WriteSpeed(26);
    auto program = Launch({});
    const Rect r = OpenDialog(*program);
    const e2e::DialogPicture layout = e2e::HeadlessSettingsDialog(kWidth, kHeight, 26);
    for (int i = 0; i < 3; ++i) {
        Click(r.x + layout.rightArrowX, r.y + layout.rightArrowY);
        std::this_thread::sleep_for(milliseconds(100));
    }
    RunTool({"wtype", "-k", "Return"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "Enter did not close the dialog";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    EXPECT_EQ(SettingsText(), "Speed=29\n");
}

INSTANTIATE_TEST_SUITE_P(Scale, SwayDialog, ::testing::Values(1, 2));

TEST_F(SwaySettings, EscapeLeavesTheFileAsItWas) {
    WriteSpeed(12);
    const std::string before = SettingsText();
    auto program = Launch({"/c"});
    const Rect r = OpenDialog(*program);
    const e2e::DialogPicture layout = e2e::HeadlessSettingsDialog(kWidth, kHeight, 12);
    Click(r.x + layout.rightArrowX, r.y + layout.rightArrowY);
    RunTool({"wtype", "-k", "Escape"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    EXPECT_EQ(SettingsText(), before);
}

// The compositor's close (a keybinding, a task bar) is the close box.
TEST_F(SwaySettings, ClosedByTheCompositorLikeTheCloseBox) {
    WriteSpeed(26);
    const std::string before = SettingsText();
    auto program = Launch({});
    OpenDialog(*program);
    Swaymsg({"[app_id=kestrane]", "kill"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "the dialog did not close";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    EXPECT_EQ(SettingsText(), before);
}

// F1's message box is a toplevel of its own, the dialog its parent; it
// goes with Enter and the dialog stays.
TEST_F(SwaySettings, HelpShowsTheMessageBoxAndTheDialogStays) {
    WriteSpeed(26);
    auto program = Launch({});
    OpenDialog(*program);
    RunTool({"wtype", "-k", "F1"});
    ASSERT_TRUE(WaitForWindows("Kestrane", 1, milliseconds(3000))) << "no message box";
    std::this_thread::sleep_for(milliseconds(300));  // its first picture
    SaveScreenshot("sway-help-message.png", Screenshot("HEADLESS-1"));
    RunTool({"wtype", "-k", "Return"});
    EXPECT_TRUE(WaitForWindows("Kestrane", 0, milliseconds(3000)));
    EXPECT_TRUE(program->Running());
    EXPECT_EQ(WindowsTitled(kTitle).size(), 1u);
    RunTool({"wtype", "-k", "Escape"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
}

}  // namespace
}  // namespace waylandtest
