// What the end-to-end tests of the program on Wayland stand on: a real sway
// per test, headless, run by an unprivileged user made for the tests (sway
// refuses to run as root), with its own runtime folder that the program,
// grim, wtype and swaymsg reach as clients. One wtype virtual keyboard stays
// connected for the whole test, so the seat has a keyboard from the start,
// and a virtual pointer device gives it a pointer that swaymsg moves.
#ifndef KESTRANE_TESTS_WAYLAND_SWAY_HARNESS_H
#define KESTRANE_TESTS_WAYLAND_SWAY_HARNESS_H

#include "x11_harness.h"

namespace waylandtest {

using x11test::Clock;
using x11test::Image;
using x11test::milliseconds;
using x11test::Process;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

class SwayTest : public ::testing::Test {
public:
    // Runs swaymsg (or another client: grim, wtype) to its end within 5 s;
    // its stdout, and a test failure when it fails.
    std::string RunClient(const std::vector<std::string>& argv);
    std::string Swaymsg(const std::vector<std::string>& args);

protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    void SetUp() override;
    void TearDown() override;

    const std::string& WorkDir() const { return workDir_; }
    // The settings file of the program's runs.
    void WriteSpeed(int speed);
    std::string SettingsText() const;

    // A second headless output, HEADLESS-2, right of the first.
    void AddSecondOutput(int width, int height);
    // A screenshot by grim: one output, or a rectangle of the layout.
    Image Screenshot(const std::string& output);
    Image ScreenshotOf(const Rect& rect);
    std::string SaveScreenshot(const std::string& name, const Image& image);

    // Starts kestrane with `args` as a client of this test's sway.
    std::unique_ptr<Process> Launch(const std::vector<std::string>& args,
                                    const std::vector<std::string>& extraEnv = {});
    // The windows of ours that sway shows: their rectangles, with this title.
    std::vector<Rect> WindowsTitled(const std::string& title);
    bool WaitForWindows(const std::string& title, size_t count, milliseconds timeout);

private:
    std::vector<std::string> ClientEnvironment() const;

    std::string workDir_;
    std::string runtimeDir_;
    std::string waylandDisplay_;
    std::string swaySocket_;
    Process sway_;
    Process keyboard_;
    Process pointer_;
    int runs_ = 0;
};

}  // namespace waylandtest

#endif
