/*
 * Sorts the Linux program's argv into help, version, an error with its message, XScreenSaver hack
 * options, or a switches string for the screen-saver parser. The first argument decides: help,
 * version or a hack option there wins. Otherwise all arguments are joined into switches. Hack
 * parsing is strict: the first unknown option or bad value ends it with an Error, and help or
 * version anywhere among hack options replaces everything parsed before.
 */
#include "linux_program/program_arguments.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// "-root" and "--root" are the same option; anything else is not a hack
// option. Returns the name without its dashes, or nullptr.
const char* HackOptionName(const char* argument) {
    // The returned pointer is one of these literals, so callers compare names with strcmp.
    static const char* const names[] = {"root", "window-id", "speed"};
    if (argument[0] != '-') return nullptr;
    // "--root" skips two dashes. "-" alone leaves an empty name, and "---root" leaves "-root", so
    // neither matches.
    const char* name = argument + (argument[1] == '-' ? 2 : 1);
    for (const char* known : names) {
        if (std::strcmp(name, known) == 0) return known;
    }
    return nullptr;
}

bool IsHelp(const char* a) { return !std::strcmp(a, "--help") || !std::strcmp(a, "-help") || !std::strcmp(a, "-h"); }
bool IsVersion(const char* a) { return !std::strcmp(a, "--version") || !std::strcmp(a, "-version"); }

// A whole number from 10 to 30, nothing around it.
int ParseSpeed(const char* text) {
    if (!*text) return 0;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // Trailing text such as "15x" leaves *end nonzero. "9" and "31" fall outside the range.
    // Returning 0 for failure stays distinct because 0 is never a valid speed.
    if (errno || *end || value < 10 || value > 30) return 0;
    return int(value);
}

ProgramArguments Only(ProgramArguments::Kind kind) {
    ProgramArguments result;
    result.kind = kind;
    return result;
}

ProgramArguments Failure(std::string message) {
    ProgramArguments result;
    result.kind = ProgramArguments::Kind::Error;
    result.error = std::move(message);
    return result;
}

// Repeated options overwrite earlier ones. -root takes no value; the others consume the next
// argument whatever it looks like.
ProgramArguments ParseHackOptions(int argc, const char* const* argv) {
    ProgramArguments result;
    result.kind = ProgramArguments::Kind::Hack;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (IsHelp(argument)) return Only(ProgramArguments::Kind::Help);
        if (IsVersion(argument)) return Only(ProgramArguments::Kind::Version);
        const char* name = HackOptionName(argument);
        if (!name) return Failure(std::string("unknown option '") + argument + "' (see kestrane --help)");
        if (!std::strcmp(name, "root")) {
            result.root = true;
            continue;
        }
        // "-speed" as the last argument ends here instead of reading past argv.
        if (i + 1 >= argc) return Failure(std::string(argument) + " needs a value");
        const char* value = argv[++i];
        if (!std::strcmp(name, "window-id")) {
            result.windowId = ParseWindowId(value);
            // ParseWindowId's 0 means unreadable, so window id 0 itself is refused.
            if (!result.windowId) {
                return Failure(std::string(argument) + " wants a window id in decimal or 0x-hex, not '" + value + "'");
            }
        } else {
            result.speed = ParseSpeed(value);
            if (!result.speed) {
                return Failure(std::string(argument) + " wants a whole number from 10 to 30, not '" + value + "'");
            }
        }
    }
    return result;
}

}  // namespace

uintptr_t ParseWindowId(const char* text) {
    // strtoull would accept a sign or leading space, so these are rejected up front.
    if (!text || !*text || *text == '-' || *text == '+' || *text == ' ') return 0;
    char* end = nullptr;
    errno = 0;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // Base 0 would take a leading 0 as octal, which no window id is written in.
    unsigned long long value = std::strtoull(hex ? text + 2 : text, &end, hex ? 16 : 10);
    // end equal to the start means no digits, as with "0x" alone. Ids above 32 bits, such as
    // 4294967296, give 0.
    if (errno || !end || *end || end == (hex ? text + 2 : text) || value > 0xFFFFFFFFull) return 0;
    // After the prefix strtoull would again skip a sign or space, so "0x-1" is refused here.
    if (hex && (text[2] == '-' || text[2] == '+' || text[2] == ' ')) return 0;
    return uintptr_t(value);
}

ProgramArguments ParseProgramArguments(int argc, const char* const* argv) {
    // With no arguments the switches stay empty, which the screen-saver parser reads as the
    // settings dialog.
    if (argc >= 2) {
        const char* first = argv[1];
        if (IsHelp(first)) return Only(ProgramArguments::Kind::Help);
        if (IsVersion(first)) return Only(ProgramArguments::Kind::Version);
        // A command line that starts with a hack option is a hack's: the
        // switches' table would read "-speed" as "s" and "-root" as nothing.
        if (HackOptionName(first)) return ParseHackOptions(argc, argv);
    }
    ProgramArguments result;
    for (int i = 1; i < argc; ++i) {
        // Arguments are joined with single spaces, so "/p" "123" becomes "/p 123".
        if (i > 1) result.switches += ' ';
        result.switches += argv[i];
    }
    return result;
}

// An empty settingsFile prints a note that the default speed is used instead of a path.
std::string ProgramUsage(const std::string& settingsFile) {
    return "Usage: kestrane [/s | /c | /p <id>]\n"
           "       kestrane -root | -window-id <id> [-speed <10..30>]\n"
           "\n"
           "Kestrane draws random regular polygons as complete graphs, one segment at a time,\n"
           "flashes them and blows them apart.\n"
           "\n"
           "Screen-saver switches (the first letter counts, in either case, after '-' or '/'):\n"
           "  (none), /c        the settings dialog: the speed from Slow to Fast, About, F1 for help\n"
           "  /s                the saver, full screen on the primary monitor, every other monitor\n"
           "                    black; a key, a button, moving the pointer or losing the focus ends it\n"
           "  /p <id>, /l <id>  the saver inside the X window <id> (decimal), as a preview\n"
           "  anything else     ends at once, showing nothing\n"
           "\n"
           "XScreenSaver hack options (also with two dashes, in any order):\n"
           "  -root             draw in the window $XSCREENSAVER_WINDOW names, or on the root window\n"
           "  -window-id <id>   draw in the X window <id> (decimal or 0x-hex)\n"
           "  -speed <n>        the speed for this run, 10 (slow) to 30 (fast); without -root or\n"
           "                    -window-id it runs the full-screen saver at that speed\n"
           "\n"
           "  -h, --help        this text\n"
           "  --version         the version\n"
           "\n"
           "The speed (10 to 30, default 26) is stored as Speed in\n"
           "  " + (settingsFile.empty() ? std::string("(no home folder: the default speed is used)") : settingsFile) +
           "\n"
           "($XDG_CONFIG_HOME/kestrane/control.ini, ~/.config/kestrane/control.ini by default).\n"
           "\n"
           "The display: Wayland when WAYLAND_DISPLAY is set (natively, also beside Xwayland's\n"
           "DISPLAY), else X11 on DISPLAY; KESTRANE_DISPLAY=wayland|x11 forces one. Without X,\n"
           "/p and /l end at once and -root and -window-id are refused.\n"
           "\n"
           "Exit status: 0, or 1 for a bad command line or no display.\n";
}
