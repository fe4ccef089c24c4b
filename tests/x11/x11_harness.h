// What the end-to-end tests of the X11 program stand on: a private X server
// per test, child processes that cannot outlive the test, pictures taken
// from the server, and the headless renderer's frames to hold them against.
#ifndef KESTRANE_TESTS_X11_HARNESS_H
#define KESTRANE_TESTS_X11_HARNESS_H

// GoogleTest before Xlib: Xlib's macros (None, Bool) would rename parts of it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace x11test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Milliseconds on the steady clock since `since`.
int64_t MsSince(Clock::time_point since);

// Polls `condition` every `step` until it holds or `timeout` passes.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout, milliseconds step = milliseconds(5));

// A child process in its own process group. It dies with the test (parent
// death signal) and is killed when the object goes away, so a failing
// assertion never leaves a saver drawing on someone's display.
class Process {
public:
    // `env` is the whole environment ("NAME=value"); stdin is /dev/null,
    // stdout and stderr go to `logPrefix`.out and `logPrefix`.err.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& logPrefix, std::string* error);
    ~Process();

    pid_t Pid() const { return pid_; }
    // True until the process has ended (and it has been reaped).
    bool Running();
    // Waits up to `timeout` for the end; the raw wait status, or nothing
    // when it is still running.
    std::optional<int> WaitForExit(milliseconds timeout);
    // SIGSTOP and wait until it has stopped; false when it ended instead.
    bool Stop();
    void Continue();
    void Signal(int signal);
    // SIGKILL to the whole group and reap.
    void Kill();

    std::string Stdout() const;
    std::string Stderr() const;
    const std::string& Name() const { return name_; }

private:
    void Reaped(int status);

    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::string name_;
    std::string logPrefix_;
};

// "exited with status 3", "killed by signal 11 (core dumped)", ...
std::string DescribeStatus(int status);
bool ExitedWith(int status, int code);
// Ended by this signal, without a core dump: as a hack stopped by XScreenSaver does.
bool EndedBySignal(int status, int signal);

// Xvfb on a display number it picks itself (-displayfd), so tests can run
// side by side.
class VirtualServer {
public:
    bool Start(int width, int height, const std::string& logPath, std::string* error);
    ~VirtualServer();
    // ":N"
    const std::string& Name() const { return name_; }
    pid_t Pid() const { return pid_; }
    // Asks the server to end and waits for it.
    void Stop();
    // Ends the server at once, as a crash or a killed session would.
    void Kill();

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A picture as 0x00RRGGBB, row-major.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const Image& other) const {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
    bool operator!=(const Image& other) const { return !(*this == other); }
};

// Pixels that are neither black nor a shade of grey: the saver's lines
// rather than an empty or a cleared screen.
int CountColoured(const Image& image);
int CountNonBlack(const Image& image);

std::string WritePngImage(const std::string& path, const Image& image);
std::string ReadPngImage(const std::string& path, Image* image);

// The contents of a window (inferiors included) or of a part of it.
// Empty when the window is gone or not viewable.
Image Capture(Display* display, Window window);
Image Capture(Display* display, Window window, int x, int y, int width, int height);

// Mapped children of `parent`, bottom of the stacking order first.
std::vector<Window> MappedChildren(Display* display, Window parent);
// Every child of `parent`, mapped or not.
std::vector<Window> Children(Display* display, Window parent);
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool overrideRedirect = false;
    bool viewable = false;
};
std::optional<Geometry> GeometryOf(Display* display, Window window);

// A plain window of our own (InputOutput, black background), mapped and
// synced. Override-redirect windows are not managed, like the saver's.
Window MakeWindow(Display* display, int x, int y, int width, int height, bool overrideRedirect = false,
                  unsigned long background = 0);

// X errors from the test's own connection are counted, not fatal: the
// saver's windows come and go while we look at them.
void InstallTolerantErrorHandler();
int TolerantErrorCount();

// Which headless frame a picture is.
struct HeadlessSearch {
    std::string renderer;   // kestrane-render
    std::string workDir;    // where the candidate frames are written
    int width = 0;
    int height = 0;
    int speed = 30;
    std::vector<int64_t> seeds;  // most likely first
    uint64_t expectedMs = 0;     // virtual time the picture most likely shows
    uint64_t untilMs = 3000;     // the latest virtual time searched
};
struct HeadlessMatch {
    int64_t seed = 0;
    uint64_t ms = 0;
};
// Searches every virtual time at which the headless picture changes, for
// every seed, nearest to `expectedMs` first. `error` is set when the
// renderer itself failed.
std::optional<HeadlessMatch> FindHeadlessFrame(const Image& picture, const HeadlessSearch& search,
                                               std::string* error);

// Every test starts its own X server and a private settings folder.
class X11Test : public ::testing::Test {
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
    const std::string& WorkDir() const { return workDir_; }
    VirtualServer& Server() { return server_; }

    // Closes the test's own connection, before the server goes away under it.
    void CloseDisplay();

    // $XDG_CONFIG_HOME/kestrane/control.ini of the saver's runs.
    void WriteSpeed(int speed);

    // Starts the program (`kestrane` with `args`) on this test's server with
    // this test's settings folder; `extraEnv` is added ("NAME=value").
    std::unique_ptr<Process> Launch(const std::vector<std::string>& args,
                                    const std::vector<std::string>& extraEnv = {});
    // Runs a helper tool (xdotool ...) to its end, within 5 s.
    void RunTool(const std::vector<std::string>& argv);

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

    // Saves a picture under the build tree's screenshots folder and says
    // where; returns the path.
    std::string SaveScreenshot(const std::string& name, const Image& image);

    // Freezes the program, takes `window`'s picture (which must not be
    // black) and looks for it among the headless frames of the seeds from
    // `calendarBefore` - 1 to `calendarAfter` + 1. Tries a few times: a
    // process can be stopped between two requests of one update. The
    // screenshot is saved as `screenshotName`.
    std::optional<HeadlessMatch> CaptureAndMatch(Process& process, Window window, int speed,
                                                 int64_t calendarBefore, int64_t calendarAfter,
                                                 Clock::time_point shownAt, const std::string& screenshotName);

    // The environment the program runs in.
    std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& extra) const;

private:
    VirtualServer server_;
    Display* display_ = nullptr;
    std::string workDir_;
    int launches_ = 0;
};

const char* ProgramPath();
const char* RendererPath();
const char* XdotoolPath();

}  // namespace x11test

#endif
