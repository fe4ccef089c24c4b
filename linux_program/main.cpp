// The Linux program: the saver's Win32 code on a Wayland compositor or an X
// display. Its command line is described in program_arguments.h and
// printed by --help.
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "core/profile.h"
#include "host/start_mode.h"
#include "linux_program/display_table.h"
#include "linux_program/program_arguments.h"

namespace {

using kestrane::platform::SocketDisplay;

volatile sig_atomic_t g_endingSignal = 0;

void OnTerminate(int signal) {
    g_endingSignal = signal;
    SocketDisplay::RequestCloseFromSignal();
}

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "kestrane: %s\n", message.c_str());
    return 1;
}

// Help, the version and a bad command line need no display.
bool AnsweredWithoutDisplay(const ProgramArguments& arguments, int* status) {
    switch (arguments.kind) {
        case ProgramArguments::Kind::Help:
            std::fputs(ProgramUsage(kestrane::platform::ProfilePath("control.ini")).c_str(), stdout);
            *status = 0;
            return true;
        case ProgramArguments::Kind::Version:
            std::puts("kestrane " KESTRANE_VERSION);
            *status = 0;
            return true;
        case ProgramArguments::Kind::Error:
            *status = Fail(arguments.error);
            return true;
        default:
            return false;
    }
}

// A preview (/p, /l) or a hack with -root or -window-id draws in a window of
// another program.
bool DrawsInOtherProgramsWindow(const ProgramArguments& arguments) {
    if (arguments.kind == ProgramArguments::Kind::Hack) return arguments.root || arguments.windowId;
    return ParseStartMode(arguments.switches.c_str()).mode == StartMode::Preview;
}

// The hack options become what the framework understands: the speed for
// this run only, and the switches for where to draw. To the framework a
// hack drawing in a given window is a preview inside that window;
// XScreenSaver itself ends it on input.
std::string ApplyHackOptions(const ProgramArguments& arguments, uintptr_t hackWindow) {
    if (arguments.kind != ProgramArguments::Kind::Hack) return arguments.switches;
    if (arguments.speed) {
        const std::string speed = std::to_string(arguments.speed);
        kestrane::platform::OverrideProfileValue("control.ini", "", "Speed", speed.c_str());
    }
    return hackWindow ? "/p " + std::to_string(hackWindow) : "/s";
}

int Run(SocketDisplay& display, std::string switches, bool hack) {
    kestrane::platform::InstallBackend(&display);
    InstallSignalHandlers();
    const int status = WinMain(GetModuleHandleA(nullptr), nullptr, switches.data(), SW_SHOW);
    kestrane::platform::InstallBackend(nullptr);
    if (hack && g_endingSignal) {
        // A hack stopped by a signal ends by it, once it has cleaned up:
        // XScreenSaver logs any other end of a hack it stopped as abnormal.
        const int ending = g_endingSignal;
        signal(ending, SIG_DFL);
        raise(ending);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const ProgramArguments arguments = ParseProgramArguments(argc, argv);
    if (int status = 0; AnsweredWithoutDisplay(arguments, &status)) return status;

    const bool preview = arguments.kind == ProgramArguments::Kind::Switches && DrawsInOtherProgramsWindow(arguments);
    const DisplayPick pick = PickDisplay(DrawsInOtherProgramsWindow(arguments), preview);
    if (!pick.entry) return pick.error.empty() ? pick.status : Fail(pick.error);
    std::string error;
    uintptr_t hackWindow = 0;
    const std::unique_ptr<SocketDisplay> display = pick.entry->open(arguments, &hackWindow, &error);
    if (!display) return Fail(error);

    const std::string switches = ApplyHackOptions(arguments, hackWindow);

    return Run(*display, switches, arguments.kind == ProgramArguments::Kind::Hack);
}
