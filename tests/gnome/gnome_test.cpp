#include "gnome_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>

#include "support/e2e/unprivileged_user.h"

namespace gnometest {

namespace {

// The user the shell runs as when the tests run as root: it would run as
// root, but a desktop session never does, and its files are then the
// user's own, as on a real desktop.
constexpr char kShellUser[] = "kestrane-gnome";

std::string Getenv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Both buses: listening where --address says, any user of the machine may
// connect (the test may be root while the shell is not), and no service is
// started on demand, so the shell's helpers (the calendar, evolution, gvfs,
// the accessibility bus) stay away and every call to them fails at once.
constexpr char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// The shell's settings (GSETTINGS_BACKEND=keyfile): no animations, so it is
// ready sooner and nothing is half-way when a picture is taken; no
// notification banners (a desktop without a display manager announces that
// the screen cannot be locked); a plain background, quick to draw.
constexpr char kShellSettings[] = R"([org/gnome/desktop/interface]
enable-animations=false

[org/gnome/desktop/notifications]
show-banners=false

[org/gnome/desktop/background]
picture-options='none'
primary-color='#204060'
)";

// The virtual devices live in the shell's JavaScript heap, so they outlive
// the Eval call that made them: made once, before any program connects, the
// seat has a keyboard and a pointer from the start.
constexpr char kSetUpScript[] =
    "const seat = imports.gi.Clutter.get_default_backend().get_default_seat();"
    "const Type = imports.gi.Clutter.InputDeviceType;"
    "globalThis.kestraneKeyboard = seat.create_virtual_device(Type.KEYBOARD_DEVICE);"
    "globalThis.kestranePointer = seat.create_virtual_device(Type.POINTER_DEVICE);"
    "Main.overview.hide();"
    "'ready'";

// gdbus prints the reply as a GVariant: (true, '<text>'), the text quoted
// and escaped as GVariant text. Returns the text, unescaped, or false.
bool ParseEvalReply(const std::string& reply, bool* success, std::string* text) {
    const size_t comma = reply.find(", ");
    if (reply.rfind("(", 0) != 0 || comma == std::string::npos || comma + 2 >= reply.size()) return false;
    *success = reply.compare(1, 4, "true") == 0;
    const char quote = reply[comma + 2];
    if (quote != '\'' && quote != '"') return false;
    text->clear();
    for (size_t i = comma + 3; i < reply.size(); ++i) {
        if (reply[i] == '\\' && i + 1 < reply.size()) {
            const char c = reply[++i];
            *text += c == 'n' ? '\n' : c;
        } else if (reply[i] == quote) {
            break;
        } else {
            *text += reply[i];
        }
    }
    // Eval hands JSON: a string comes in double quotes.
    if (text->size() >= 2 && text->front() == '"' && text->back() == '"') *text = text->substr(1, text->size() - 2);
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

}  // namespace

GnomeTest::GnomeTest() : ProgramTest("gnome", KESTRANE_GNOME_PROGRAM, KESTRANE_GNOME_SCREENSHOT_DIR) {}

void GnomeTest::SetUp() {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    // The shell's user reads the bus configuration and the settings here.
    chmod(WorkDir().c_str(), 0755);
    runtimeDir_ = WorkDir() + "/run";
    shotsDir_ = WorkDir() + "/shots";
    shellHome_ = WorkDir() + "/shell-home";
    for (const std::string& dir : {runtimeDir_, shotsDir_, shellHome_, shellHome_ + "/.config",
                                   shellHome_ + "/.config/glib-2.0", shellHome_ + "/.config/glib-2.0/settings"}) {
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << dir;
    }
    // The shell starts the input method daemon by itself, which puts
    // itself in a process group of its own and could outlive the test: the
    // shell finds `true` under its name first.
    const std::string shellBin = WorkDir() + "/shell-bin";
    ASSERT_EQ(mkdir(shellBin.c_str(), 0755), 0);
    ASSERT_EQ(symlink("/bin/true", (shellBin + "/ibus-daemon").c_str()), 0);
    std::ofstream(WorkDir() + "/bus.conf") << kBusConfig;
    std::ofstream(shellHome_ + "/.config/glib-2.0/settings/keyfile") << kShellSettings;
    chmod((WorkDir() + "/bus.conf").c_str(), 0644);

    std::optional<e2e::UnprivilegedUser> user;
    if (geteuid() == 0) {
        std::string error;
        user = e2e::EnsureUnprivilegedUser(kShellUser, WorkDir() + "/useradd", &error);
        ASSERT_TRUE(user) << error;
        for (const std::string& path :
             {runtimeDir_, shotsDir_, shellHome_, shellHome_ + "/.config", shellHome_ + "/.config/glib-2.0",
              shellHome_ + "/.config/glib-2.0/settings", shellHome_ + "/.config/glib-2.0/settings/keyfile"}) {
            ASSERT_EQ(chown(path.c_str(), user->uid, user->gid), 0) << path;
        }
    }
    const auto asShellUser = [&](std::vector<std::string> argv) { return user ? e2e::RunAs(*user, argv) : argv; };

    sessionBus_ = "unix:path=" + runtimeDir_ + "/bus";
    systemBus_ = "unix:path=" + runtimeDir_ + "/system-bus";
    const std::vector<std::string> env = {"PATH=" + shellBin + ":" + Getenv("PATH"),
                                          "HOME=" + shellHome_,
                                          "XDG_RUNTIME_DIR=" + runtimeDir_,
                                          "XDG_CONFIG_HOME=" + shellHome_ + "/.config",
                                          "GSETTINGS_BACKEND=keyfile",
                                          "DBUS_SESSION_BUS_ADDRESS=" + sessionBus_,
                                          "DBUS_SYSTEM_BUS_ADDRESS=" + systemBus_};
    std::string error;
    for (auto [daemon, address, name] : {std::tuple{&systemBusDaemon_, systemBus_, "system-bus"},
                                         std::tuple{&sessionBusDaemon_, sessionBus_, "session-bus"}}) {
        ASSERT_TRUE(daemon->Start(asShellUser({"dbus-daemon", "--config-file=" + WorkDir() + "/bus.conf", "--nofork",
                                               "--address=" + address}),
                                  env, WorkDir() + "/" + name, &error))
            << error;
    }
    ASSERT_TRUE(e2e::WaitUntil(
        [&] {
            struct stat st;
            return stat((runtimeDir_ + "/bus").c_str(), &st) == 0 && stat((runtimeDir_ + "/system-bus").c_str(), &st) == 0;
        },
        milliseconds(5000)))
        << "the message buses did not start:\n"
        << systemBusDaemon_.Stderr() << sessionBusDaemon_.Stderr();

    std::vector<std::string> argv = {"gnome-shell", "--headless", "--unsafe-mode", "--wayland", "--no-x11",
                                     "--wayland-display", "wayland-gnome", "--virtual-monitor",
                                     std::to_string(kWidth) + "x" + std::to_string(kHeight)};
    if (secondMonitor_) {
        argv.insert(argv.end(),
                    {"--virtual-monitor", std::to_string(kSecondWidth) + "x" + std::to_string(kSecondHeight)});
    }
    ASSERT_TRUE(shell_.Start(asShellUser(argv), env, WorkDir() + "/gnome-shell", &error)) << error;
    // Ready when its start-up is over: until then it covers the screen,
    // keeps input from the windows and clips them to the primary monitor.
    std::string reply;
    const bool started = e2e::WaitUntil(
        [&] {
            std::string ignored;
            return shell_.Running() &&
                   Gdbus({"call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
                          "--method", "org.gnome.Shell.Eval", "Main.layoutManager._startingUp"},
                         &reply, &ignored) &&
                   reply.find("'false'") != std::string::npos;
        },
        milliseconds(30000), milliseconds(100));
    ASSERT_TRUE(started) << "GNOME Shell did not start; its log:\n" << shell_.Stderr();
    ASSERT_EQ(Eval(kSetUpScript), "ready");
}

void GnomeTest::TearDown() {
    shell_.Kill();
    sessionBusDaemon_.Kill();
    systemBusDaemon_.Kill();
    ProgramTest::TearDown();
}

std::vector<std::string> GnomeTest::ProgramEnvironment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env = {"PATH=" + Getenv("PATH"),         "HOME=" + WorkDir(),
                                    "XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=wayland-gnome",
                                    "XDG_CONFIG_HOME=" + ConfigHome(), "DBUS_SESSION_BUS_ADDRESS=" + sessionBus_};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

bool GnomeTest::Gdbus(const std::vector<std::string>& args, std::string* out, std::string* error) {
    std::vector<std::string> argv = {"gdbus"};
    argv.insert(argv.end(), args.begin(), args.end());
    Process gdbus;
    const std::string prefix = WorkDir() + "/gdbus";
    if (!gdbus.Start(argv, ProgramEnvironment({}), prefix, error)) return false;
    auto status = gdbus.WaitForExit(milliseconds(5000));
    *out = gdbus.Stdout();
    if (!status || !e2e::ExitedWith(*status, 0)) {
        *error = "gdbus " + (status ? e2e::DescribeStatus(*status) : std::string("did not finish")) + ": " +
                 gdbus.Stderr();
        return false;
    }
    return true;
}

std::string GnomeTest::Eval(const std::string& script) {
    std::string reply, error;
    if (!Gdbus({"call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell", "--method",
                "org.gnome.Shell.Eval", script},
               &reply, &error)) {
        ADD_FAILURE() << error << "\nthe script: " << script;
        return "";
    }
    bool success = false;
    std::string text;
    if (!ParseEvalReply(reply, &success, &text)) {
        ADD_FAILURE() << "cannot read the shell's reply: " << reply;
        return "";
    }
    if (!success) ADD_FAILURE() << "the shell failed: " << text << "\nthe script: " << script;
    return text;
}

void GnomeTest::PressKey(unsigned keysym) {
    const std::string k = std::to_string(keysym);
    Eval("const t = imports.gi.GLib.get_monotonic_time(); const S = imports.gi.Clutter.KeyState;"
         "kestraneKeyboard.notify_keyval(t, " + k + ", S.PRESSED);"
         "kestraneKeyboard.notify_keyval(t + 1000, " + k + ", S.RELEASED); ''");
}

void GnomeTest::MovePointerTo(int x, int y) {
    Eval("kestranePointer.notify_absolute_motion(imports.gi.GLib.get_monotonic_time(), " + std::to_string(x) + ", " +
         std::to_string(y) + "); ''");
}

void GnomeTest::MovePointerBy(int dx, int dy) {
    Eval("kestranePointer.notify_relative_motion(imports.gi.GLib.get_monotonic_time(), " + std::to_string(dx) + ", " +
         std::to_string(dy) + "); ''");
}

void GnomeTest::Click() {
    // Clutter's button 1, the left one.
    Eval("const t = imports.gi.GLib.get_monotonic_time(); const S = imports.gi.Clutter.ButtonState;"
         "kestranePointer.notify_button(t, 1, S.PRESSED); kestranePointer.notify_button(t + 1000, 1, S.RELEASED); ''");
}

void GnomeTest::ClickAt(int x, int y) {
    MovePointerTo(x, y);
    Click();
}

void GnomeTest::KillCompositor() { shell_.Kill(); }

Image GnomeTest::Screenshot(const Rect& r) {
    // The shell writes the file as its own user, in a folder of its own.
    const std::string path = shotsDir_ + "/shot-" + std::to_string(++shots_) + ".png";
    std::string reply, error;
    Image image;
    if (!Gdbus({"call", "--session", "--dest", "org.gnome.Shell.Screenshot", "--object-path",
                "/org/gnome/Shell/Screenshot", "--method", "org.gnome.Shell.Screenshot.ScreenshotArea",
                std::to_string(r.x), std::to_string(r.y), std::to_string(r.width), std::to_string(r.height), "false",
                path},
               &reply, &error)) {
        ADD_FAILURE() << error;
        return image;
    }
    error = e2e::ReadPngImage(path, &image);
    if (!error.empty()) ADD_FAILURE() << error << " (the shell said " << reply << ")";
    std::remove(path.c_str());
    return image;
}

std::vector<ShellWindow> GnomeTest::Windows() {
    const std::string listed = Eval(
        "global.display.list_all_windows().map(w => { const r = w.get_frame_rect(); return [w.title, r.x, r.y, "
        "r.width, r.height, w.is_fullscreen() ? 1 : 0, w.has_focus() ? 1 : 0, w.allows_resize() ? 1 : 0, "
        "w.get_monitor()].join('|'); }).join(';')");
    std::vector<ShellWindow> windows;
    for (const std::string& entry : Split(listed, ';')) {
        const std::vector<std::string> f = Split(entry, '|');
        if (f.size() != 9) {
            ADD_FAILURE() << "cannot read the window " << entry;
            continue;
        }
        ShellWindow w;
        w.title = f[0];
        w.frame = Rect{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4])};
        w.fullscreen = f[5] == "1";
        w.focused = f[6] == "1";
        w.resizable = f[7] == "1";
        w.monitor = std::stoi(f[8]);
        windows.push_back(w);
    }
    return windows;
}

std::vector<ShellWindow> GnomeTest::WindowsTitled(const std::string& title) {
    std::vector<ShellWindow> found;
    for (const ShellWindow& w : Windows()) {
        if (w.title == title) found.push_back(w);
    }
    return found;
}

bool GnomeTest::WaitForWindows(const std::string& title, size_t count, milliseconds timeout) {
    return e2e::WaitUntil([&] { return WindowsTitled(title).size() == count; }, timeout, milliseconds(50));
}

}  // namespace gnometest
