/*
 * Gives each test its own headless sway and the clients that talk to it. SetUp makes a work
 * directory holding the sway configuration, a config folder and a runtime folder, starts sway (as
 * a separate user when run as root), waits for its Wayland and IPC sockets, then starts the
 * keyboard and pointer helpers and waits until the seat lists both. ClientEnvironment reads the
 * socket names SetUp found, so the helpers that run swaymsg, grim or the program only work after
 * SetUp. TearDown kills all three processes and removes the work directory unless the test failed.
 */
#include "sway_harness.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace waylandtest {

namespace {

// The user sway runs as when the tests run as root: made once, kept.
constexpr char kSwayUser[] = "kestrane-sway";

// An unset variable and one set to "" both give "", so callers only test empty().
std::string Getenv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The first entry of `dir` whose name starts with `prefix` and does not end
// in ".lock"; empty when there is none.
std::string EntryStartingWith(const std::string& dir, const std::string& prefix) {
    // Each match overwrites found, so with several matches the one kept is whichever readdir
    // returns last; a name containing ".lock" anywhere is skipped, e.g. "wayland-1.lock".
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.rfind(prefix, 0) == 0 && name.find(".lock") == std::string::npos) found = name;
        }
        closedir(d);
    }
    return found;
}

}  // namespace

void SwayTest::SetUp() {
    const std::string tmp = Getenv("TMPDIR").empty() ? "/tmp" : Getenv("TMPDIR");
    std::string pattern = tmp + "/kestrane-wayland-XXXXXX";
    // mkdtemp rewrites the XXXXXX inside pattern's own buffer, so pattern then names the directory
    // it made.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    workDir_ = pattern;
    // sway's user reads its configuration here.
    chmod(workDir_.c_str(), 0755);
    ASSERT_EQ(mkdir((workDir_ + "/config").c_str(), 0700), 0);
    runtimeDir_ = workDir_ + "/run";
    ASSERT_EQ(mkdir(runtimeDir_.c_str(), 0700), 0);

    std::vector<std::string> argv = {"sway", "-c", workDir_ + "/sway.conf"};
    // As root, sway runs as kSwayUser: the user is made if missing, it is given the runtime folder
    // so it can put its sockets there, and setpriv goes in front of "sway", e.g. "setpriv
    // --reuid=N --regid=N --clear-groups sway -c ...".
    if (geteuid() == 0) {
        if (!getpwnam(kSwayUser)) {
            Process add;
            std::string error;
            ASSERT_TRUE(add.Start({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                                   kSwayUser},
                                  {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, workDir_ + "/useradd", &error))
                << error;
            // The exit status is not checked; whether useradd worked is judged by the getpwnam
            // below.
            add.WaitForExit(milliseconds(10000));
        }
        const passwd* user = getpwnam(kSwayUser);
        ASSERT_NE(user, nullptr) << "cannot make the user " << kSwayUser << " that sway runs as";
        ASSERT_EQ(chown(runtimeDir_.c_str(), user->pw_uid, user->pw_gid), 0);
        argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(user->pw_uid),
                                   "--regid=" + std::to_string(user->pw_gid), "--clear-groups"});
    }
    {
        // The block closes the stream, so the configuration is flushed before sway reads it.
        std::ofstream config(workDir_ + "/sway.conf");
        config << "xwayland disable\n"
               << "output HEADLESS-1 mode " << kWidth << "x" << kHeight << " position 0 0\n"
               << "default_border none\ndefault_floating_border none\n";
    }
    // The headless backend gives the single output HEADLESS-1 that the configuration sizes, and
    // wlroots is told to start with no input devices at all.
    const std::vector<std::string> env = {"PATH=" + Getenv("PATH"), "HOME=" + workDir_,
                                          "XDG_RUNTIME_DIR=" + runtimeDir_, "WLR_BACKENDS=headless",
                                          "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
    std::string error;
    ASSERT_TRUE(sway_.Start(argv, env, workDir_ + "/sway", &error)) << error;
    // Both names must appear: clients need the Wayland socket and swaymsg needs the IPC socket.
    ASSERT_TRUE(x11test::WaitUntil(
        [&] {
            waylandDisplay_ = EntryStartingWith(runtimeDir_, "wayland-");
            swaySocket_ = EntryStartingWith(runtimeDir_, "sway-ipc.");
            return !waylandDisplay_.empty() && !swaySocket_.empty();
        },
        milliseconds(10000)))
        << "sway did not start; its log:\n" << sway_.Stderr();
    // SWAYSOCK needs a full path, while WAYLAND_DISPLAY stays a bare name that resolves against
    // XDG_RUNTIME_DIR.
    swaySocket_ = runtimeDir_ + "/" + swaySocket_;
    // wtype with a long -s pause stays connected, so its virtual keyboard remains on the seat
    // while later wtype runs send the keys.
    ASSERT_TRUE(keyboard_.Start({"wtype", "-s", "600000"}, ClientEnvironment(), workDir_ + "/wtype", &error)) << error;
    ASSERT_TRUE(pointer_.Start({KESTRANE_WAYLAND_POINTER}, ClientEnvironment(), workDir_ + "/pointer", &error))
        << error;
    // Polls the input list every 50 ms for up to 5 s until a device of type "keyboard" and one of
    // type "pointer" appear.
    ASSERT_TRUE(x11test::WaitUntil(
        [&] {
            const std::string inputs = Swaymsg({"-t", "get_inputs"});
            return inputs.find("\"keyboard\"") != std::string::npos && inputs.find("\"pointer\"") != std::string::npos;
        },
        milliseconds(5000), milliseconds(50)))
        << "the seat has no keyboard or no pointer";
}

void SwayTest::TearDown() {
    keyboard_.Kill();
    pointer_.Kill();
    sway_.Kill();
    // An empty workDir_ means SetUp stopped before making the directory, so nothing is left to
    // remove.
    if (workDir_.empty()) return;
    // On failure the directory stays, with sway's and every client's logs under their prefixes.
    if (HasFailure()) {
        std::printf("the test's logs are kept in %s\n", workDir_.c_str());
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(workDir_, ignored);
}

std::vector<std::string> SwayTest::ClientEnvironment() const {
    return {"PATH=" + Getenv("PATH"), "HOME=" + workDir_, "XDG_RUNTIME_DIR=" + runtimeDir_,
            "WAYLAND_DISPLAY=" + waylandDisplay_, "SWAYSOCK=" + swaySocket_, "XDG_CONFIG_HOME=" + workDir_ + "/config"};
}

// mkdir's result is ignored, so a second call finds the folder already there; each call truncates
// control.ini to the one Speed line.
void SwayTest::WriteSpeed(int speed) {
    const std::string folder = workDir_ + "/config/kestrane";
    mkdir(folder.c_str(), 0700);
    std::ofstream out(folder + "/control.ini");
    out << "Speed=" << speed << "\n";
    ASSERT_TRUE(out.good());
}

// A missing file reads as an empty string.
std::string SwayTest::SettingsText() const {
    std::ifstream in(workDir_ + "/config/kestrane/control.ini", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// runs_ gives each client its own log prefix; a failure or the 5 s timeout records a test failure
// but stdout is still returned, and both log files are deleted afterwards.
std::string SwayTest::RunClient(const std::vector<std::string>& argv) {
    Process client;
    std::string error;
    const std::string prefix = workDir_ + "/client-" + std::to_string(runs_++);
    if (!client.Start(argv, ClientEnvironment(), prefix, &error)) {
        ADD_FAILURE() << error;
        return "";
    }
    auto status = client.WaitForExit(milliseconds(5000));
    if (!status || !x11test::ExitedWith(*status, 0)) {
        ADD_FAILURE() << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << " failed: "
                      << (status ? x11test::DescribeStatus(*status) : "timed out") << "\n" << client.Stderr();
    }
    std::string out = client.Stdout();
    std::remove((prefix + ".out").c_str());
    std::remove((prefix + ".err").c_str());
    return out;
}

std::string SwayTest::Swaymsg(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"swaymsg"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunClient(argv);
}

// The new output sits right of HEADLESS-1, at x = kWidth, so the layout is one wide strip.
void SwayTest::AddSecondOutput(int width, int height) {
    Swaymsg({"create_output"});
    Swaymsg({"output", "HEADLESS-2", "mode", std::to_string(width) + "x" + std::to_string(height), "position",
             std::to_string(kWidth), "0"});
    Swaymsg({"output", "HEADLESS-1", "position", "0", "0"});
}

Image SwayTest::Screenshot(const std::string& output) {
    const std::string path = workDir_ + "/grim.png";
    std::vector<std::string> argv = {"grim"};
    // With no output named grim captures every output; it shares grim.png with ScreenshotOf, so
    // each call overwrites the last picture.
    if (!output.empty()) argv.insert(argv.end(), {"-o", output});
    argv.push_back(path);
    RunClient(argv);
    Image image;
    const std::string error = x11test::ReadPngImage(path, &image);
    if (!error.empty()) ADD_FAILURE() << error;
    return image;
}

Image SwayTest::ScreenshotOf(const Rect& r) {
    const std::string path = workDir_ + "/grim.png";
    // grim's geometry is "x,y wxh": Rect{10, 20, 300, 200} becomes "10,20 300x200".
    RunClient({"grim", "-g",
               std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                   std::to_string(r.height),
               path});
    Image image;
    const std::string error = x11test::ReadPngImage(path, &image);
    if (!error.empty()) ADD_FAILURE() << error;
    return image;
}

std::string SwayTest::SaveScreenshot(const std::string& name, const Image& image) {
    // The folder lies outside the work directory, so screenshots survive TearDown.
    const std::string folder = KESTRANE_WAYLAND_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    const std::string error = x11test::WritePngImage(path, image);
    if (!error.empty()) ADD_FAILURE() << error;
    std::printf("screenshot: %s\n", path.c_str());
    return path;
}

std::unique_ptr<Process> SwayTest::Launch(const std::vector<std::string>& args,
                                          const std::vector<std::string>& extraEnv) {
    std::vector<std::string> argv = {KESTRANE_WAYLAND_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = ClientEnvironment();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    auto process = std::make_unique<Process>();
    std::string error;
    // The process is returned even if it failed to start, so the test reports that failure and
    // carries on.
    if (!process->Start(argv, env, workDir_ + "/kestrane-" + std::to_string(runs_++), &error)) ADD_FAILURE() << error;
    return process;
}

// sway's tree lists a node's "rect" before its "name": each of our windows
// is the last rectangle before its title.
std::vector<Rect> SwayTest::WindowsTitled(const std::string& title) {
    const std::string tree = Swaymsg({"-t", "get_tree"});
    std::vector<Rect> found;
    const std::string key = "\"name\": \"" + title + "\"";
    static const std::regex rect(
        "\"rect\": \\{\\s*\"x\": (-?\\d+),\\s*\"y\": (-?\\d+),\\s*\"width\": (\\d+),\\s*\"height\": (\\d+)");
    // The key includes the closing quote, so "Kestrane" does not match "Kestrane Screen Saver";
    // for each hit the nearest earlier "rect" is parsed from the text between them.
    for (size_t at = tree.find(key); at != std::string::npos; at = tree.find(key, at + 1)) {
        const size_t from = tree.rfind("\"rect\": {", at);
        if (from == std::string::npos) continue;
        std::smatch m;
        const std::string part = tree.substr(from, at - from);
        if (std::regex_search(part, m, rect)) {
            found.push_back(Rect{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])});
        }
    }
    return found;
}

bool SwayTest::WaitForWindows(const std::string& title, size_t count, milliseconds timeout) {
    // Waits for exactly count windows every 50 ms, so a count of 0 waits for a window to go.
    return x11test::WaitUntil([&] { return WindowsTitled(title).size() == count; }, timeout, milliseconds(50));
}

}  // namespace waylandtest
