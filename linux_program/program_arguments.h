// The command line of the Linux program. It takes two kinds:
//
// - the screen saver's own switches (/s, /c, /p <id>, ...), read by the
//   framework's start-mode table exactly as on Windows;
// - the options XScreenSaver gives its hacks, each in one- and two-dash form
//   and in any order: -root, -window-id <id>, -speed <10..30>;
//
// and --help/-h and --version, which need no display.
#ifndef KESTRANE_LINUX_PROGRAM_ARGUMENTS_H
#define KESTRANE_LINUX_PROGRAM_ARGUMENTS_H

#include <cstdint>
#include <string>

struct ProgramArguments {
    enum class Kind {
        Help,      // print the usage, status 0
        Version,   // print the version, status 0
        Hack,      // run as an XScreenSaver hack (see below)
        Switches,  // hand `switches` to the framework's start-mode table
        Error,     // print `error` on one line, status 1
    };
    Kind kind = Kind::Switches;

    // Hack: where to draw. `windowId` (from -window-id) wins over `root`;
    // -root draws in the window $XSCREENSAVER_WINDOW names, else on the root
    // window itself. With neither, the hack options only set the speed of a
    // full-screen saver run.
    bool root = false;
    uintptr_t windowId = 0;
    int speed = 0;  // 0: the stored speed

    // Switches: the arguments joined by single blanks.
    std::string switches;

    std::string error;
};

ProgramArguments ParseProgramArguments(int argc, const char* const* argv);

// An X window id in decimal or 0x-hex; 0 when the text is neither or names
// no possible window (0, or above 32 bits).
uintptr_t ParseWindowId(const char* text);

// The text --help prints. `settingsFile` is where the speed is stored.
std::string ProgramUsage(const std::string& settingsFile);

#endif
