/*
 * Gives the X tests a private virtual X server, child processes for the program, the renderer and
 * input tools, and pictures of windows as 0xRRGGBB pixel arrays. Process forks each child into its
 * own process group with stdin from /dev/null and stdout and stderr in log files, and reaps it
 * only after killing the whole group. VirtualServer learns its display name from a pipe the server
 * writes once it accepts connections. FindHeadlessFrame runs the renderer for candidate seeds and
 * virtual times until one frame equals a captured picture. X11Test::SetUp must run first: it makes
 * the work folder and server that every launch's environment and logs point to.
 */
#include "x11_harness.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tools/png_writer.h"

// Children started here get a copy of the test's whole environment, read through this variable.
extern char** environ;

namespace x11test {

int64_t MsSince(Clock::time_point since) {
    // Milliseconds from the given instant to now on the same clock.
    return std::chrono::duration_cast<milliseconds>(Clock::now() - since).count();
}

// The condition is checked before the deadline, so it is evaluated at least once even with a zero
// timeout, and a last check can fall up to one step after the deadline.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout, milliseconds step) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(step);
    }
}

namespace {

std::string ReadWholeFile(const std::string& path) {
    // A file that cannot be opened yields an empty string, so Stdout and Stderr of a process that
    // never started read as empty.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pointers point into the given strings, which must outlive the result; the trailing null ends
// the list as exec expects.
std::vector<char*> CStrings(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// The child side of a fork: only async-signal-safe calls from here on.
[[noreturn]] void ExecChild(pid_t parent, int in, int out, int err, char** argv, char** envp) {
    // The child leads its own process group, so one kill of the negative pid reaches everything it
    // starts.
    setpgid(0, 0);
    // Nothing we start may outlive a test that crashed or was killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before the death signal was armed, that signal would never come, so the
    // child gives up at once.
    if (getppid() != parent) _exit(127);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask is inherited across exec; clearing it lets the tests' SIGTERM and SIGINT
    // reach the program.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The opened descriptors carry close-on-exec, but dup2 clears that flag on its copy, so only
    // descriptors 0 to 2 reach the new program.
    if (in >= 0) dup2(in, 0);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    execvpe(argv[0], argv, envp);
    // Reached only when exec failed; write and _exit are async-signal-safe, and 127 is the status
    // shells give a command that cannot be run.
    const char message[] = "cannot start the program\n";
    ssize_t ignored = write(2, message, sizeof message - 1);
    (void)ignored;
    _exit(127);
}

}  // namespace

// ---------------------------------------------------------------- processes

bool Process::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& logPrefix, std::string* error) {
    // An empty argv leaves the name empty.
    name_ = argv.empty() ? std::string() : argv[0];
    logPrefix_ = logPrefix;
    std::vector<char*> args = CStrings(argv);
    std::vector<char*> envp = CStrings(env);
    // Stdout and stderr logs are truncated, so every start under the same prefix begins with empty
    // logs.
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out = open((logPrefix + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open((logPrefix + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // If any of the three failed, the ones that did open are closed and nothing is forked.
    if (in < 0 || out < 0 || err < 0) {
        *error = "cannot open the logs at " + logPrefix + ": " + std::strerror(errno);
        for (int fd : {in, out, err}) {
            if (fd >= 0) close(fd);
        }
        return false;
    }
    // Taken before the fork so the child can tell whether its parent has already died.
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) ExecChild(parent, in, out, err, args.data(), envp.data());
    // The child holds its own copies now; the parent's are closed whether the fork worked or not.
    close(in);
    close(out);
    close(err);
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    setpgid(pid, pid);  // also here, so a signal to the group never races the child
    pid_ = pid;
    ended_ = false;
    return true;
}

Process::~Process() {
    // A test that returns early, for example on a failed ASSERT, still leaves no program running.
    if (pid_ > 0 && !ended_) Kill();
}

void Process::Reaped(int status) {
    // The status is cached, so later calls report the same end without waiting again.
    ended_ = true;
    status_ = status;
}

bool Process::Running() {
    // A process that was never started or was already reaped counts as not running.
    if (pid_ <= 0 || ended_) return false;
    siginfo_t info{};
    // WNOWAIT only peeks at the exit and leaves the child unreaped; any waitid failure, or no exit
    // yet, counts as still running.
    if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid_) return true;
    // Whatever the program left behind in its group goes with it; the
    // group's id stays ours until the leader is reaped.
    kill(-pid_, SIGKILL);
    int status = 0;
    // Retried on EINTR so the child is always reaped before its status is recorded.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    Reaped(status);
    return false;
}

std::optional<int> Process::WaitForExit(milliseconds timeout) {
    // Without a started process there is nothing to wait for; otherwise Running is polled every
    // millisecond until it reports the end or the timeout passes.
    if (pid_ <= 0) return std::nullopt;
    WaitUntil([&] { return !Running(); }, timeout, milliseconds(1));
    // nullopt means the timeout passed while the program still ran.
    if (ended_) return status_;
    return std::nullopt;
}

bool Process::Stop() {
    // Stops only the leader, not the group, and waits up to 2 s for the kernel to report the stop.
    if (!Running()) return false;
    kill(pid_, SIGSTOP);
    const auto deadline = Clock::now() + milliseconds(2000);
    while (Clock::now() < deadline) {
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid_), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) {
            // The reported change was an exit, not a stop: Running reaps it and returns false.
            if (info.si_code != CLD_STOPPED) return Running();
            // Consumes the stop report so that a later Stop waits for a new one instead of seeing
            // this one again.
            waitid(P_PID, id_t(pid_), &info, WSTOPPED | WNOHANG);
            return true;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    // No stop seen within 2 s; the SIGSTOP was still sent.
    return false;
}

void Process::Continue() {
    // Resumes only the leader, matching Stop.
    if (pid_ > 0 && !ended_) kill(pid_, SIGCONT);
}

void Process::Signal(int signal) {
    // Ignored once the process was reaped, so a recycled pid is never signalled.
    if (pid_ > 0 && !ended_) kill(pid_, signal);
}

void Process::Kill() {
    if (pid_ <= 0 || ended_) return;
    // The group first, then the pid itself, which the second kill reaches even if it has left the
    // group; then it blocks until the child is reaped.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    Reaped(status);
}

// The logs are read at call time, so they show the output so far and can still be read after the
// process ended.
std::string Process::Stdout() const { return ReadWholeFile(logPrefix_ + ".out"); }
std::string Process::Stderr() const { return ReadWholeFile(logPrefix_ + ".err"); }

std::string DescribeStatus(int status) {
    // For example a program that called exit(3) gives "exited with status 3".
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        std::string text = "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                           strsignal(WTERMSIG(status)) + ")";
        if (WCOREDUMP(status)) text += " (core dumped)";
        return text;
    }
    // Any other status, such as a stop, is shown as its raw number.
    return "wait status " + std::to_string(status);
}

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
bool EndedBySignal(int status, int signal) {
    // A core dump counts as not ending cleanly, even when the signal is the expected one.
    return WIFSIGNALED(status) && WTERMSIG(status) == signal && !WCOREDUMP(status);
}

// ----------------------------------------------------------------- X server

bool VirtualServer::Start(int width, int height, const std::string& logPath, std::string* error) {
    int fds[2];
    // Both ends are close-on-exec; only the write end is made inheritable, and only in the child.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Screen 0 gets the given size at a depth of 24 bits.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd makes the server pick a free display number and write it to this descriptor.
    const std::string fd = std::to_string(fds[1]);
    // -noreset: the server must not start over when a test's last client
    // leaves; -nolisten tcp: nothing outside this machine may connect.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp",
                                     "-noreset"};
    std::vector<char*> args = CStrings(argv);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    std::vector<char*> envp = CStrings(envStrings);
    // Either open may fail; ExecChild then leaves that standard descriptor as it is.
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        fcntl(fds[1], F_SETFD, 0);  // the one descriptor the server inherits
        ExecChild(parent, in, log, log, args.data(), envp.data());
    }
    // With the parent's write end closed, the read below sees end of file if the server dies
    // without writing.
    close(fds[1]);
    if (in >= 0) close(in);
    if (log >= 0) close(log);
    if (pid < 0) {
        close(fds[0]);
        *error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    // Done in the parent too, so the group exists before Start returns.
    setpgid(pid, pid);
    pid_ = pid;

    // The server writes its display number once it accepts connections.
    std::string number;
    // Reads one byte at a time in polls of 100 ms for up to 15 s; for example "1\n" gives the
    // number "1" and the display name ":1".
    const auto deadline = Clock::now() + milliseconds(15000);
    bool done = false;
    while (!done && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        int r = poll(&p, 1, 100);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        // End of file or a read error means the server went away before it wrote a full line.
        if (n <= 0) break;
        if (c == '\n') {
            done = true;
        } else {
            number += c;
        }
    }
    close(fds[0]);
    if (!done || number.empty()) {
        *error = "Xvfb did not start (is the xvfb package installed?): " + ReadWholeFile(logPath);
        // A server that never announced itself is killed so it does not outlive the failed start.
        Kill();
        return false;
    }
    name_ = ":" + number;
    return true;
}

VirtualServer::~VirtualServer() { Stop(); }

void VirtualServer::Stop() {
    // Stopping twice is harmless, since pid_ becomes -1 after the first stop.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Polls every 2 ms for up to 3 s for the server to end on SIGTERM, then falls back to SIGKILL.
    const bool ended = WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, milliseconds(3000),
                                 milliseconds(2));
    if (!ended) Kill();
    pid_ = -1;
}

void VirtualServer::Kill() {
    if (pid_ <= 0) return;
    // Only the server's own pid is signalled, and this blocks until it is reaped.
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

// ------------------------------------------------------------------ images

int CountColoured(const Image& image) {
    // Counts pixels whose three channels differ: black, white and every grey count nothing, so
    // 0x808080 is not counted while 0x10FF10 is.
    int n = 0;
    for (uint32_t p : image.pixels) {
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r != g || g != b) ++n;
    }
    return n;
}

int CountNonBlack(const Image& image) {
    // The top byte is masked off, so only the colour channels decide whether a pixel is black.
    return int(std::count_if(image.pixels.begin(), image.pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
}

std::string WritePngImage(const std::string& path, const Image& image) {
    // Returns WritePng's result for the image's size and pixels.
    return WritePng(path, image.width, image.height, image.pixels);
}

std::string ReadPngImage(const std::string& path, Image* image) {
    png_image png{};
    // The simplified libpng interface needs the version set before it reads the header.
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        return std::string("cannot read ") + path + ": " + png.message;
    }
    // Asks libpng to convert whatever the file holds into 8-bit RGB, three bytes per pixel.
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        std::string message = png.message;
        // The failed read's state is freed after its message was copied.
        png_image_free(&png);
        return "cannot decode " + path + ": " + message;
    }
    image->width = int(png.width);
    image->height = int(png.height);
    // On any failure above, the image was left untouched.
    image->pixels.resize(size_t(png.width) * png.height);
    for (size_t i = 0; i < image->pixels.size(); ++i) {
        // Three bytes become one pixel, so 0x12, 0x34, 0x56 give 0x123456; success returns an
        // empty string.
        image->pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    }
    return {};
}

namespace {

int ShiftOf(unsigned long mask) {
    // Counts the zero bits below the mask's lowest set bit: 0xF800 gives 11, and a zero mask gives
    // 0.
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// One channel scaled to eight bits, whatever width the visual gives it.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
    // A visual without this channel gives 0.
    if (!mask) return 0;
    const int shift = ShiftOf(mask);
    const unsigned long max = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    // Scales to 0..255: with a 5-bit mask 0xF800, a channel value of 31 gives 255 and 16 gives
    // 16*255/31 = 131.
    return uint32_t(value * 255 / max);
}

}  // namespace

Image Capture(Display* display, Window window) {
    // An unknown or unviewable window gives an empty image, which callers test with
    // pixels.empty().
    auto geometry = GeometryOf(display, window);
    if (!geometry || !geometry->viewable) return {};
    return Capture(display, window, 0, 0, geometry->width, geometry->height);
}

Image Capture(Display* display, Window window, int x, int y, int width, int height) {
    Image out;
    // A failed XGetImage, for example on an area outside the window, gives an empty image.
    XImage* image = XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return out;
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * size_t(height));
    // When the server's layout is already 32-bit 0xRRGGBB in little-endian order, rows are copied
    // word by word instead of through XGetPixel.
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                        image->byte_order == LSBFirst;
    for (int row = 0; row < height; ++row) {
        uint32_t* dst = &out.pixels[size_t(row) * size_t(width)];
        if (direct) {
            // Rows start every bytes_per_line bytes, which may include padding beyond width * 4.
            const auto* src = reinterpret_cast<const uint32_t*>(image->data + size_t(row) * image->bytes_per_line);
            // The top byte holds no colour and is cleared, so captures compare equal to decoded
            // PNGs.
            for (int col = 0; col < width; ++col) dst[col] = src[col] & 0xFFFFFF;
            continue;
        }
        for (int col = 0; col < width; ++col) {
            unsigned long p = XGetPixel(image, col, row);
            dst[col] = Channel(p, image->red_mask) << 16 | Channel(p, image->green_mask) << 8 |
                       Channel(p, image->blue_mask);
        }
    }
    // The pixels were copied out, so the XImage is freed before returning.
    XDestroyImage(image);
    return out;
}

// ----------------------------------------------------------------- windows

std::vector<Window> Children(Display* display, Window parent) {
    // XQueryTree lists children from the bottom of the stacking order to the top, so the last one
    // is the topmost; a failed query gives an empty list.
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (!XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count)) return out;
    out.assign(children, children + count);
    if (children) XFree(children);
    return out;
}

std::vector<Window> MappedChildren(Display* display, Window parent) {
    std::vector<Window> out;
    for (Window w : Children(display, parent)) {
        // Viewable means mapped with every ancestor mapped as well.
        auto g = GeometryOf(display, w);
        if (g && g->viewable) out.push_back(w);
    }
    return out;
}

std::optional<Geometry> GeometryOf(Display* display, Window window) {
    XWindowAttributes a{};
    // A window that no longer exists fails here and gives nullopt; with the tolerant handler
    // installed the X error is only counted.
    if (!XGetWindowAttributes(display, window, &a)) return std::nullopt;
    Geometry g;
    // The position is relative to the window's parent.
    g.x = a.x;
    g.y = a.y;
    g.width = a.width;
    g.height = a.height;
    g.overrideRedirect = a.override_redirect;
    g.viewable = a.map_state == IsViewable;
    return g;
}

Window MakeWindow(Display* display, int x, int y, int width, int height, bool overrideRedirect,
                  unsigned long background) {
    XSetWindowAttributes a{};
    a.background_pixel = background;
    // Override-redirect lets a window manager leave the window's position and size alone.
    a.override_redirect = overrideRedirect;
    a.event_mask = StructureNotifyMask;
    Window w = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    XMapRaised(display, w);
    // The sync makes the window exist on the server before its id is given to another process.
    XSync(display, False);
    return w;
}

namespace {
// How many X errors arrived since the handler was installed; Xlib's default handler would instead
// end the test process on the first one, such as a query on a window that is already gone.
int tolerantErrors = 0;
int CountError(Display*, XErrorEvent*) {
    ++tolerantErrors;
    return 0;
}
}  // namespace

void InstallTolerantErrorHandler() { XSetErrorHandler(CountError); }
int TolerantErrorCount() { return tolerantErrors; }

// -------------------------------------------------------- headless frames

namespace {

struct Candidate {
    // Together with ms: one renderer run, identified by the seed given as --time and the virtual
    // time given as --duration.
    int64_t seed;
    uint64_t ms;
};

// Virtual times at which the headless picture changes: every traced call
// except the timer's own bookkeeping draws something.
bool ChangeTimes(const HeadlessSearch& search, int64_t seed, std::vector<uint64_t>* times, std::string* error) {
    // The renderer traces every call up to untilMs into one file per seed, each line starting with
    // a virtual time in ms and the call's kind.
    const std::string prefix = search.workDir + "/trace-" + std::to_string(seed);
    const std::string tracePath = prefix + ".txt";
    Process render;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    if (!render.Start({search.renderer, "--size", std::to_string(search.width) + "x" + std::to_string(search.height),
                       "--speed", std::to_string(search.speed), "--time", std::to_string(seed), "--duration",
                       std::to_string(search.untilMs), "--trace", tracePath},
                      env, prefix, error)) {
        return false;
    }
    auto status = render.WaitForExit(milliseconds(30000));
    if (!status || !ExitedWith(*status, 0)) {
        *error = "kestrane-render failed: " + (status ? DescribeStatus(*status) : "timed out") + "\n" +
                 render.Stderr();
        return false;
    }
    std::ifstream trace(tracePath);
    std::string line;
    // Time 0 is always a candidate, since the first frame exists before any traced call.
    times->assign(1, 0);
    while (std::getline(trace, line)) {
        std::istringstream fields(line);
        uint64_t ms = 0;
        std::string kind;
        if (!(fields >> ms >> kind)) continue;
        if (kind == "SetTimer" || kind == "KillTimer") continue;
        // Only repeats of the previous time are dropped: lines at 0, 16, 16 and a SetTimer at 20
        // give {0, 16}.
        if (times->back() != ms) times->push_back(ms);
    }
    return true;
}

}  // namespace

std::optional<HeadlessMatch> FindHeadlessFrame(const Image& picture, const HeadlessSearch& search,
                                               std::string* error) {
    std::vector<Candidate> candidates;
    for (int64_t seed : search.seeds) {
        std::vector<uint64_t> times;
        // A failing renderer ends the whole search, with its message in error.
        if (!ChangeTimes(search, seed, &times, error)) return std::nullopt;
        for (uint64_t t : times) candidates.push_back({seed, t});
    }
    // A real clock's ticks come late, never early: a picture is far more
    // likely to lag the time it was taken at than to lead it.
    auto distance = [&](const Candidate& c) {
        // Late times weigh three times as much: with expectedMs 1000, a candidate at 900 scores
        // 100 and one at 1100 scores 300, so 900 is tried first.
        return c.ms > search.expectedMs ? 3 * (c.ms - search.expectedMs) : search.expectedMs - c.ms;
    };
    // Stable: among equally near times the more likely seed comes first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Candidate& a, const Candidate& b) { return distance(a) < distance(b); });

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // Between 2 and 8 renders run at once; a hardware_concurrency of 0, meaning unknown, still
    // gives 2.
    const size_t batch = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    for (size_t first = 0; first < candidates.size(); first += batch) {
        const size_t end = std::min(candidates.size(), first + batch);
        std::vector<std::unique_ptr<Process>> renders;
        for (size_t i = first; i < end; ++i) {
            const Candidate& c = candidates[i];
            // Files are named by candidate index, so renders in flight never share a file.
            const std::string prefix = search.workDir + "/frame-" + std::to_string(i);
            auto render = std::make_unique<Process>();
            if (!render->Start({search.renderer, "--size",
                                std::to_string(search.width) + "x" + std::to_string(search.height), "--speed",
                                std::to_string(search.speed), "--time", std::to_string(c.seed), "--duration",
                                std::to_string(c.ms), "--png", prefix + ".png"},
                               env, prefix, error)) {
                // Renders already started in this batch are killed when the vector destroys their
                // Process objects.
                return std::nullopt;
            }
            renders.push_back(std::move(render));
        }
        // Every render in the batch must finish before any frame is compared.
        for (size_t i = first; i < end; ++i) {
            Process& render = *renders[i - first];
            auto status = render.WaitForExit(milliseconds(30000));
            if (!status || !ExitedWith(*status, 0)) {
                *error = "kestrane-render failed: " + (status ? DescribeStatus(*status) : "timed out") + "\n" +
                         render.Stderr();
                return std::nullopt;
            }
        }
        // Frames are checked in candidate order, so within a batch the nearest candidate wins.
        for (size_t i = first; i < end; ++i) {
            const std::string path = search.workDir + "/frame-" + std::to_string(i) + ".png";
            Image frame;
            std::string readError = ReadPngImage(path, &frame);
            // Each frame is deleted after reading so a long search does not fill the work folder.
            std::remove(path.c_str());
            if (!readError.empty()) {
                *error = readError;
                return std::nullopt;
            }
            if (frame == picture) return HeadlessMatch{candidates[i].seed, candidates[i].ms};
        }
    }
    // No frame matched: nullopt with error left empty, which callers tell apart from a failure.
    return std::nullopt;
}

// ----------------------------------------------------------------- fixture

const char* ProgramPath() { return KESTRANE_X11_PROGRAM; }
const char* RendererPath() { return KESTRANE_X11_RENDERER; }
// These paths are fixed when the tests are built.
const char* XdotoolPath() { return KESTRANE_X11_XDOTOOL; }

void X11Test::SetUp() {
    // Installed first, so X errors during setup or in any test are counted instead of ending the
    // process.
    InstallTolerantErrorHandler();
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the trailing XXXXXX in place, which is why pattern becomes the folder's
    // name.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrane-x11-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot create a work folder: " << std::strerror(errno);
    workDir_ = pattern;
    // This folder becomes XDG_CONFIG_HOME for every program the test launches.
    ASSERT_EQ(mkdir((workDir_ + "/config").c_str(), 0700), 0);
    std::string error;
    ASSERT_TRUE(server_.Start(ServerWidth(), ServerHeight(), workDir_ + "/xvfb.log", &error)) << error;
    display_ = XOpenDisplay(server_.Name().c_str());
    ASSERT_NE(display_, nullptr) << "cannot connect to " << server_.Name();
}

void X11Test::TearDown() {
    // The connection is closed only while the server lives; a test that killed the server has
    // already closed it.
    if (server_.Pid() > 0) CloseDisplay();
    display_ = nullptr;
    server_.Stop();
    if (workDir_.empty()) return;
    // A failed test keeps its logs, captures and traces for inspection; a passing one deletes
    // them.
    if (HasFailure()) {
        std::printf("the test's logs are kept in %s\n", workDir_.c_str());
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(workDir_, ignored);
}

void X11Test::CloseDisplay() {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
}

void X11Test::WriteSpeed(int speed) {
    // mkdir fails harmlessly when an earlier call already made the folder; the file is rewritten
    // each time.
    const std::string folder = workDir_ + "/config/kestrane";
    mkdir(folder.c_str(), 0700);
    std::ofstream out(folder + "/control.ini");
    out << "Speed=" << speed << "\n";
    ASSERT_TRUE(out.good());
}

std::vector<std::string> X11Test::ProgramEnvironment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env;
    // The program would pick a Wayland session over the test's X server.
    std::vector<std::string> replaced = {"DISPLAY", "WAYLAND_DISPLAY", "KESTRANE_DISPLAY", "XDG_CONFIG_HOME",
                                         "XSCREENSAVER_WINDOW"};
    // Any variable named in extra also drops the inherited one of that name.
    for (const std::string& e : extra) replaced.push_back(e.substr(0, e.find('=')));
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(replaced.begin(), replaced.end(), name) == replaced.end()) env.push_back(entry);
    }
    // The test's server and config folder are added after filtering, then extra comes last.
    env.push_back("DISPLAY=" + server_.Name());
    env.push_back("XDG_CONFIG_HOME=" + workDir_ + "/config");
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::unique_ptr<Process> X11Test::Launch(const std::vector<std::string>& args,
                                         const std::vector<std::string>& extraEnv) {
    // The program's path is always argv[0], so args holds only its arguments.
    std::vector<std::string> argv = {ProgramPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto process = std::make_unique<Process>();
    std::string error;
    // Each launch gets a numbered log prefix, shared with RunTool's counter, so no logs are
    // overwritten.
    const std::string prefix = workDir_ + "/kestrane-" + std::to_string(++launches_);
    // EXPECT rather than ASSERT, so a failed start still hands the caller a Process object.
    EXPECT_TRUE(process->Start(argv, ProgramEnvironment(extraEnv), prefix, &error)) << error;
    return process;
}

void X11Test::RunTool(const std::vector<std::string>& argv) {
    Process tool;
    std::string error;
    // The tool runs with the same environment as the program, so it acts on the test's server.
    const std::string prefix = workDir_ + "/tool-" + std::to_string(++launches_);
    ASSERT_TRUE(tool.Start(argv, ProgramEnvironment({}), prefix, &error)) << error;
    std::string commandLine;
    for (const std::string& arg : argv) commandLine += (commandLine.empty() ? "" : " ") + arg;
    // Blocks for up to 5 s; a tool that has not finished is killed by its Process destructor when
    // this returns.
    auto status = tool.WaitForExit(milliseconds(5000));
    ASSERT_TRUE(status.has_value()) << commandLine << " did not finish";
    EXPECT_TRUE(ExitedWith(*status, 0)) << commandLine << ": " << DescribeStatus(*status) << "\n" << tool.Stderr();
}

std::vector<Window> X11Test::SaverWindows(const std::vector<Window>& ignore) {
    std::vector<Window> out;
    for (Window w : MappedChildren(display_, root())) {
        if (std::find(ignore.begin(), ignore.end(), w) != ignore.end()) continue;
        auto g = GeometryOf(display_, w);
        // A saver window here is a mapped, override-redirect child of the root covering exactly
        // the whole screen from its origin.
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
            // The last is the topmost, since the list follows the stacking order.
            found = windows.back();
            return true;
        },
        timeout);
    return found;
}

bool X11Test::WaitForLines(Window window, milliseconds timeout) {
    // Polls every 20 ms for any non-grey pixel; a grey background such as 0x404040 never counts.
    return WaitUntil([&] { return CountColoured(Capture(display_, window)) > 0; }, timeout, milliseconds(20));
}

Image X11Test::FreezeAndCapture(Process& process, Window window) {
    // A process that cannot be stopped gives an empty image.
    if (!process.Stop()) return {};
    // What the program sent before it stopped may still be on its way
    // through the server: wait for two equal pictures in a row.
    Image previous = Capture(display_, window);
    Image current;
    const auto deadline = Clock::now() + milliseconds(2000);
    for (;;) {
        std::this_thread::sleep_for(milliseconds(40));
        current = Capture(display_, window);
        // The loop ends at the latest 2 s after it began, returning the last capture even if
        // pictures still differ.
        if (current == previous || Clock::now() >= deadline) break;
        previous = current;
    }
    // The process resumes whatever the captures showed.
    process.Continue();
    return current;
}

std::string X11Test::SaveScreenshot(const std::string& name, const Image& image) {
    const std::string folder = KESTRANE_X11_SCREENSHOT_DIR;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string path = folder + "/" + name;
    // Failing to write the file fails the test, but the path is still returned.
    std::string error = WritePngImage(path, image);
    EXPECT_TRUE(error.empty()) << error;
    std::printf("screenshot: %s\n", path.c_str());
    return path;
}

std::optional<HeadlessMatch> X11Test::CaptureAndMatch(Process& process, Window window, int speed,
                                                      int64_t calendarBefore, int64_t calendarAfter,
                                                      Clock::time_point shownAt, const std::string& screenshotName) {
    HeadlessSearch search;
    search.renderer = RendererPath();
    search.workDir = workDir_;
    search.speed = speed;
    // Seeds are every calendar second between the two readings and one on each side; before 100
    // and after 101 give 100, 101, 99, 102, and the stable sort prefers earlier ones.
    for (int64_t s = calendarBefore; s <= calendarAfter; ++s) search.seeds.push_back(s);
    search.seeds.push_back(calendarBefore - 1);
    search.seeds.push_back(calendarAfter + 1);
    // Up to three attempts, each with a new picture, since the program runs on between attempts.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Measured before freezing, so the picture is taken at or after this time, which the
        // search's weighting expects.
        const uint64_t elapsed = uint64_t(std::max<int64_t>(0, MsSince(shownAt)));
        Image shot = FreezeAndCapture(process, window);
        if (shot.pixels.empty()) {
            ADD_FAILURE() << "could not take a picture of window " << window << " (the program "
                          << (process.Running() ? "is running)" : "has ended)");
            return std::nullopt;
        }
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
        // The renderer's trace runs at least 3 s and 2 s past the elapsed time: 500 ms gives 3000,
        // 2500 ms gives 4500.
        search.untilMs = std::max<uint64_t>(3000, elapsed + 2000);
        std::string error;
        const auto searchStart = Clock::now();
        auto match = FindHeadlessFrame(shot, search, &error);
        // A search that failed ends at once instead of retrying.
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
        // The first match wins; after three misses nullopt is returned without an added failure,
        // leaving the verdict to the caller.
        if (match) return match;
        std::this_thread::sleep_for(milliseconds(100));
    }
    return std::nullopt;
}

}  // namespace x11test
