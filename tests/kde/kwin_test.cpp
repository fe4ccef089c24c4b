/*
 * Sets up a real, headless KWin for each end-to-end test and drives it through helper programs.
 * StartKWin must run first. It makes the runtime and KWin folders, and, when running as root, an
 * unprivileged user who owns them. It copies kwin_wayland and the two helpers there, then starts a
 * private dbus-daemon, KWin on its socket and a held input device, in that order, each waiting for
 * the previous one to be ready. The later input, screenshot and script calls reuse the paths, bus
 * address and log set there, and every command goes through AsKWinUser. TearDown stops the three
 * processes in reverse order.
 */
#include "kwin_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kdetest {

namespace {

// The user KWin runs as when the tests run as root.
constexpr char kKWinUser[] = "kestrane-kwin";
// The Wayland socket KWin creates inside runtimeDir_. StartKWin waits for it, and
// ProgramEnvironment gives its name to clients as WAYLAND_DISPLAY.
constexpr char kSocket[] = "kestrane-kwin";

// An unset variable gives an empty string, so the "PATH=" entries are still built rather than
// constructing a std::string from null.
std::string Getenv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The readiness signal for the bus and KWin: true only when the path exists and is a socket. A
// missing path or any other file type gives false.
bool IsSocket(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISSOCK(s.st_mode);
}

// getline drops a trailing empty field, so "a\tb\t" gives two fields and an empty line gives none,
// which the field-count check in Windows relies on.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

}  // namespace

KWinTest::KWinTest() : ProgramTest("kde", KESTRANE_KDE_PROGRAM, KESTRANE_KDE_SCREENSHOT_DIR) {}

// user_ is set only by StartKWin when the effective uid is 0. Before that, or when not root, argv
// comes back unchanged.
std::vector<std::string> KWinTest::AsKWinUser(const std::vector<std::string>& argv) const {
    return user_ ? e2e::RunAs(*user_, argv) : argv;
}

void KWinTest::StartKWin(int outputs, double scale) {
    // KWin's user reads its scripts and the logs here.
    chmod(WorkDir().c_str(), 0755);
    runtimeDir_ = WorkDir() + "/run";
    kwinDir_ = WorkDir() + "/kwin";
    // mkdir fails on an existing folder, so a second StartKWin in one test stops here. ASSERT_*
    // returns from StartKWin at the first failure.
    ASSERT_EQ(mkdir(runtimeDir_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(kwinDir_.c_str(), 0755), 0);
    std::string error;
    if (geteuid() == 0) {
        user_ = e2e::EnsureUnprivilegedUser(kKWinUser, WorkDir() + "/useradd", &error);
        ASSERT_TRUE(user_) << error << "; KWin runs as an unprivileged user";
        // The runtime folder is 0700, so KWin's user could not use it as XDG_RUNTIME_DIR while
        // root owns it.
        ASSERT_EQ(chown(runtimeDir_.c_str(), user_->uid, user_->gid), 0);
        ASSERT_EQ(chown(kwinDir_.c_str(), user_->uid, user_->gid), 0);
    }
    // Debian's kwin_wayland carries a file capability (cap_sys_resource)
    // that a container refuses to grant ("Operation not permitted"); a copy
    // carries none. The helpers are copied too, where KWin's user surely
    // reads them, whatever the folders of the build allow.
    const std::string kwin = kwinDir_ + "/kwin_wayland";
    // Stored for Input, Screenshot and RunScript, which run these copies rather than the build's
    // files.
    input_ = kwinDir_ + "/kestrane-test-kwin-input";
    session_ = kwinDir_ + "/kwin_session.py";
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"/usr/bin/kwin_wayland", kwin},
                                   {KESTRANE_KDE_INPUT, input_},
                                   {KESTRANE_KDE_SESSION, session_}}) {
        std::error_code copyError;
        // With default options, copy_file fails if the target exists. The error_code form puts the
        // reason into the assertion message instead of throwing.
        std::filesystem::copy_file(from, to, copyError);
        ASSERT_FALSE(copyError) << "cannot copy " << from << ": " << copyError.message();
        // The copies are made by the test's user, so 0755 is what lets KWin's user execute them.
        ASSERT_EQ(chmod(to.c_str(), 0755), 0);
    }

    // A session bus of KWin's own, as dbus-run-session would give it, but
    // one the test ends itself.
    const std::string busSocket = kwinDir_ + "/bus";
    // Kept so ProgramEnvironment points clients at this same bus.
    busAddress_ = "unix:path=" + busSocket;
    // Shared by the bus and KWin. HOME and XDG_CONFIG_HOME point into kwinDir_, while the program
    // under test gets WorkDir and ConfigHome from ProgramEnvironment.
    const std::vector<std::string> env = {"PATH=" + Getenv("PATH"),
                                          "HOME=" + kwinDir_,
                                          "XDG_RUNTIME_DIR=" + runtimeDir_,
                                          "XDG_CONFIG_HOME=" + kwinDir_ + "/config",
                                          "DBUS_SESSION_BUS_ADDRESS=" + busAddress_,
                                          "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1",
                                          "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1"};
    ASSERT_TRUE(bus_.Start(AsKWinUser({"dbus-daemon", "--session", "--nofork", "--address=" + busAddress_}), env,
                           WorkDir() + "/dbus", &error))
        << error;
    // Waiting ends when the socket appears or the daemon exits, so an early crash fails at once
    // instead of after 10 s. The Running check then tells which one happened.
    ASSERT_TRUE(e2e::WaitUntil([&] { return IsSocket(busSocket) || !bus_.Running(); }, milliseconds(10000),
                               milliseconds(20)));
    ASSERT_TRUE(bus_.Running()) << "no session bus: " << bus_.Stderr();

    // Stream formatting prints 1 as "1" and 1.5 as "1.5", where std::to_string would give
    // "1.500000".
    std::ostringstream scaleText;
    scaleText << scale;
    const std::string logPrefix = WorkDir() + "/kwin";
    // The ".err" file under the same prefix passed to kwin_.Start. RunScript hands it to the
    // session helper.
    kwinLog_ = logPrefix + ".err";
    ASSERT_TRUE(kwin_.Start(AsKWinUser({kwin, "--virtual", "--width", std::to_string(kWidth), "--height",
                                        std::to_string(kHeight), "--scale", scaleText.str(), "--output-count",
                                        std::to_string(outputs), "--no-lockscreen", "--no-global-shortcuts",
                                        "--no-kactivities", "--socket", kSocket}),
                            env, logPrefix, &error))
        << error;
    // The socket sits at runtimeDir_ + "/" + kSocket, as XDG_RUNTIME_DIR tells KWin. 15 s are
    // allowed, polled every 20 ms.
    ASSERT_TRUE(e2e::WaitUntil([&] { return IsSocket(runtimeDir_ + "/" + kSocket) || !kwin_.Running(); },
                               milliseconds(15000), milliseconds(20)));
    ASSERT_TRUE(kwin_.Running()) << "KWin did not start; its log:\n" << kwin_.Stderr();
    // Once the device is made, the seat has a pointer.
    ASSERT_TRUE(device_.Start(AsKWinUser({input_, "hold"}), ProgramEnvironment({}),
                              WorkDir() + "/input-device", &error))
        << error;
    // The exact output "ready\n" is required. An exited device also ends the wait, but it is
    // reported only at the check after the script wait.
    ASSERT_TRUE(e2e::WaitUntil([&] { return device_.Stdout() == "ready\n" || !device_.Running(); },
                               milliseconds(10000), milliseconds(20)));
    // KWin answers a script once its workspace is up: from then on windows
    // are placed and shown.
    ASSERT_TRUE(e2e::WaitUntil([&] { return !RunScript("print(\"up\");").empty(); }, milliseconds(10000),
                               milliseconds(100)))
        << "KWin runs no scripts; its log:\n" << kwin_.Stderr();
    ASSERT_TRUE(device_.Running()) << "no input device: " << device_.Stderr();
}

// Stops the device (a KWin client) first, then KWin, then the bus KWin uses, all before the base
// class's teardown.
void KWinTest::TearDown() {
    device_.Kill();
    kwin_.Kill();
    bus_.Kill();
    ProgramTest::TearDown();
}

// Unlike KWin's env, HOME is the work folder and settings come from ConfigHome. `extra` is
// appended after these six entries.
std::vector<std::string> KWinTest::ProgramEnvironment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env = {"PATH=" + Getenv("PATH"),
                                    "HOME=" + WorkDir(),
                                    "XDG_RUNTIME_DIR=" + runtimeDir_,
                                    "WAYLAND_DISPLAY=" + std::string(kSocket),
                                    "DBUS_SESSION_BUS_ADDRESS=" + busAddress_,
                                    "XDG_CONFIG_HOME=" + ConfigHome()};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Only KWin dies: bus_ and device_ keep running until TearDown.
void KWinTest::KillCompositor() { kwin_.Kill(); }

// One run of the helper per call. For example, MovePointerTo(10, 20) runs {input_, "move", "10",
// "20"} as KWin's user.
void KWinTest::Input(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {input_};
    argv.insert(argv.end(), args.begin(), args.end());
    RunTool(AsKWinUser(argv));
}

void KWinTest::Keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"key"};
    args.insert(args.end(), names.begin(), names.end());
    Input(args);
}
void KWinTest::MovePointerTo(int x, int y) { Input({"move", std::to_string(x), std::to_string(y)}); }
void KWinTest::MovePointerBy(int dx, int dy) { Input({"motion", std::to_string(dx), std::to_string(dy)}); }
void KWinTest::Click() { Input({"click"}); }

// A read error is a non-fatal failure and returns a default Image. The file is removed either way,
// so the next shot cannot find a stale picture.
Image KWinTest::ReadPicture(const std::string& path) {
    Image image;
    const std::string error = e2e::ReadPngImage(path, &image);
    if (!error.empty()) ADD_FAILURE() << error;
    std::remove(path.c_str());
    return image;
}

Image KWinTest::Screenshot(const std::string& output) {
    // Screenshot and ScreenshotOf write to the same path; ReadPicture deletes it after each read.
    const std::string path = kwinDir_ + "/shot.png";
    RunTool(AsKWinUser({"/usr/bin/python3", session_, "shot", path, "screen", output}));
    return ReadPicture(path);
}

Image KWinTest::ScreenshotOf(int x, int y, int width, int height) {
    const std::string path = kwinDir_ + "/shot.png";
    RunTool(AsKWinUser({"/usr/bin/python3", session_, "shot", path, "area", std::to_string(x),
                        std::to_string(y), std::to_string(width), std::to_string(height)}));
    return ReadPicture(path);
}

std::vector<std::string> KWinTest::RunScript(const std::string& body) {
    // The counter makes each script's tag unique: the third call uses "kestrane-3" and the file
    // kwinDir_/kestrane-3.js. The begin and end prints mark the body's output with that tag.
    const std::string tag = "kestrane-" + std::to_string(++scripts_);
    const std::string path = kwinDir_ + "/" + tag + ".js";
    {
        std::ofstream script(path);
        script << "print(\"" << tag << " begin\");\n" << body << "\nprint(\"" << tag << " end\");\n";
    }
    // Readable by KWin's user even when root wrote the file.
    chmod(path.c_str(), 0644);
    Process tool;
    std::string error;
    const std::string prefix = LogPrefix("script");
    // A helper that cannot start records a non-fatal failure and yields no lines.
    if (!tool.Start(AsKWinUser({"/usr/bin/python3", session_, "script", path, tag, kwinLog_}),
                    ProgramEnvironment({}), prefix, &error)) {
        ADD_FAILURE() << error;
        return {};
    }
    // Quietly: StartKWin asks before KWin can answer.
    auto status = tool.WaitForExit(milliseconds(8000));
    // The script file goes in every case, but the helper's .out and .err are removed only after a
    // successful run, so a failed run leaves them for inspection.
    std::remove(path.c_str());
    if (!status || !e2e::ExitedWith(*status, 0)) return {};
    std::vector<std::string> lines;
    std::stringstream out(tool.Stdout());
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    std::remove((prefix + ".out").c_str());
    std::remove((prefix + ".err").c_str());
    return lines;
}

std::vector<KWinWindow> KWinTest::Windows() {
    // One tab-joined line per window, with 15 fields in the order the indices below read them.
    const std::vector<std::string> lines = RunScript(R"(
var list = workspace.clientList();
for (var i = 0; i < list.length; ++i) {
    var w = list[i], g = w.frameGeometry;
    print(["window", w.caption, g.x, g.y, g.width, g.height, w.fullScreen ? 1 : 0, w.active ? 1 : 0,
           w.minSize.width, w.minSize.height, w.maxSize.width, w.maxSize.height, w.resourceClass, w.pid,
           w.layer].join("\t"));
})");
    std::vector<KWinWindow> windows;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = Fields(line);
        // Any other printed line is skipped, as is a window whose caption holds a tab, since the
        // extra field breaks the count.
        if (f.size() != 15 || f[0] != "window") continue;
        KWinWindow w;
        w.caption = f[1];
        // stoi reads a leading integer, so "10.5" gives 10. A field that does not start with a
        // number throws.
        w.x = std::stoi(f[2]);
        w.y = std::stoi(f[3]);
        w.width = std::stoi(f[4]);
        w.height = std::stoi(f[5]);
        w.fullScreen = f[6] == "1";
        w.active = f[7] == "1";
        w.minWidth = std::stoi(f[8]);
        w.minHeight = std::stoi(f[9]);
        w.maxWidth = std::stoi(f[10]);
        w.maxHeight = std::stoi(f[11]);
        w.resourceClass = f[12];
        w.pid = std::stoi(f[13]);
        w.layer = std::stoi(f[14]);
        windows.push_back(w);
    }
    return windows;
}

// Matches the window's pid against the process's. Each call runs a fresh script.
std::vector<KWinWindow> KWinTest::WindowsOf(const Process& program) {
    std::vector<KWinWindow> found;
    for (const KWinWindow& w : Windows()) {
        if (w.pid == program.Pid()) found.push_back(w);
    }
    return found;
}

bool KWinTest::WaitForWindows(const Process& program, size_t count, milliseconds timeout) {
    // Requires exactly `count` windows, so a process with more keeps the wait going. Polls every
    // 50 ms, each poll running a script.
    return e2e::WaitUntil([&] { return WindowsOf(program).size() == count; }, timeout, milliseconds(50));
}

}  // namespace kdetest
