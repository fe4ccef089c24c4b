/*
 * Gives each test its own X server and a connection to it, and runs the program in an environment
 * pointed at that server. It also finds the saver's full-screen window and checks frozen pictures
 * of it against headless frames. SetUp installs the error handler, starts the server and then
 * connects; TearDown closes the connection before it stops the server. CaptureAndMatch builds on
 * FreezeAndCapture, which takes a settled picture while the process is stopped, and then asks the
 * headless search which seed and virtual time that picture shows.
 */
#include "x11_test.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace x11test {

X11Test::X11Test() : ProgramTest("x11", KESTRANE_X11_PROGRAM, KESTRANE_X11_SCREENSHOT_DIR) {}

const char* XdotoolPath() { return KESTRANE_X11_XDOTOOL; }

void X11Test::SetUp() {
    // Installed first, so that X errors on this connection are counted and do not end the run
    // while the saver's windows come and go.
    InstallTolerantErrorHandler();
    ProgramTest::SetUp();
    // A fatal assertion returns only from the base SetUp, so it is checked here and no server is
    // started.
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(server_.Start(ServerWidth(), ServerHeight(), WorkDir() + "/xvfb", &error)) << error;
    display_ = XOpenDisplay(server_.Name().c_str());
    ASSERT_NE(display_, nullptr) << "cannot connect to " << server_.Name();
}

void X11Test::TearDown() {
    // The connection is closed only while the server still runs, and display_ is cleared either
    // way before the server is stopped.
    if (server_.Running()) CloseDisplay();
    display_ = nullptr;
    server_.Stop();
    ProgramTest::TearDown();
}

void X11Test::CloseDisplay() {
    // Clearing the pointer makes a second call, such as the one from TearDown after a test has
    // closed the connection itself, do nothing.
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
}

std::vector<std::string> X11Test::ProgramEnvironment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env;
    // The program would pick a Wayland session over the test's X server.
    std::vector<std::string> replaced = {"DISPLAY", "WAYLAND_DISPLAY", "KESTRANE_DISPLAY", "XDG_CONFIG_HOME",
                                         "XSCREENSAVER_WINDOW"};
    // An extra entry replaces any inherited variable of the same name. For example, extra "LANG=C"
    // drops the inherited LANG, and "LANG=C" is appended at the end.
    for (const std::string& e : extra) replaced.push_back(e.substr(0, e.find('=')));
    for (const std::string& entry : e2e::InheritedEnvironment()) {
        // An entry with no '=' gives npos, so the whole entry is taken as the name.
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(replaced.begin(), replaced.end(), name) == replaced.end()) env.push_back(entry);
    }
    env.push_back("DISPLAY=" + server_.Name());
    env.push_back("XDG_CONFIG_HOME=" + ConfigHome());
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<Window> X11Test::SaverWindows(const std::vector<Window>& ignore) {
    std::vector<Window> out;
    // MappedChildren keeps the stacking order, bottom first, so out keeps it too.
    for (Window w : MappedChildren(display_, root())) {
        if (std::find(ignore.begin(), ignore.end(), w) != ignore.end()) continue;
        auto g = GeometryOf(display_, w);
        if (g && g->overrideRedirect && g->x == 0 && g->y == 0 && g->width == kScreenWidth &&
            g->height == kScreenHeight) {
            out.push_back(w);
        }
    }
    return out;
}

Window X11Test::WaitForSaverWindow(milliseconds timeout, const std::vector<Window>& ignore) {
    Window found = 0;
    WaitUntil(
        [&] {
            auto windows = SaverWindows(ignore);
            if (windows.empty()) return false;
            // back() is the topmost candidate. If the timeout passes with no candidate, found
            // stays 0.
            found = windows.back();
            return true;
        },
        timeout);
    return found;
}

bool X11Test::WaitForLines(Window window, milliseconds timeout) {
    // A window that is gone gives an empty picture with no coloured pixels, so the wait goes on
    // until the timeout.
    return WaitUntil([&] { return CountColoured(Capture(display_, window)) > 0; }, timeout, milliseconds(20));
}

Image X11Test::FreezeAndCapture(Process& process, Window window) {
    // An ended process cannot be frozen, so the result is an empty picture.
    if (!process.Stop()) return {};
    // What the program sent before it stopped may still be on its way
    // through the server: wait for two equal pictures in a row.
    Image previous = Capture(display_, window);
    Image current;
    // The checks are 40 ms apart, so about 50 captures fit before the deadline. At the deadline
    // the last capture is returned, even if it has not settled.
    const auto deadline = Clock::now() + milliseconds(2000);
    for (;;) {
        std::this_thread::sleep_for(milliseconds(40));
        current = Capture(display_, window);
        if (current == previous || Clock::now() >= deadline) break;
        previous = current;
    }
    // The process is resumed on every path after Stop succeeds, so it is never left stopped.
    process.Continue();
    return current;
}

std::optional<HeadlessMatch> X11Test::CaptureAndMatch(Process& process, Window window, int speed,
                                                      int64_t calendarBefore, int64_t calendarAfter,
                                                      Clock::time_point shownAt, const std::string& screenshotName) {
    e2e::HeadlessSearch search;
    search.renderer = KESTRANE_X11_RENDERER;
    search.workDir = WorkDir();
    search.speed = speed;
    for (int64_t s = calendarBefore; s <= calendarAfter; ++s) search.seeds.push_back(s);
    // The calendar range comes first, then its two neighbours. For example, before 5 and after 6
    // give the seeds 5, 6, 4, 7.
    search.seeds.push_back(calendarBefore - 1);
    search.seeds.push_back(calendarAfter + 1);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // The time is measured before the freeze and clamped at 0, so a shownAt in the future
        // gives 0.
        const uint64_t elapsed = uint64_t(std::max<int64_t>(0, MsSince(shownAt)));
        Image shot = FreezeAndCapture(process, window);
        if (shot.pixels.empty()) {
            ADD_FAILURE() << "could not take a picture of window " << window << " (the program "
                          << (process.Running() ? "is running)" : "has ended)");
            return std::nullopt;
        }
        // Every attempt writes to the same name, so the last attempt's picture is the one kept.
        const std::string path = SaveScreenshot(screenshotName, shot);
        // A black picture matches the first frame of every seed: it proves
        // nothing. (A flash may be white or grey only, so any non-black
        // pixel counts.)
        if (CountNonBlack(shot) == 0) {
            std::printf("attempt %d: the picture is black (%s)\n", attempt, path.c_str());
            std::this_thread::sleep_for(milliseconds(150));
            continue;
        }
        search.width = shot.width;
        search.height = shot.height;
        search.expectedMs = elapsed;
        // The search reaches at least 3000 ms. For example, elapsed 4500 searches up to 6500.
        search.untilMs = std::max<uint64_t>(3000, elapsed + 2000);
        std::string error;
        const auto searchStart = Clock::now();
        auto match = e2e::FindHeadlessFrame(shot, search, &error);
        // A renderer failure ends the match at once, with no retry.
        if (!error.empty()) {
            ADD_FAILURE() << error;
            return std::nullopt;
        }
        std::printf("attempt %d: %s after %lld ms of searching\n", attempt,
                    match ? ("seed " + std::to_string(match->seed) + ", virtual time " + std::to_string(match->ms) +
                             " ms (the picture was taken " + std::to_string(elapsed) + " ms after the window showed)")
                                .c_str()
                          : "no headless frame matches",
                    static_cast<long long>(MsSince(searchStart)));
        if (match) return match;
        // After three attempts with no match the result is empty, and no failure is added here.
        std::this_thread::sleep_for(milliseconds(100));
    }
    return std::nullopt;
}

}  // namespace x11test
