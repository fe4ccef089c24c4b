// The fixture of the end-to-end tests of the X11 program: on top of the
// work folder, a private Xvfb per test with the test's own connection to
// it, xdotool for input, and the saver's windows and pictures looked up on
// that server.
#ifndef KESTRANE_TESTS_X11_X11_TEST_H
#define KESTRANE_TESTS_X11_X11_TEST_H

#include "support/e2e/program_test.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/e2e/child_process.h"
#include "support/e2e/headless_dialog.h"
#include "support/e2e/headless_frames.h"
#include "support/e2e/image.h"
#include "x11_windows.h"
#include "xvfb_server.h"

namespace x11test {

using e2e::Clock;
using e2e::CountColoured;
using e2e::CountNonBlack;
using e2e::DescribeStatus;
using e2e::DialogPicture;
using e2e::EndedBySignal;
using e2e::ExitedWith;
using e2e::HeadlessMatch;
using e2e::HeadlessSettingsDialog;
using e2e::Image;
using e2e::milliseconds;
using e2e::MsSince;
using e2e::Process;
using e2e::WaitUntil;

class X11Test : public e2e::ProgramTest {
public:
    X11Test();

protected:
    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 768;

    void SetUp() override;
    void TearDown() override;
    // The size of the test's X server's screen.
    virtual int ServerWidth() const { return kScreenWidth; }
    virtual int ServerHeight() const { return kScreenHeight; }

    Display* display() const { return display_; }
    Window root() const { return DefaultRootWindow(display_); }
    XvfbServer& Server() { return server_; }

    // Closes the test's own connection, before the server goes away under it.
    void CloseDisplay();

    // The full-screen saver's window: a mapped override-redirect child of
    // the root covering the screen that is not in `ignore`. 0 when none
    // appears within `timeout`.
    Window WaitForSaverWindow(milliseconds timeout, const std::vector<Window>& ignore = {});
    std::vector<Window> SaverWindows(const std::vector<Window>& ignore = {});

    // Waits until `window`'s picture has coloured pixels.
    bool WaitForLines(Window window, milliseconds timeout);

    // Stops `process`, waits until the server shows a settled picture of
    // `window`, takes it and lets the process go on. Empty on failure.
    Image FreezeAndCapture(Process& process, Window window);

    // Freezes the program, takes `window`'s picture (which must not be
    // black) and looks for it among the headless frames of the seeds from
    // `calendarBefore` - 1 to `calendarAfter` + 1. Tries a few times: a
    // process can be stopped between two requests of one update. The
    // screenshot is saved as `screenshotName`.
    std::optional<HeadlessMatch> CaptureAndMatch(Process& process, Window window, int speed,
                                                 int64_t calendarBefore, int64_t calendarAfter,
                                                 Clock::time_point shownAt, const std::string& screenshotName);

    // The test's own environment, pointed at this test's server and
    // settings folder.
    std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& extra) const override;

private:
    XvfbServer server_;
    Display* display_ = nullptr;
};

const char* XdotoolPath();

}  // namespace x11test

#endif
