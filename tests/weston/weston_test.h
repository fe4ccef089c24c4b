// The fixture of the end-to-end tests of the program on weston: a real
// weston per test, run by an unprivileged user (when the tests run as root)
// with its own runtime folder, the pixman renderer and the debug protocol
// (weston-screenshooter takes the pictures, weston-debug's scene graph
// tells which windows weston shows, and where).
//
// weston offers no layer shell: the saver is a fullscreen xdg toplevel per
// output. Its headless backend has one output and no seat at all, so
// nothing can type or point there. The X11 backend, on an Xvfb of the
// test's own, gives weston two outputs and a seat whose keyboard and
// pointer are Xvfb's: xdotool drives them, and weston hands what they do to
// its focused client as it would a real keyboard's.
#ifndef KESTRANE_TESTS_WESTON_WESTON_TEST_H
#define KESTRANE_TESTS_WESTON_WESTON_TEST_H

#include "support/e2e/program_test.h"

#include <string>
#include <vector>

#include "support/e2e/child_process.h"
#include "support/e2e/image.h"
#include "x11/xvfb_server.h"

namespace westontest {

using e2e::Clock;
using e2e::Image;
using e2e::milliseconds;
using e2e::Process;

enum class Backend { Headless, X11 };
const char* BackendName(Backend backend);

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};
Image Crop(const Image& image, const Rect& rect);

class WestonTest : public e2e::ProgramTest {
protected:
    // The first output, and on the X11 backend the second one right of it.
    static constexpr Rect kFirstOutput{0, 0, 1024, 768};
    static constexpr Rect kSecondOutput{1024, 0, 800, 600};
    // A place on the X11 backend's Xvfb that no output covers: right of
    // the first output, below the second.
    static constexpr Rect kOffOutputs{1823, 767, 1, 1};

    explicit WestonTest(Backend backend);

    void SetUp() override;
    void TearDown() override;

    Backend backend() const { return backend_; }
    // Ends weston at once, as a crash would.
    void KillCompositor();

    // The whole desktop, every output at its place in the layout.
    Image Screenshot();

    // Our toplevels with this title that weston shows, and where; how many
    // of them weston has put the black backdrop of a fullscreen window under.
    std::vector<Rect> WindowsTitled(const std::string& title);
    int FullscreenBackdrops(const std::string& title);
    bool WaitForWindows(const std::string& title, size_t count, milliseconds timeout);

    // xdotool on the X11 backend's Xvfb: keys and the pointer of weston's
    // seat. Its output.
    std::string Xdotool(const std::vector<std::string>& args);

    std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& extra) const override;

private:
    void PlaceSecondOutputWindow();

    Backend backend_;
    std::string runtimeDir_;
    x11test::XvfbServer xvfb_;
    Process weston_;
    int screenshots_ = 0;
};

}  // namespace westontest

#endif
