// The Linux program's command line: XScreenSaver's hack options beside the
// screen saver's own switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linux_program/program_arguments.h"

namespace {

using Kind = ProgramArguments::Kind;

// Prepends "kestrane" as the program name so that each case lists only its options. The vector is
// taken by value, so the insert does not touch the caller's copy.
ProgramArguments Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "kestrane");
    return ParseProgramArguments(int(arguments.size()), arguments.data());
}

// For Switches, Help and Version cases every hack field is expected at false or 0. A speed or
// window id of 0 is also what a Hack case expects when that option is absent.
struct Case {
    std::vector<const char*> arguments;
    Kind kind;
    bool root;
    uintptr_t windowId;
    int speed;
    const char* switches;  // Switches: what the start-mode table reads
};

// Arguments that are all hack options, with one or two dashes, give Hack. A window id may be
// decimal or 0x/0X hex. Any other argument sends the whole line, joined by single spaces, to
// switches, including hack options after it. A help or version option anywhere among hack options
// wins and leaves root false.
TEST(ProgramArguments, HackOptionsAndSwitches) {
    const Case cases[] = {
        // As XScreenSaver's daemon and its settings' preview start a hack.
        {{"--root"}, Kind::Hack, true, 0, 0, ""},
        {{"-root", "--window-id", "0x400EE5"}, Kind::Hack, true, 0x400EE5, 0, ""},
        {{"--root", "--speed", "20"}, Kind::Hack, true, 0, 20, ""},
        // Any order, either dash form, the last value counts.
        {{"-speed", "20", "-root"}, Kind::Hack, true, 0, 20, ""},
        {{"-window-id", "4194309", "-speed", "10"}, Kind::Hack, false, 4194309, 10, ""},
        {{"--window-id", "0X1f", "--window-id", "7"}, Kind::Hack, false, 7, 0, ""},
        {{"-speed", "30", "-speed", "11"}, Kind::Hack, false, 0, 11, ""},
        // The screen saver's switches go to the start-mode table whole.
        {{}, Kind::Switches, false, 0, 0, ""},
        {{"/s"}, Kind::Switches, false, 0, 0, "/s"},
        {{"-s"}, Kind::Switches, false, 0, 0, "-s"},
        {{"/p", "1234"}, Kind::Switches, false, 0, 0, "/p 1234"},
        {{"/c", "-speed", "20"}, Kind::Switches, false, 0, 0, "/c -speed 20"},
        {{"-settings"}, Kind::Switches, false, 0, 0, "-settings"},
        {{"rootless"}, Kind::Switches, false, 0, 0, "rootless"},
        {{"/h"}, Kind::Switches, false, 0, 0, "/h"},
        // Help and version, wherever they are among hack options.
        {{"--help"}, Kind::Help, false, 0, 0, ""},
        {{"-h"}, Kind::Help, false, 0, 0, ""},
        {{"-root", "--help"}, Kind::Help, false, 0, 0, ""},
        {{"--version"}, Kind::Version, false, 0, 0, ""},
        {{"-root", "-version"}, Kind::Version, false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const char* a : c.arguments) line += std::string(a) + " ";
        SCOPED_TRACE("kestrane " + line);
        const ProgramArguments parsed = Parse(c.arguments);
        // The kinds are compared as int so a mismatch prints. The parser's error text is shown to
        // explain an unexpected kind.
        ASSERT_EQ(int(parsed.kind), int(c.kind)) << parsed.error;
        EXPECT_EQ(parsed.root, c.root);
        EXPECT_EQ(parsed.windowId, c.windowId);
        EXPECT_EQ(parsed.speed, c.speed);
        EXPECT_EQ(parsed.switches, c.switches);
    }
}

// Speed must lie from 10 to 30, so 9, 31 and an overflowing value are rejected. The window id must
// be a positive number within 32 bits. "---root" is no hack option, so it falls to the switches
// path instead of an error.
TEST(ProgramArguments, BadHackOptionsSayWhatIsWrongOnOneLine) {
    const struct {
        std::vector<const char*> arguments;
        const char* message;
    } cases[] = {
        {{"-root", "-bogus"}, "unknown option '-bogus'"},
        {{"-root", "/s"}, "unknown option '/s'"},
        {{"---root"}, nullptr},  // not a hack option: the switches' table ends it quietly
        {{"-speed"}, "-speed needs a value"},
        {{"-root", "--window-id"}, "--window-id needs a value"},
        {{"-speed", "9"}, "not '9'"},
        {{"-speed", "31"}, "not '31'"},
        {{"-speed", "20x"}, "not '20x'"},
        {{"-speed", ""}, "not ''"},
        {{"-speed", "99999999999999999999"}, "from 10 to 30"},
        {{"-window-id", "0"}, "not '0'"},
        {{"-window-id", "window"}, "not 'window'"},
        {{"-window-id", "0x"}, "not '0x'"},
        {{"-window-id", "-5"}, "not '-5'"},
        {{"-window-id", "0x-5"}, "not '0x-5'"},
        {{"-window-id", "0x100000000"}, "not '0x100000000'"},
    };
    for (const auto& c : cases) {
        // The last argument is enough to tell the cases apart in a failure.
        SCOPED_TRACE(c.arguments.back());
        const ProgramArguments parsed = Parse(c.arguments);
        if (!c.message) {
            EXPECT_EQ(int(parsed.kind), int(Kind::Switches));
            continue;
        }
        ASSERT_EQ(int(parsed.kind), int(Kind::Error));
        // Only the quoted fragment is required, so the words around it may change. The next check
        // keeps the message on one line.
        EXPECT_NE(parsed.error.find(c.message), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    }
}

TEST(ProgramArguments, UsageNamesEveryOptionAndTheSettingsFile) {
    // The settings path passed in must appear in the usage text, together with every switch and
    // hack option.
    const std::string usage = ProgramUsage("/home/user/.config/kestrane/control.ini");
    for (const char* word : {"/s", "/c", "/p <id>", "-root", "-window-id <id>", "-speed", "XSCREENSAVER_WINDOW",
                             "--help", "--version", "/home/user/.config/kestrane/control.ini"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

}  // namespace
