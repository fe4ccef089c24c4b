/*
 * Sets up one headless sway per test and lets the program and the tools reach it as clients. SetUp
 * runs the base fixture first, writes sway's configuration, starts sway (as an unprivileged user
 * when run as root), then finds its Wayland and IPC sockets in the runtime folder.
 * ProgramEnvironment reads those socket names, so the keyboard, the pointer and any later client
 * can only start after them. Screenshots come from grim as PNG files, and windows are found by
 * searching the text of sway's tree.
 */
#include "sway_test.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "support/e2e/unprivileged_user.h"

namespace waylandtest {

namespace {

// The user sway runs as when the tests run as root.
constexpr char kSwayUser[] = "kestrane-sway";

// An unset variable gives an empty string, so "PATH=" is still passed on.
std::string Getenv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The first entry of `dir` whose name starts with `prefix` and does not end
// in ".lock"; empty when there is none.
std::string EntryStartingWith(const std::string& dir, const std::string& prefix) {
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // The prefix test is a starts-with check; a name with ".lock" anywhere in it is
            // skipped, so a lock file beside a socket never counts.
            if (name.rfind(prefix, 0) == 0 && name.find(".lock") == std::string::npos) found = name;
        }
        closedir(d);
    }
    return found;
}

}  // namespace

SwayTest::SwayTest() : ProgramTest("wayland", KESTRANE_WAYLAND_PROGRAM, KESTRANE_WAYLAND_SCREENSHOT_DIR) {}

void SwayTest::SetUp() {
    ProgramTest::SetUp();
    // Without the base fixture's work folder nothing below can be created.
    if (HasFatalFailure()) return;
    // sway's user reads its configuration here.
    chmod(WorkDir().c_str(), 0755);
    runtimeDir_ = WorkDir() + "/run";
    // Mode 0700, so the folder must be handed to sway's user below when running as root.
    ASSERT_EQ(mkdir(runtimeDir_.c_str(), 0700), 0);

    std::vector<std::string> argv = {"sway", "-c", WorkDir() + "/sway.conf"};
    std::string error;
    if (geteuid() == 0) {
        const auto user = e2e::EnsureUnprivilegedUser(kSwayUser, WorkDir() + "/useradd", &error);
        ASSERT_TRUE(user) << error << "; sway refuses to run as root";
        ASSERT_EQ(chown(runtimeDir_.c_str(), user->uid, user->gid), 0);
        // Under root, sway's command line is wrapped to run as that user; the ownership change
        // above must come first.
        argv = e2e::RunAs(*user, argv);
    }
    {
        // The stream closes at the end of this block, so the file is complete before sway reads
        // it.
        std::ofstream config(WorkDir() + "/sway.conf");
        config << "xwayland disable\n"
               << "output HEADLESS-1 mode " << kWidth << "x" << kHeight << " position 0 0\n"
               << "default_border none\ndefault_floating_border none\n";
    }
    // Headless backend, software renderer and no real input devices: the seat gets input only from
    // the virtual keyboard and pointer started below.
    const std::vector<std::string> env = {"PATH=" + Getenv("PATH"), "HOME=" + WorkDir(),
                                          "XDG_RUNTIME_DIR=" + runtimeDir_, "WLR_BACKENDS=headless",
                                          "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
    ASSERT_TRUE(sway_.Start(argv, env, WorkDir() + "/sway", &error)) << error;
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
            waylandDisplay_ = EntryStartingWith(runtimeDir_, "wayland-");
            swaySocket_ = EntryStartingWith(runtimeDir_, "sway-ipc.");
            return !waylandDisplay_.empty() && !swaySocket_.empty();
        },
        milliseconds(10000)))
        << "sway did not start; its log:\n" << sway_.Stderr();
    // SWAYSOCK needs a full path, while WAYLAND_DISPLAY stays a bare name that clients look up
    // inside XDG_RUNTIME_DIR.
    swaySocket_ = runtimeDir_ + "/" + swaySocket_;
    // "-s 600000" makes wtype sleep, so its virtual keyboard stays attached long after SetUp
    // returns.
    ASSERT_TRUE(keyboard_.Start({"wtype", "-s", "600000"}, ProgramEnvironment({}), WorkDir() + "/wtype", &error))
        << error;
    ASSERT_TRUE(pointer_.Start({KESTRANE_WAYLAND_POINTER}, ProgramEnvironment({}), WorkDir() + "/pointer", &error))
        << error;
    // Polled every 50 ms for up to 5 s, as the two devices join the seat asynchronously.
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
            const std::string inputs = Swaymsg({"-t", "get_inputs"});
            return inputs.find("\"keyboard\"") != std::string::npos && inputs.find("\"pointer\"") != std::string::npos;
        },
        milliseconds(5000), milliseconds(50)))
        << "the seat has no keyboard or no pointer";
}

// Clients go before the compositor they are connected to.
void SwayTest::TearDown() {
    keyboard_.Kill();
    pointer_.Kill();
    sway_.Kill();
    ProgramTest::TearDown();
}

std::vector<std::string> SwayTest::ProgramEnvironment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env = {"PATH=" + Getenv("PATH"),        "HOME=" + WorkDir(),
                                    "XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + waylandDisplay_,
                                    "SWAYSOCK=" + swaySocket_,        "XDG_CONFIG_HOME=" + ConfigHome()};
    // Extra entries come last, after the fixed ones.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::string SwayTest::Swaymsg(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"swaymsg"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv);
}

void SwayTest::KillCompositor() { sway_.Kill(); }

void SwayTest::AddSecondOutput(int width, int height) {
    // sway names the created output HEADLESS-2 because HEADLESS-1 already exists.
    Swaymsg({"create_output"});
    Swaymsg({"output", "HEADLESS-2", "mode", std::to_string(width) + "x" + std::to_string(height), "position",
             std::to_string(kWidth), "0"});
    Swaymsg({"output", "HEADLESS-1", "position", "0", "0"});
}

Image SwayTest::ReadGrimPicture(const std::string& path) {
    Image image;
    const std::string error = e2e::ReadPngImage(path, &image);
    // Non-fatal: the test goes on with an empty image.
    if (!error.empty()) ADD_FAILURE() << error;
    return image;
}

Image SwayTest::Screenshot(const std::string& output) {
    const std::string path = WorkDir() + "/grim.png";
    std::vector<std::string> argv = {"grim"};
    // With an empty name grim captures the whole layout.
    if (!output.empty()) argv.insert(argv.end(), {"-o", output});
    argv.push_back(path);
    RunTool(argv);
    return ReadGrimPicture(path);
}

Image SwayTest::ScreenshotOf(const Rect& r) {
    const std::string path = WorkDir() + "/grim.png";
    // grim's geometry reads "x,y widthxheight", e.g. "1024,0 800x600".
    RunTool({"grim", "-g",
             std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                 std::to_string(r.height),
             path});
    return ReadGrimPicture(path);
}

// sway's tree lists a node's "rect" before its "name": each of our windows
// is the last rectangle before its title.
std::vector<Rect> SwayTest::WindowsTitled(const std::string& title) {
    const std::string tree = Swaymsg({"-t", "get_tree"});
    std::vector<Rect> found;
    const std::string key = "\"name\": \"" + title + "\"";
    static const std::regex rect(
        "\"rect\": \\{\\s*\"x\": (-?\\d+),\\s*\"y\": (-?\\d+),\\s*\"width\": (\\d+),\\s*\"height\": (\\d+)");
    for (size_t at = tree.find(key); at != std::string::npos; at = tree.find(key, at + 1)) {
        // Searches back from the title to the nearest "rect", which belongs to the same node; the
        // regex is only tried on the text between them.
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
    // Exact match, so a count of 0 waits for every window to be gone.
    return e2e::WaitUntil([&] { return WindowsTitled(title).size() == count; }, timeout, milliseconds(50));
}

}  // namespace waylandtest
