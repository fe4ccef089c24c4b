// The settings dialog (/c) natively on a real weston: an ordinary toplevel
// at its fixed size, drawing its own caption and frame exactly as the
// headless display does; on the X11 backend, what the mouse and the keyboard
// do with it.
#include <csignal>
#include <thread>

#include "support/e2e/headless_dialog.h"
#include "weston_test.h"

namespace westontest {
namespace {

constexpr char kTitle[] = "Kestrane Screen Saver";

class WestonDialog : public WestonTest {
protected:
    explicit WestonDialog(Backend backend) : WestonTest(backend) {}

    // Where weston placed the dialog (it picks a place at random on the
    // output), once it shows the same picture twice in a row, its blue
    // caption among it. The desktop's last picture is `shot`.
    Rect OpenDialog(Process& program, Image* shot) {
        EXPECT_TRUE(WaitForWindows(kTitle, 1, milliseconds(5000))) << "no dialog; stderr:\n" << program.Stderr();
        Rect last{};
        Image lastPicture;
        for (int i = 0; i < 40; ++i) {
            const std::vector<Rect> windows = WindowsTitled(kTitle);
            if (windows.size() != 1) break;
            const Rect r = windows[0];
            *shot = Screenshot();
            Image picture = Crop(*shot, r);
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
};

class WestonHeadlessDialog : public WestonDialog {
protected:
    WestonHeadlessDialog() : WestonDialog(Backend::Headless) {}
};

class WestonDialogInput : public WestonDialog {
protected:
    WestonDialogInput() : WestonDialog(Backend::X11) {}
};

TEST_F(WestonHeadlessDialog, IsAFixedSizeToplevelAsTheHeadlessDisplayDrawsIt) {
    WriteSpeed(26);
    auto program = Launch({"/c"});
    Image shot;
    const Rect r = OpenDialog(*program, &shot);
    SaveScreenshot("weston-dialog.png", shot);
    const e2e::DialogPicture expected = e2e::HeadlessSettingsDialog(kFirstOutput.width, kFirstOutput.height, 26);
    EXPECT_EQ(r.width, expected.width);
    EXPECT_EQ(r.height, expected.height);
    EXPECT_EQ(FullscreenBackdrops(kTitle), 0) << "the dialog is shown fullscreen";
    const Image headless{expected.width, expected.height, expected.pixels};
    EXPECT_TRUE(Crop(shot, r) == headless) << "the dialog on weston differs from the headless one";
    // The session ending it closes it as the close box does.
    const std::string before = SettingsText();
    program->Signal(SIGTERM);
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "SIGTERM did not close the dialog";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    EXPECT_EQ(SettingsText(), before);
}

TEST_F(WestonDialogInput, ThreeClicksOnTheRightArrowAndEnterStore29) {
    WriteSpeed(26);
    auto program = Launch({"/c"});
    Image shot;
    const Rect r = OpenDialog(*program, &shot);
    const e2e::DialogPicture layout = e2e::HeadlessSettingsDialog(kFirstOutput.width, kFirstOutput.height, 26);
    Xdotool({"mousemove", std::to_string(r.x + layout.rightArrowX), std::to_string(r.y + layout.rightArrowY), "click",
             "1", "sleep", "0.1", "click", "1", "sleep", "0.1", "click", "1", "sleep", "0.1", "key", "Return"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "Enter did not close the dialog";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    EXPECT_EQ(SettingsText(), "Speed=29\n");
}

TEST_F(WestonDialogInput, EscapeLeavesTheFileAsItWas) {
    WriteSpeed(12);
    const std::string before = SettingsText();
    auto program = Launch({"/c"});
    Image shot;
    const Rect r = OpenDialog(*program, &shot);
    const e2e::DialogPicture layout = e2e::HeadlessSettingsDialog(kFirstOutput.width, kFirstOutput.height, 12);
    Xdotool({"mousemove", std::to_string(r.x + layout.rightArrowX), std::to_string(r.y + layout.rightArrowY), "click",
             "1", "sleep", "0.1", "key", "Escape"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "Escape did not close the dialog";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    EXPECT_EQ(SettingsText(), before);
}

}  // namespace
}  // namespace westontest
