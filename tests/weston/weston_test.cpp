#include "weston_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/e2e/unprivileged_user.h"

namespace westontest {

namespace {

// The user weston runs as when the tests run as root.
constexpr char kWestonUser[] = "kestrane-weston";
constexpr char kSocket[] = "kestrane-weston";

std::string Getenv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> Split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace

const char* BackendName(Backend backend) { return backend == Backend::Headless ? "Headless" : "X11"; }

Image Crop(const Image& image, const Rect& r) {
    Image out{r.width, r.height, {}};
    out.pixels.reserve(size_t(r.width) * size_t(r.height));
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < image.width && y < image.height;
            out.pixels.push_back(inside ? image.At(x, y) : 0xFF00FF);  // magenta: off the picture
        }
    }
    return out;
}

WestonTest::WestonTest(Backend backend)
    : ProgramTest("weston", KESTRANE_WESTON_PROGRAM, KESTRANE_WESTON_SCREENSHOT_DIR), backend_(backend) {}

void WestonTest::SetUp() {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    // weston's user reads its configuration here.
    chmod(WorkDir().c_str(), 0755);
    runtimeDir_ = WorkDir() + "/run";
    ASSERT_EQ(mkdir(runtimeDir_.c_str(), 0700), 0);
    {
        // No panel, a black desktop, never idle or locked, and no
        // animations (the desktop fades in from black at start, which
        // darkens the first second's pictures): nothing of weston's own
        // shows or changes while a test looks.
        std::ofstream config(WorkDir() + "/weston.ini");
        config << "[core]\nidle-time=0\n"
               << "[shell]\npanel-position=none\nbackground-color=0xff000000\nlocking=false\n"
               << "startup-animation=none\nanimation=none\nclose-animation=none\nfocus-animation=none\n";
        if (backend_ == Backend::X11) {
            config << "[output]\nname=X1\nmode=" << kFirstOutput.width << "x" << kFirstOutput.height << "\n"
                   << "[output]\nname=X2\nmode=" << kSecondOutput.width << "x" << kSecondOutput.height << "\n";
        }
    }
    chmod((WorkDir() + "/weston.ini").c_str(), 0644);

    std::vector<std::string> argv = {"weston", "--socket=" + std::string(kSocket), "--use-pixman", "--debug",
                                     "--config=" + WorkDir() + "/weston.ini"};
    std::vector<std::string> env = {"PATH=" + Getenv("PATH"), "HOME=" + WorkDir(), "XDG_RUNTIME_DIR=" + runtimeDir_};
    std::string error;
    if (backend_ == Backend::Headless) {
        argv.insert(argv.end(), {"--backend=headless-backend.so", "--width=" + std::to_string(kFirstOutput.width),
                                 "--height=" + std::to_string(kFirstOutput.height)});
    } else {
        // Xvfb's screen is the layout: a place on it is the same place in weston.
        ASSERT_TRUE(xvfb_.Start(kSecondOutput.x + kSecondOutput.width, kFirstOutput.height, WorkDir() + "/xvfb", &error))
            << error;
        argv.insert(argv.end(), {"--backend=x11-backend.so", "--output-count=2"});
        env.push_back("DISPLAY=" + xvfb_.Name());
    }
    if (geteuid() == 0) {
        const auto user = e2e::EnsureUnprivilegedUser(kWestonUser, WorkDir() + "/useradd", &error);
        ASSERT_TRUE(user) << error << "; weston runs as an unprivileged user";
        ASSERT_EQ(chown(runtimeDir_.c_str(), user->uid, user->gid), 0);
        argv = e2e::RunAs(*user, argv);
    }
    ASSERT_TRUE(weston_.Start(argv, env, WorkDir() + "/weston", &error)) << error;
    struct stat info {};
    ASSERT_TRUE(e2e::WaitUntil([&] { return stat((runtimeDir_ + "/" + kSocket).c_str(), &info) == 0; },
                               milliseconds(10000), milliseconds(20)))
        << "weston did not start; its log:\n" << weston_.Stderr();
    if (backend_ == Backend::X11) {
        PlaceSecondOutputWindow();
        // weston's X11 backend moves its pointer by the X pointer's moves,
        // from where it last saw it. At start it can see the X pointer
        // enter its first window before it can put its own pointer there,
        // and its pointer is off by that much from then on. Entering one of
        // its windows anew puts the pointer where the X pointer is: the X
        // pointer waits where no output is, and comes in from there.
        Xdotool({"mousemove", std::to_string(kOffOutputs.x), std::to_string(kOffOutputs.y)});
    }
}

void WestonTest::TearDown() {
    weston_.Kill();
    xvfb_.Stop();
    ProgramTest::TearDown();
}

// weston opens each output as an X window at 0,0; the second one goes right
// of the first, where it is in weston's layout. weston makes its outputs
// before it listens on its socket, so they are there by now.
void WestonTest::PlaceSecondOutputWindow() {
    const std::vector<std::string> windows = Split(Xdotool({"search", "--class", "Weston"}));
    ASSERT_EQ(windows.size(), 2u) << "weston's X windows";
    for (const std::string& id : windows) {
        if (Xdotool({"getwindowname", id}).find("X2") != std::string::npos) {
            Xdotool({"windowmove", "--sync", id, std::to_string(kSecondOutput.x), std::to_string(kSecondOutput.y)});
            return;
        }
    }
    FAIL() << "no X window of weston's second output";
}

std::vector<std::string> WestonTest::ProgramEnvironment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env = {"PATH=" + Getenv("PATH"), "HOME=" + WorkDir(), "XDG_RUNTIME_DIR=" + runtimeDir_,
                                    "WAYLAND_DISPLAY=" + std::string(kSocket), "XDG_CONFIG_HOME=" + ConfigHome()};
    // No DISPLAY, even on the X11 backend: the program sees weston alone,
    // and Xdotool names Xvfb itself.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

void WestonTest::KillCompositor() { weston_.Kill(); }

std::string WestonTest::Xdotool(const std::vector<std::string>& args) {
    if (backend_ != Backend::X11) {
        ADD_FAILURE() << "the headless backend has no seat to drive";
        return "";
    }
    std::vector<std::string> argv = {"env", "DISPLAY=" + xvfb_.Name(), "xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv);
}

// weston-screenshooter writes a PNG named after the time into the folder
// it runs in: each picture gets a folder of its own.
Image WestonTest::Screenshot() {
    const std::string folder = WorkDir() + "/screenshot-" + std::to_string(++screenshots_);
    mkdir(folder.c_str(), 0700);
    RunTool({"sh", "-c", "cd \"$0\" && exec weston-screenshooter", folder});
    Image image;
    std::string path;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) path = entry.path();
    if (path.empty()) {
        ADD_FAILURE() << "weston-screenshooter wrote no picture";
        return image;
    }
    const std::string error = e2e::ReadPngImage(path, &image);
    if (!error.empty()) ADD_FAILURE() << error;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return image;
}

// A toplevel's view in the scene graph reads
//   View 0 (role xdg_toplevel, ..., top-level window 'TITLE' of APP, 0x...):
//           position: (x0, y0) -> (x1, y1)
std::vector<Rect> WestonTest::WindowsTitled(const std::string& title) {
    const std::string graph = RunTool({"weston-debug", "scene-graph"});
    static const std::regex view(
        R"(role xdg_toplevel, [^\n]*top-level window '([^'\n]*)' of [^\n]*\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))");
    std::vector<Rect> found;
    for (auto it = std::sregex_iterator(graph.begin(), graph.end(), view); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[1] != title) continue;
        const int x0 = std::stoi(m[2]), y0 = std::stoi(m[3]), x1 = std::stoi(m[4]), y1 = std::stoi(m[5]);
        found.push_back(Rect{x0, y0, x1 - x0, y1 - y0});
    }
    return found;
}

int WestonTest::FullscreenBackdrops(const std::string& title) {
    const std::string graph = RunTool({"weston-debug", "scene-graph"});
    const std::string key = "black background surface for top-level window '" + title + "'";
    int n = 0;
    for (size_t at = graph.find(key); at != std::string::npos; at = graph.find(key, at + 1)) ++n;
    return n;
}

bool WestonTest::WaitForWindows(const std::string& title, size_t count, milliseconds timeout) {
    return e2e::WaitUntil([&] { return WindowsTitled(title).size() == count; }, timeout, milliseconds(50));
}

}  // namespace westontest
