// The fixture of the end-to-end tests of the program on Wayland: on top of
// the work folder, a real sway per test, headless, with its own runtime
// folder that the program, grim, wtype and swaymsg reach as clients. When
// the tests run as root, sway (which refuses root) runs as an unprivileged
// user made for the tests. One wtype virtual keyboard stays connected for
// the whole test, so the seat has a keyboard from the start, and a virtual
// pointer device gives it a pointer that swaymsg moves.
#ifndef KESTRANE_TESTS_WAYLAND_SWAY_TEST_H
#define KESTRANE_TESTS_WAYLAND_SWAY_TEST_H

#include "support/e2e/program_test.h"

#include <memory>
#include <string>
#include <vector>

#include "support/e2e/child_process.h"
#include "support/e2e/image.h"

namespace waylandtest {

using e2e::Clock;
using e2e::Image;
using e2e::milliseconds;
using e2e::Process;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

class SwayTest : public e2e::ProgramTest {
public:
    SwayTest();

    std::string Swaymsg(const std::vector<std::string>& args);

protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    void SetUp() override;
    void TearDown() override;

    // Ends sway at once, as a crash would.
    void KillCompositor();

    // A second headless output, HEADLESS-2, right of the first.
    void AddSecondOutput(int width, int height);
    // A screenshot by grim: one output, or a rectangle of the layout.
    Image Screenshot(const std::string& output);
    Image ScreenshotOf(const Rect& rect);

    // The windows of ours that sway shows: their rectangles, with this title.
    std::vector<Rect> WindowsTitled(const std::string& title);
    bool WaitForWindows(const std::string& title, size_t count, milliseconds timeout);

    // A client of this test's sway, with the settings folder of the test;
    // `extra` is added.
    std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& extra) const override;

private:
    Image ReadGrimPicture(const std::string& path);

    std::string runtimeDir_;
    std::string waylandDisplay_;
    std::string swaySocket_;
    Process sway_;
    Process keyboard_;
    Process pointer_;
};

}  // namespace waylandtest

#endif
