// The fixture of the end-to-end tests of the program on GNOME: on top of the
// work folder, a real GNOME Shell per test (mutter's compositor with the
// shell's own screenshot service), headless with virtual monitors, run by an
// unprivileged user when the tests run as root, with its own runtime folder
// and its own two message buses: a session bus and a stand-in for the system
// bus, which the shell will not start without. The buses start no services,
// so nothing of a desktop session but the shell itself runs.
//
// The test drives the shell through its Eval call (`--unsafe-mode`): a
// virtual keyboard and a virtual pointer made in the shell at start type
// and point as a user's devices would, and the shell's own view of the
// windows (title, rectangle, fullscreen, focus, fixed size) is what the
// tests hold the program to. Pictures come from org.gnome.Shell.Screenshot:
// what the compositor shows, cursor left out.
#ifndef KESTRANE_TESTS_GNOME_GNOME_TEST_H
#define KESTRANE_TESTS_GNOME_GNOME_TEST_H

#include "support/e2e/program_test.h"

#include <string>
#include <vector>

#include "support/e2e/child_process.h"
#include "support/e2e/image.h"

namespace gnometest {

using e2e::Clock;
using e2e::Image;
using e2e::milliseconds;
using e2e::Process;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A window as the shell sees it.
struct ShellWindow {
    std::string title;
    Rect frame;
    bool fullscreen = false;
    bool focused = false;
    bool resizable = false;
    int monitor = -1;
};

// Keysyms the tests type.
constexpr unsigned kKeyA = 0x61;
constexpr unsigned kKeyReturn = 0xff0d;
constexpr unsigned kKeyEscape = 0xff1b;

class GnomeTest : public e2e::ProgramTest {
public:
    GnomeTest();

    // Runs JavaScript in the shell; its result as the shell gives it (a
    // string comes back without its quotes). A failure of the call fails
    // the test.
    std::string Eval(const std::string& script);

    // A key typed on the virtual keyboard, by keysym.
    void PressKey(unsigned keysym);
    // The virtual pointer: to a place in the layout, by an amount, and a
    // click of the left button where it is.
    void MovePointerTo(int x, int y);
    void MovePointerBy(int dx, int dy);
    void Click();
    void ClickAt(int x, int y);

protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
    static constexpr int kSecondWidth = 800;
    static constexpr int kSecondHeight = 600;

    void SetUp() override;
    void TearDown() override;

    // Before SetUp: a second monitor (800x600, right of the first).
    void UseSecondMonitor() { secondMonitor_ = true; }

    // Ends the shell at once, as a crash would.
    void KillCompositor();

    // What the shell shows in a rectangle of the layout.
    Image Screenshot(const Rect& area);
    Image ScreenshotOfPrimary() { return Screenshot(Rect{0, 0, kWidth, kHeight}); }

    std::vector<ShellWindow> Windows();
    std::vector<ShellWindow> WindowsTitled(const std::string& title);
    bool WaitForWindows(const std::string& title, size_t count, milliseconds timeout);

    // A client of this test's shell, with the settings folder of the test;
    // `extra` is added.
    std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& extra) const override;

private:
    // Runs gdbus on the test's session bus; its stdout, or nothing with
    // `error` set when it fails.
    bool Gdbus(const std::vector<std::string>& args, std::string* out, std::string* error);

    bool secondMonitor_ = false;
    std::string runtimeDir_;
    std::string shotsDir_;
    std::string sessionBus_;
    std::string systemBus_;
    std::string shellHome_;
    int shots_ = 0;
    Process systemBusDaemon_;
    Process sessionBusDaemon_;
    Process shell_;
};

}  // namespace gnometest

#endif
