// The settings dialog on a real X display: it opens with no argument, looks
// exactly as the headless display draws it, and keeps what the mouse and the
// keyboard do with it.
#include <thread>

#include "x11_test.h"

#include <X11/Xutil.h>

namespace x11test {
namespace {

// Fixture for tests that find the settings dialog among the top-level windows and wait for its
// picture to settle before they compare it or send it input.
class SettingsDialog : public X11Test {
protected:
    // The dialog's window: a mapped child of the root with its title.
    Window WaitForDialog(const char* title, milliseconds timeout) {
        Window found = 0;
        WaitUntil(
            [&] {
                // Only viewable top-level windows are searched, and the title must equal the
                // argument exactly, so a short title never matches a longer one that starts with
                // it.
                for (Window w : MappedChildren(display(), root())) {
                    char* name = nullptr;
                    // XFetchName hands back a copy that the caller frees; a window with no name
                    // yields no string and is skipped.
                    if (XFetchName(display(), w, &name) && name) {
                        const bool match = std::string(name) == title;
                        XFree(name);
                        if (match) {
                            found = w;
                            return true;
                        }
                    }
                }
                return false;
            },
            timeout);
        // Stays 0 when no window with that title appeared before the timeout, which the callers
        // check with ASSERT_NE.
        return found;
    }
    // Waits until the window's picture stops changing, and returns it.
    Image Settled(Window window) {
        // Up to 40 more captures 50 ms apart, about two seconds in all; if the picture never
        // settles, the last capture is returned anyway.
        Image last = Capture(display(), window);
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(milliseconds(50));
            Image now = Capture(display(), window);
            // A capture of a window that is not viewable is empty, so two empty pictures in a row
            // do not count as settled.
            if (now == last && !now.pixels.empty()) return now;
            last = now;
        }
        return last;
    }
};

TEST_F(SettingsDialog, OpensWithNoArgumentAndLooksAsTheHeadlessDisplayDrawsIt) {
    WriteSpeed(26);
    auto program = Launch({});
    const Window dialog = WaitForDialog("Kestrane Screen Saver", milliseconds(5000));
    ASSERT_NE(dialog, 0u) << "no dialog; stderr:\n" << program->Stderr();
    // The expected picture and position are computed for speed 26, so they only hold because the
    // settings file was just written with that speed.
    const DialogPicture expected = HeadlessSettingsDialog(kScreenWidth, kScreenHeight, 26);
    auto geometry = GeometryOf(display(), dialog);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->x, expected.x);
    EXPECT_EQ(geometry->y, expected.y);
    EXPECT_EQ(geometry->width, expected.width);
    EXPECT_EQ(geometry->height, expected.height);
    // Comparing before the dialog has finished drawing would fail on a half-painted frame.
    Image picture = Settled(dialog);
    SaveScreenshot("settings-dialog.png", picture);
    Image headless{expected.width, expected.height, expected.pixels};
    SaveScreenshot("settings-dialog-headless.png", headless);
    EXPECT_TRUE(picture == headless) << "the dialog on X differs from the headless one";
    // Escape is expected to close the dialog and end the program with status 0.
    RunTool({XdotoolPath(), "key", "Escape"});
    auto status = program->WaitForExit(milliseconds(2000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
}

TEST_F(SettingsDialog, ThreeClicksOnTheRightArrowAndEnterStore29) {
    WriteSpeed(26);
    auto program = Launch({});
    const Window dialog = WaitForDialog("Kestrane Screen Saver", milliseconds(5000));
    ASSERT_NE(dialog, 0u) << program->Stderr();
    // Waiting for a settled picture makes sure the dialog is drawn before the clicks arrive.
    Settled(dialog);
    const DialogPicture layout = HeadlessSettingsDialog(kScreenWidth, kScreenHeight, 26);
    // The arrow's position in the layout is relative to the dialog; adding the dialog's own
    // position gives the screen coordinates that mousemove needs.
    const std::string x = std::to_string(layout.x + layout.rightArrowX);
    const std::string y = std::to_string(layout.y + layout.rightArrowY);
    // One xdotool run: under Xvfb the pointer goes back when it ends.
    RunTool({XdotoolPath(), "mousemove", x, y, "click", "1", "sleep", "0.2", "click", "1", "sleep", "0.2", "click",
             "1", "sleep", "0.2"});
    // Return goes in a separate run, sent only after the three clicks have finished.
    RunTool({XdotoolPath(), "key", "Return"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "Enter did not close the dialog";
    EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
    // The test expects each click to raise the speed by one: 26, 27, 28, 29.
    EXPECT_EQ(SettingsText(), "Speed=29\n");
}

TEST_F(SettingsDialog, EscapeChangesNothing) {
    WriteSpeed(12);
    // The file's text is kept verbatim, so any rewrite of the file, even one that keeps the same
    // value, makes the last check fail.
    const std::string before = SettingsText();
    auto program = Launch({"/c"});
    const Window dialog = WaitForDialog("Kestrane Screen Saver", milliseconds(5000));
    ASSERT_NE(dialog, 0u) << program->Stderr();
    Settled(dialog);
    RunTool({XdotoolPath(), "key", "Escape"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status);
    EXPECT_EQ(SettingsText(), before);
}

TEST_F(SettingsDialog, HelpShowsTheMessageAndTheDialogStays) {
    WriteSpeed(26);
    auto program = Launch({});
    const Window dialog = WaitForDialog("Kestrane Screen Saver", milliseconds(5000));
    ASSERT_NE(dialog, 0u) << program->Stderr();
    Settled(dialog);
    RunTool({XdotoolPath(), "key", "F1"});
    // The box is found by its own, shorter title; since titles are compared exactly, the main
    // dialog does not match it.
    const Window box = WaitForDialog("Kestrane", milliseconds(3000));
    ASSERT_NE(box, 0u) << "no message box";
    SaveScreenshot("help-message.png", Settled(box));
    RunTool({XdotoolPath(), "key", "Return"});
    // The box counts as closed once its attributes can no longer be read or it is no longer
    // viewable.
    ASSERT_TRUE(WaitUntil([&] { return !GeometryOf(display(), box) || !GeometryOf(display(), box)->viewable; },
                          milliseconds(2000)));
    EXPECT_TRUE(program->Running());
    // The main dialog must still be mapped with its full title after the box closed.
    EXPECT_NE(WaitForDialog("Kestrane Screen Saver", milliseconds(500)), 0u);
    RunTool({XdotoolPath(), "key", "Escape"});
    auto status = program->WaitForExit(milliseconds(3000));
    // Only that the program ended is checked here, not its exit status.
    ASSERT_TRUE(status);
}

}  // namespace
}  // namespace x11test
