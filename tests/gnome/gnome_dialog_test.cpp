// The settings dialog (/c) natively on GNOME: a fixed-size toplevel titled
// as the program names it, with our own caption and frame (the shell adds
// no decoration of its own), exactly as the headless display draws it; the
// keyboard and the mouse work in it, OK keeps the speed and Escape keeps
// the file as it was; the About box opens over it and closes.
#include <fstream>
#include <thread>

#include "gnome_test.h"
#include "support/e2e/headless_dialog.h"

namespace gnometest {
namespace {

constexpr char kTitle[] = "Kestrane Screen Saver";
constexpr char kAboutTitle[] = "Kestrane";

class GnomeDialog : public GnomeTest {
protected:
    // The dialog as the shell has it, once it shows the same picture twice
    // in a row, its blue caption among it.
    ShellWindow OpenDialog(Process& program) {
        EXPECT_TRUE(WaitForWindows(kTitle, 1, milliseconds(5000))) << "no dialog; stderr:\n" << program.Stderr();
        ShellWindow last;
        Image lastPicture;
        for (int i = 0; i < 40; ++i) {
            const std::vector<ShellWindow> windows = WindowsTitled(kTitle);
            if (windows.size() != 1) break;
            const ShellWindow w = windows[0];
            Image picture = Screenshot(w.frame);
            if (w.frame.x == last.frame.x && w.frame.y == last.frame.y && picture == lastPicture &&
                e2e::CountColoured(picture) > 0) {
                return w;
            }
            last = w;
            lastPicture = std::move(picture);
            std::this_thread::sleep_for(milliseconds(100));
        }
        ADD_FAILURE() << "the dialog did not settle";
        return last;
    }
    void ExpectExitedNormally(Process& program) {
        auto status = program.WaitForExit(milliseconds(3000));
        ASSERT_TRUE(status) << "the dialog did not close";
        EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status) << "\n" << program.Stderr();
    }
};

TEST_F(GnomeDialog, IsAFixedSizeToplevelThatLooksAsTheHeadlessDisplayDrawsIt) {
    WriteSpeed(26);
    auto program = Launch({"/c"});
    const ShellWindow w = OpenDialog(*program);
    const e2e::DialogPicture expected = e2e::HeadlessSettingsDialog(kWidth, kHeight, 26);
    EXPECT_FALSE(w.fullscreen);
    EXPECT_FALSE(w.resizable) << "the shell lets the dialog be resized";
    EXPECT_TRUE(w.focused);
    EXPECT_EQ(w.frame.width, expected.width);
    EXPECT_EQ(w.frame.height, expected.height);
    const Image picture = Screenshot(w.frame);
    SaveScreenshot("gnome-dialog.png", picture);
    EXPECT_TRUE(picture == Image({expected.width, expected.height, expected.pixels}))
        << "the dialog on GNOME differs from the headless one";
    SaveScreenshot("gnome-dialog-desktop.png", ScreenshotOfPrimary());
    PressKey(kKeyEscape);
    ExpectExitedNormally(*program);
}

// OK, by the keyboard (Enter, the default button) or by the mouse.
class GnomeDialogOk : public GnomeDialog, public ::testing::WithParamInterface<bool> {};

TEST_P(GnomeDialogOk, ThreeClicksOnTheRightArrowAndOkStore29) {
    const bool clickOk = GetParam();
    WriteSpeed(26);
    auto program = Launch({});
    const ShellWindow w = OpenDialog(*program);
    const e2e::DialogPicture layout = e2e::HeadlessSettingsDialog(kWidth, kHeight, 26);
    for (int i = 0; i < 3; ++i) {
        ClickAt(w.frame.x + layout.rightArrowX, w.frame.y + layout.rightArrowY);
        std::this_thread::sleep_for(milliseconds(100));
    }
    if (clickOk) {
        ClickAt(w.frame.x + layout.okX, w.frame.y + layout.okY);
    } else {
        PressKey(kKeyReturn);
    }
    ExpectExitedNormally(*program);
    EXPECT_EQ(SettingsText(), "Speed=29\n");
}

INSTANTIATE_TEST_SUITE_P(Gnome, GnomeDialogOk, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ClickOnOk" : "Enter");
                         });

// Byte for byte: a file the program would never write itself (no line end)
// shows that it was not written again.
TEST_F(GnomeDialog, EscapeLeavesTheFileAsItWas) {
    WriteSpeed(12);
    {
        std::ofstream out(ConfigHome() + "/kestrane/control.ini", std::ios::binary | std::ios::trunc);
        out << "Speed=12";
    }
    auto program = Launch({"/c"});
    const ShellWindow w = OpenDialog(*program);
    const e2e::DialogPicture layout = e2e::HeadlessSettingsDialog(kWidth, kHeight, 12);
    ClickAt(w.frame.x + layout.rightArrowX, w.frame.y + layout.rightArrowY);
    std::this_thread::sleep_for(milliseconds(100));
    PressKey(kKeyEscape);
    ExpectExitedNormally(*program);
    EXPECT_EQ(SettingsText(), "Speed=12");
}

// The About button opens the About box over the dialog, with the focus;
// Enter closes it and the dialog stays, still answering the keyboard.
TEST_F(GnomeDialog, TheAboutBoxOpensAndCloses) {
    WriteSpeed(26);
    auto program = Launch({"/c"});
    const ShellWindow w = OpenDialog(*program);
    const e2e::DialogPicture layout = e2e::HeadlessSettingsDialog(kWidth, kHeight, 26);
    ClickAt(w.frame.x + layout.aboutX, w.frame.y + layout.aboutY);
    ASSERT_TRUE(WaitForWindows(kAboutTitle, 1, milliseconds(3000))) << "no About box";
    const std::vector<ShellWindow> about = WindowsTitled(kAboutTitle);
    ASSERT_EQ(about.size(), 1u);
    EXPECT_FALSE(about[0].resizable);
    EXPECT_TRUE(e2e::WaitUntil([&] { return WindowsTitled(kAboutTitle).at(0).focused; }, milliseconds(2000),
                               milliseconds(50)))
        << "the About box did not get the focus";
    std::this_thread::sleep_for(milliseconds(300));  // its first picture
    SaveScreenshot("gnome-about.png", ScreenshotOfPrimary());
    PressKey(kKeyReturn);
    EXPECT_TRUE(WaitForWindows(kAboutTitle, 0, milliseconds(3000))) << "the About box stays";
    EXPECT_TRUE(program->Running()) << "Enter reached the dialog too";
    EXPECT_EQ(WindowsTitled(kTitle).size(), 1u);
    PressKey(kKeyEscape);
    ExpectExitedNormally(*program);
    EXPECT_EQ(SettingsText(), "Speed=26\n");
}

// The shell's own close (the window's menu, Alt+F4, the overview's close
// button) is the close box: the dialog goes and keeps nothing.
TEST_F(GnomeDialog, ClosedByTheShellLikeTheCloseBox) {
    WriteSpeed(26);
    const std::string before = SettingsText();
    auto program = Launch({});
    OpenDialog(*program);
    Eval("global.display.list_all_windows().find(w => w.title == '" + std::string(kTitle) +
         "').delete(global.get_current_time()); ''");
    ExpectExitedNormally(*program);
    EXPECT_EQ(SettingsText(), before);
}

}  // namespace
}  // namespace gnometest
