// The fixture of the end-to-end tests of the program on KDE Plasma's
// compositor: on top of the work folder, a real KWin per test, headless
// (`kwin_wayland --virtual`) on a session bus of its own, with its own
// runtime folder that the program reaches as a client. When the tests run
// as root, KWin runs as an unprivileged user made for the tests, and so do
// the helpers that talk to it: KWin offers its fake input only to programs
// whose executable it can read, and the session bus takes only its user.
// A fake input device stays connected for the whole test, so the seat has
// a pointer from the start.
#ifndef KESTRANE_TESTS_KDE_KWIN_TEST_H
#define KESTRANE_TESTS_KDE_KWIN_TEST_H

#include "support/e2e/program_test.h"

#include <optional>
#include <string>
#include <vector>

#include "support/e2e/child_process.h"
#include "support/e2e/image.h"
#include "support/e2e/unprivileged_user.h"

namespace kdetest {

using e2e::Clock;
using e2e::Image;
using e2e::milliseconds;
using e2e::Process;

// A window as KWin's scripting sees it; places and sizes in logical units.
// KWin shows a layer-shell surface as a window too, without a caption, on
// its overlay layer; of windows with the same caption it calls the second
// "<caption> <2>".
struct KWinWindow {
    std::string caption;
    int pid = 0;
    int layer = 0;  // KWin's stacking layer
    int x = 0, y = 0, width = 0, height = 0;
    bool fullScreen = false;
    bool active = false;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    std::string resourceClass;
};

class KWinTest : public e2e::ProgramTest {
public:
    KWinTest();

    // Input through the fake input helper: key names as it knows them
    // (Escape, Return, a), the pointer in the layout's logical units.
    void Keys(const std::vector<std::string>& names);
    void MovePointerTo(int x, int y);
    void MovePointerBy(int dx, int dy);
    void Click();

protected:
    // The outputs' size in logical units; the scale makes their pixels.
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    // KWin with `outputs` outputs side by side at `scale` (each kWidth x
    // kHeight logical units, Virtual-0 the first). Every test calls it once.
    void StartKWin(int outputs = 1, double scale = 1);

    // Ends KWin at once, as a crash would.
    void KillCompositor();

    // One output's picture in its device pixels, or a rectangle of the
    // layout (logical units) in device pixels.
    Image Screenshot(const std::string& output = "Virtual-0");
    Image ScreenshotOf(int x, int y, int width, int height);

    // Runs `body` as a KWin script; what it print()s, a line each.
    std::vector<std::string> RunScript(const std::string& body);
    std::vector<KWinWindow> Windows();
    // The windows of one process of the program.
    std::vector<KWinWindow> WindowsOf(const Process& program);
    bool WaitForWindows(const Process& program, size_t count, milliseconds timeout);

    // A client of this test's KWin, with the settings folder of the test;
    // `extra` is added.
    std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& extra) const override;

    void TearDown() override;

private:
    // `argv` as KWin's user when the tests run as root.
    std::vector<std::string> AsKWinUser(const std::vector<std::string>& argv) const;
    void Input(const std::vector<std::string>& args);
    Image ReadPicture(const std::string& path);

    std::optional<e2e::UnprivilegedUser> user_;
    std::string runtimeDir_;
    std::string kwinDir_;  // KWin's user's: its home, its copies of kwin_wayland and the helpers, scripts, pictures
    std::string input_;    // the fake input helper
    std::string session_;  // kwin_session.py
    std::string busAddress_;
    std::string kwinLog_;
    Process bus_;
    Process kwin_;
    Process device_;
    int scripts_ = 0;
};

}  // namespace kdetest

#endif
