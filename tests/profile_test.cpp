/*
 * Tests a Win32-style private profile layer on a POSIX system. Three pure text functions come
 * first: ProfileTextToInt parses integers, FindProfileValue looks up a key, and SetProfileValue
 * rewrites one entry. After them, GetPrivateProfileIntA, GetPrivateProfileStringA and
 * WritePrivateProfileStringA run against real files. The file tests share a fixture. It points
 * SetProfileDirectory at a fresh temporary folder and saves XDG_CONFIG_HOME and HOME, so a test
 * may change all three; TearDown restores them and deletes the folder. ProfilePath maps a bare
 * name such as "control.ini" to a full path, and the unsupported null arguments are expected to
 * end the process.
 */
#include "core/profile.h"
#include "core/profile_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace {

using kestrane::platform::FindProfileValue;
using kestrane::platform::ProfilePath;
using kestrane::platform::ProfileTextToInt;
using kestrane::platform::SetProfileDirectory;
using kestrane::platform::SetProfileValue;
namespace fs = std::filesystem;

// --- The integer rule ---------------------------------------------------------

TEST(ProfileTextToInt, FollowsTheIntegerRule) {
    // Each text is paired with the UINT the parser must return. Values wrap modulo 2^32, so
    // 4294967296 gives 0 and 4294967297 gives 1. A leading minus negates within 32 bits, so -70000
    // gives 4294967296 - 70000 = 4294897296. Leading blanks and one sign are skipped, and reading
    // stops at the first non-digit. A 0x or 0X prefix reads hex. Text with no digits, a second
    // sign, or a blank after the sign gives 0.
    const struct {
        const char* text;
        UINT expected;
    } cases[] = {
        {"12", 12},
        {"5", 5},
        {"100", 100},
        // The saver keeps the low 16 bits itself: nothing may be clipped here.
        {"65536", 65536},
        {"70000", 70000},
        {"4294967295", 4294967295u},
        {"4294967296", 0},
        {"4294967297", 1},
        {"18446744073709551617", 1},
        {"99999999999999999999999", 4135583743u},
        {"007", 7},
        {"  42", 42},
        {"\t9", 9},
        {"+8", 8},
        {"-1", 0xFFFFFFFFu},
        {"-70000", 4294897296u},
        {"102abc", 102},
        {"1 2", 1},
        {"12.9", 12},
        {"0x1F", 31},
        {"0X10", 16},
        {"-0x10", 4294967280u},
        {"0xFFFFFFFFF", 0xFFFFFFFFu},
        {"0x", 0},
        {"0xg", 0},
        {"abc", 0},
        {"", 0},
        {"   ", 0},
        {"-", 0},
        {"+-3", 0},
        {"- 3", 0},
    };
    // Streaming the quoted text into the message names the failing case, since the loop alone
    // reports only the two numbers.
    for (const auto& c : cases) {
        EXPECT_EQ(ProfileTextToInt(c.text), c.expected) << '"' << c.text << '"';
    }
}

// --- Reading the text ---------------------------------------------------------

constexpr const char* kSample =
    "; Kestrane settings\n"
    "Speed = 12\n"
    "  density=5  \n"
    "Quoted=\"a b\"\n"
    "Eq=a=b\n"
    "Empty=\n"
    "NoEquals\n"
    ";Hidden=1\n"
    "\n"
    "[Kestrane]\n"
    "Speed=99\n"
    "Other=7\n"
    "[ other section ]\n"
    "  Key  =  spaced value  \n"
    "[]\n"
    "Late=3\n"
    "[KESTRANE]\n"
    "Second=8\n"
    "Other=bad\n";

// Section and key names match case-insensitively after trimming, and header names are trimmed too.
// A value is the text after the first '=', trimmed, with quotes kept. Lines without '=' and lines
// starting with ';' never match. The empty section name reads only the lines before the first
// header and those under a "[]" header.
TEST(FindProfileValue, FindsTheEntryAReaderMeans) {
    // std::nullopt means the key must be reported absent, which is distinct from "" for a key that
    // is present with an empty value.
    const struct {
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    } cases[] = {
        {"", "Speed", "12"},
        {"", "SPEED", "12"},
        {" ", " speed ", "12"},
        {"", "Density", "5"},
        {"", "Quoted", "\"a b\""},
        {"", "Eq", "a=b"},
        {"", "Empty", ""},
        {"", "NoEquals", std::nullopt},
        {"", "Hidden", std::nullopt},
        {"", ";Hidden", std::nullopt},
        // Keys of named sections are not the empty-name section's.
        {"", "Other", std::nullopt},
        {"", "Second", std::nullopt},
        {"kestrane", "Speed", "99"},
        {"Kestrane", "Density", std::nullopt},
        {"Other Section", "key", "spaced value"},
        // A repeated section is searched in file order; the first entry wins.
        {"Kestrane", "Other", "7"},
        {"Kestrane", "Second", "8"},
        // A hand-written "[]" continues the empty-name section.
        {"", "Late", "3"},
        {"Missing", "Speed", std::nullopt},
    };
    // The section and key are printed with the failure because the table row is not otherwise
    // identified.
    for (const auto& c : cases) {
        EXPECT_EQ(FindProfileValue(kSample, c.section, c.key), c.expected)
            << "[" << c.section << "] " << c.key;
    }
}

// A leading byte order mark is skipped, and both CRLF and a doubled CR end a line. A header with
// no ']' still opens a section, text after ']' is ignored, and a final line with no line end is
// still read.
TEST(FindProfileValue, ReadsWindowsLineEndsMarksAndLooseHeaders) {
    const std::string text =
        "\xEF\xBB\xBF"
        "Speed=4\r\n"
        "[Open\r\n"
        "Key=1\r\r\n"
        "[Tail] junk\r\n"
        "Last=6\r";
    EXPECT_EQ(FindProfileValue(text, "", "Speed"), "4");
    EXPECT_EQ(FindProfileValue(text, "Open", "Key"), "1");
    EXPECT_EQ(FindProfileValue(text, "Tail", "Last"), "6");
    // Empty text has no entries at all.
    EXPECT_EQ(FindProfileValue("", "", "Speed"), std::nullopt);
}

// --- Writing the text ---------------------------------------------------------

TEST(SetProfileValue, ChangesOnlyTheOneLine) {
    // The what field labels each case in failure messages, because the rows are too alike to tell
    // apart by their values.
    const struct {
        const char* what;
        std::string text;
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    } cases[] = {
        {"replace keeps blanks and CRLF", "a=1\r\nSpeed = 12 \r\n[S]\r\nSpeed=3\r\n", "", "Speed", "29",
         "a=1\r\nSpeed = 29 \r\n[S]\r\nSpeed=3\r\n"},
        {"replace keeps the key's spelling", "[kestrane]\nSPEED=1\n", "Kestrane", "speed", "29",
         "[kestrane]\nSPEED=29\n"},
        {"replace an empty value", "Speed=\n", "", "Speed", "29", "Speed=29\n"},
        {"replace a blank value", "Speed=   \n", "", "Speed", "29", "Speed=29   \n"},
        {"replace the first of two blocks", "[A]\nk=1\n[A]\nk=2\n", "A", "k", "9", "[A]\nk=9\n[A]\nk=2\n"},
        {"empty section: before the blank lines ahead of the first header", "a=1\n\n[S]\nx=1\n", "", "Speed", "29",
         "a=1\nSpeed=29\n\n[S]\nx=1\n"},
        {"empty section with no lines", "[S]\nx=1\n", "", "Speed", "29", "Speed=29\n[S]\nx=1\n"},
        {"empty section: a comment is no entry", ";Speed=1\n[S]\n", "", "Speed", "29", ";Speed=1\nSpeed=29\n[S]\n"},
        {"no header, no final newline", "; c\na=1", "", "Speed", "29", "; c\na=1\nSpeed=29"},
        {"empty file", "", "", "Speed", "29", "Speed=29\n"},
        {"byte order mark only", "\xEF\xBB\xBF", "", "Speed", "29", "\xEF\xBB\xBFSpeed=29\n"},
        {"CRLF file gets CRLF", "a=1\r\n[S]\r\n", "", "Speed", "29", "a=1\r\nSpeed=29\r\n[S]\r\n"},
        {"named section in the middle", "[A]\nx=1\n\n[B]\ny=2\n", "A", "z", "3", "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
        {"named section: first block of a repeated one", "[A]\nx=1\n[B]\n[A]\ny=2\n", "A", "k", "9",
         "[A]\nx=1\nk=9\n[B]\n[A]\ny=2\n"},
        {"header alone without final newline", "[A]", "A", "k", "v", "[A]\nk=v"},
        {"new section", "a=1\n", "S", "k", "v", "a=1\n[S]\nk=v\n"},
        {"new section, CRLF, no final newline", "a=1\r\nb=2", "S", "k", "v", "a=1\r\nb=2\r\n[S]\r\nk=v"},
        {"new section in an empty file, names trimmed", "", " S ", " k ", "v", "[S]\nk=v\n"},
        {"bytes that are not ASCII", "Name=\xC3\xA9t\xE9\n[\xFF]\nSpeed=1\n", "", "Speed", "29",
         "Name=\xC3\xA9t\xE9\nSpeed=29\n[\xFF]\nSpeed=1\n"},
    };
    // Each case is checked three ways: the exact bytes, reading the value back, and a repeated
    // write.
    for (const auto& c : cases) {
        const std::string result = SetProfileValue(c.text, c.section, c.key, c.value);
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(FindProfileValue(result, c.section, c.key), c.value) << c.what;
        // Writing the same value again must leave the text byte-for-byte unchanged. This holds
        // only if a replacement keeps the blanks, line ends and key spelling around the value.
        EXPECT_EQ(SetProfileValue(result, c.section, c.key, c.value), result) << c.what << " (second write)";
    }
}

// --- Files ----------------------------------------------------------------------

std::string ReadBytes(const fs::path& path) {
    // Binary mode keeps CR bytes and the byte order mark as stored, which the exact-byte
    // comparisons depend on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// trunc replaces any earlier content. EXPECT rather than ASSERT reports a failed write without
// returning from the calling test.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    EXPECT_TRUE(out.good()) << "could not write " << path;
}

// Lets a test prove that a write left no temporary or backup file beside the profile.
std::set<std::string> Listing(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

// The mask drops the file-type bits, leaving the permission, setuid, setgid and sticky bits to
// compare with 0700, 0600 or 0640.
unsigned Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Each test gets its own folder as the profile directory and its own copy of
// the variables that choose the default one.
class ProfileFileTest : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array. The variables
    // are saved before any test can change them.
    void SetUp() override {
        char pattern[] = "/tmp/kestrane-profile-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        SaveVariable("XDG_CONFIG_HOME", savedXdg_);
        SaveVariable("HOME", savedHome_);
        SetProfileDirectory(root_.c_str());
        file_ = root_ / "control.ini";
    }

    // The override is cleared first so that later tests do not resolve names into the folder about
    // to be deleted. The error_code overload keeps a failed removal from throwing.
    void TearDown() override {
        SetProfileDirectory(nullptr);
        RestoreVariable("XDG_CONFIG_HOME", savedXdg_);
        RestoreVariable("HOME", savedHome_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // An unset variable leaves saved empty, so RestoreVariable can unset it rather than set it to
    // an empty string.
    static void SaveVariable(const char* name, std::optional<std::string>& saved) {
        const char* value = std::getenv(name);
        if (value != nullptr) saved = value;
    }

    // Tests also call this directly to set or unset a variable per case; TearDown still puts the
    // saved values back.
    static void RestoreVariable(const char* name, const std::optional<std::string>& saved) {
        if (saved) {
            setenv(name, saved->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    // root_ is the temporary folder and file_ is control.ini inside it. That is where the bare
    // name "control.ini" resolves while the override points at root_.
    fs::path root_;
    fs::path file_;

private:
    // std::nullopt records that the variable was unset when the test began.
    std::optional<std::string> savedXdg_;
    std::optional<std::string> savedHome_;
};

// Each case must return the default for the integer read. A default of -1 comes back as 0xFFFFFFFF
// because the return type is UINT. A blank value and an empty quoted value count as no value here.
TEST_F(ProfileFileTest, ReadingFallsBackToTheDefault) {
    const struct {
        const char* what;
        std::function<void()> setUp;
    } cases[] = {
        {"no folder", [&] { SetProfileDirectory((root_ / "missing").c_str()); }},
        {"no file", [] {}},
        {"no key", [&] { WriteBytes(file_, "Other=3\n"); }},
        {"key only in a named section", [&] { WriteBytes(file_, "[Kestrane]\nSpeed=3\n"); }},
        {"empty value", [&] { WriteBytes(file_, "Speed=  \n"); }},
        {"empty quoted value", [&] { WriteBytes(file_, "Speed=\"\"\n"); }},
        {"a folder where the file should be", [&] { fs::create_directory(file_); }},
    };
    for (const auto& c : cases) {
        // Rebuilding the folder and setting the override again undoes the previous case, including
        // the "no folder" case's redirect to a missing path.
        fs::remove_all(root_);
        fs::create_directory(root_);
        SetProfileDirectory(root_.c_str());
        c.setUp();
        EXPECT_EQ(GetPrivateProfileIntA("", "Speed", 7, "control.ini"), 7u) << c.what;
        EXPECT_EQ(GetPrivateProfileIntA("", "Speed", -1, "control.ini"), 0xFFFFFFFFu) << c.what;
    }
    // A missing key gives the default string; an empty value is a value.
    fs::remove_all(file_);
    // After the loop, string reads separate a missing key from an empty value, which the integer
    // reads cannot show.
    WriteBytes(file_, "Empty=\n");
    char buffer[16] = "untouched";
    // A missing key copies the default and returns its length: "fallback" has 8 characters,
    // excluding the terminator.
    EXPECT_EQ(GetPrivateProfileStringA("", "Missing", "fallback", buffer, sizeof buffer, "control.ini"), 8u);
    EXPECT_STREQ(buffer, "fallback");
    // A present empty value returns 0 and an empty string, not the default.
    EXPECT_EQ(GetPrivateProfileStringA("", "Empty", "fallback", buffer, sizeof buffer, "control.ini"), 0u);
    EXPECT_STREQ(buffer, "");
}

// Values pass through the file before parsing. Quotes of either kind are stripped, so "'0x10'"
// gives 16. The key matches case-insensitively, and [Other]'s Speed=5 is never read. "junk" gives
// 0, not the default 3, because a value is present.
TEST_F(ProfileFileTest, IntegersReachTheCallerWhole) {
    const struct {
        const char* value;
        UINT expected;
    } cases[] = {
        {"12", 12}, {"65536", 65536}, {"70000", 70000}, {"4294967296", 0}, {"-1", 0xFFFFFFFFu},
        {"\"12\"", 12}, {"'0x10'", 16}, {"junk", 0},
    };
    for (const auto& c : cases) {
        // A comment line, blanks around '=' and CRLF line ends surround every value.
        WriteBytes(file_, std::string("; saver\r\nSpeed = ") + c.value + "\r\n[Other]\r\nSpeed=5\r\n");
        EXPECT_EQ(GetPrivateProfileIntA("", "speed", 3, "control.ini"), c.expected) << c.value;
    }
}

// The size includes the terminator, so size 3 yields "he" and returns 2, and size 1 yields "". One
// matching pair of quotes is removed, so "''w''" gives "'w'". Unmatched or lone quotes are kept.
TEST_F(ProfileFileTest, StringsAreUnquotedAndTruncated) {
    const struct {
        const char* fileValue;
        DWORD size;
        const char* expected;
        DWORD returned;
    } cases[] = {
        {"hello", 64, "hello", 5},
        {"hello", 3, "he", 2},
        {"hello", 1, "", 0},
        {"\"  x \"", 64, "  x ", 4},
        {"'y'", 64, "y", 1},
        {"''w''", 64, "'w'", 3},
        {"\"z'", 64, "\"z'", 3},
        {"\"", 64, "\"", 1},
    };
    for (const auto& c : cases) {
        WriteBytes(file_, std::string("Name=") + c.fileValue + "\n");
        char buffer[64];
        // Filling with 'X' makes EXPECT_STREQ fail if the terminator is not written.
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(GetPrivateProfileStringA("", "Name", "", buffer, c.size, "control.ini"), c.returned)
            << c.fileValue << " size " << c.size;
        EXPECT_STREQ(buffer, c.expected) << c.fileValue << " size " << c.size;
    }

    // The default loses its trailing blanks; no default is "".
    char buffer[16];
    // "abc  \t" loses its trailing blank and tab, leaving 3 characters.
    EXPECT_EQ(GetPrivateProfileStringA("", "Missing", "abc  \t", buffer, sizeof buffer, "control.ini"), 3u);
    EXPECT_STREQ(buffer, "abc");
    // A null default behaves as "".
    EXPECT_EQ(GetPrivateProfileStringA("", "Missing", nullptr, buffer, sizeof buffer, "control.ini"), 0u);
    EXPECT_STREQ(buffer, "");
    // A zero size touches nothing.
    std::memset(buffer, 'X', sizeof buffer);
    // With size 0 nothing may be written, so buffer[0] must keep its 'X'.
    EXPECT_EQ(GetPrivateProfileStringA("", "Name", "", buffer, 0, "control.ini"), 0u);
    EXPECT_EQ(buffer[0], 'X');
}

// A write into missing folders creates each of a, b and c with mode 0700 and the file with 0600,
// and leaves nothing else there.
TEST_F(ProfileFileTest, WriteCreatesPrivateFoldersAndFile) {
    const fs::path nested = root_ / "a" / "b" / "c";
    // The override may name a folder that does not exist yet.
    SetProfileDirectory(nested.c_str());
    ASSERT_TRUE(WritePrivateProfileStringA("", "Speed", "29", "control.ini"));

    EXPECT_EQ(ReadBytes(nested / "control.ini"), "Speed=29\n");
    EXPECT_EQ(GetPrivateProfileIntA("", "Speed", 0, "control.ini"), 29u);
    for (const fs::path& folder : {root_ / "a", root_ / "a" / "b", nested}) EXPECT_EQ(Mode(folder), 0700u) << folder;
    EXPECT_EQ(Mode(nested / "control.ini"), 0600u);
    EXPECT_EQ(Listing(nested), std::set<std::string>{"control.ini"});
}

// Rewriting one entry keeps every other byte: CRLF, non-ASCII bytes, a comment, and the missing
// final line end. It also keeps the file's existing mode 0640 rather than resetting it.
TEST_F(ProfileFileTest, WriteKeepsEveryOtherByteAndThePermissions) {
    const std::string before =
        "; Kestrane\r\n"
        "Speed=12\r\n"
        "\r\n"
        "[Other]\r\n"
        "Name=\xC3\xA9t\xE9\r\n"
        "; last line has no line end\r\n"
        "Speed=5";
    WriteBytes(file_, before);
    ASSERT_EQ(chmod(file_.c_str(), 0640), 0);

    ASSERT_TRUE(WritePrivateProfileStringA("", "Speed", "29", "control.ini"));
    EXPECT_EQ(ReadBytes(file_),
              "; Kestrane\r\n"
              "Speed=29\r\n"
              "\r\n"
              "[Other]\r\n"
              "Name=\xC3\xA9t\xE9\r\n"
              "; last line has no line end\r\n"
              "Speed=5");
    EXPECT_EQ(Mode(file_), 0640u);

    ASSERT_TRUE(WritePrivateProfileStringA("Other", "Density", "4", "control.ini"));
    // "Speed=5" is 7 bytes, so this substring starts at the file's old last entry. It shows the
    // new key appended to [Other] with a CRLF inserted before it, and still no final line end.
    EXPECT_EQ(ReadBytes(file_).substr(before.size() - 7), "Speed=5\r\nDensity=4");
    EXPECT_EQ(Listing(root_), std::set<std::string>{"control.ini"});
}

// Writing through a symbolic link must change the target file and leave the link itself in place.
TEST_F(ProfileFileTest, WriteThroughALinkKeepsTheLink) {
    fs::create_directory(root_ / "dotfiles");
    const fs::path target = root_ / "dotfiles" / "kestrane.ini";
    WriteBytes(target, "Speed=1\n");
    fs::create_symlink(target, file_);

    ASSERT_TRUE(WritePrivateProfileStringA("", "Speed", "2", "control.ini"));
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(ReadBytes(target), "Speed=2\n");
}

// Tests run as root, where folder permissions stop nothing: each failure here
// comes from something root cannot get past either.
TEST_F(ProfileFileTest, FailedWriteSaysSoAndLeavesTheOldFile) {
    // Every case must return FALSE, leave the old bytes untouched and create no extra file. The
    // first three fail in the file system. The rest pass names or values that would change the
    // file's structure, such as a value holding a line end followed by a header.
    const std::string before = "; mine\nSpeed=12\n";
    const struct {
        const char* what;
        std::function<BOOL()> write;
    } cases[] = {
        {"folder path runs through a regular file",
         [&] {
             // Points the folder beneath a regular file, where no folder can be created.
             SetProfileDirectory((file_ / "sub").c_str());
             return WritePrivateProfileStringA("", "Speed", "29", "control.ini");
         }},
        {"name longer than the file system allows",
         [&] { return WritePrivateProfileStringA("", "Speed", "29", std::string(300, 'x').c_str()); }},
        {"path longer than the system allows",
         [&] {
             // Appends 9-byte components until the path exceeds 5000 bytes.
             std::string path = root_.string();
             while (path.size() < 5000) path += "/abcdefgh";
             return WritePrivateProfileStringA("", "Speed", "29", path.c_str());
         }},
        {"key with '='", [] { return WritePrivateProfileStringA("", "a=b", "29", "control.ini"); }},
        {"key that reads as a header", [] { return WritePrivateProfileStringA("", "[x", "29", "control.ini"); }},
        {"key that reads as a comment", [] { return WritePrivateProfileStringA("", " ;x", "29", "control.ini"); }},
        {"section with ']'", [] { return WritePrivateProfileStringA("a]b", "k", "29", "control.ini"); }},
        {"value with a line end",
         [] { return WritePrivateProfileStringA("", "Speed", "1\n[Evil]", "control.ini"); }},
        {"key with a line end", [] { return WritePrivateProfileStringA("", "Sp\reed", "1", "control.ini"); }},
        {"key that starts with a byte order mark",
         [] { return WritePrivateProfileStringA("", " \xEF\xBB\xBFSpeed", "1", "control.ini"); }},
    };
    for (const auto& c : cases) {
        // Resets the folder each time, because the first case moves the override away from root_.
        SetProfileDirectory(root_.c_str());
        WriteBytes(file_, before);
        EXPECT_FALSE(c.write()) << c.what;
        EXPECT_EQ(ReadBytes(file_), before) << c.what;
        EXPECT_EQ(Listing(root_), std::set<std::string>{"control.ini"}) << c.what;
    }
}

// RLIMIT_FSIZE is set to 64 bytes and SIGXFSZ is ignored. A write past the limit then fails with
// an error instead of killing the process. The 500-digit value pushes the new content past the
// limit.
TEST_F(ProfileFileTest, FailedDataWriteLeavesNoTemporaryFile) {
    const std::string before = "Speed=12\n";
    WriteBytes(file_, before);

    // A file size limit makes write() fail part way, as a full disk would.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const BOOL written = WritePrivateProfileStringA("", "Speed", std::string(500, '9').c_str(), "control.ini");
    // The limit and handler are restored before the expectations run, so a failure below cannot
    // leave them in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(file_), before);
    EXPECT_EQ(Listing(root_), std::set<std::string>{"control.ini"});
}

// An absolute XDG_CONFIG_HOME, with any trailing slash dropped, gets "kestrane" appended. A
// relative or empty one is ignored in favour of HOME/.config. An unset or empty HOME falls back to
// the account's home from the password database. Names starting with "./" or "/" are used as
// given.
TEST_F(ProfileFileTest, BareNamesFollowTheConfigurationVariables) {
    SetProfileDirectory(nullptr);
    // Supplies the expected home for the cases where HOME is unset or empty.
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string userHome = user->pw_dir;

    const struct {
        const char* xdg;   // nullptr: unset
        const char* home;  // nullptr: unset
        const char* name;
        std::string expected;
    } cases[] = {
        {"/x/cfg", "/h", "control.ini", "/x/cfg/kestrane/control.ini"},
        {"/x/cfg/", "/h", "control.ini", "/x/cfg/kestrane/control.ini"},
        {"relative/cfg", "/h", "control.ini", "/h/.config/kestrane/control.ini"},
        {"", "/h", "control.ini", "/h/.config/kestrane/control.ini"},
        {nullptr, "/h/", "control.ini", "/h/.config/kestrane/control.ini"},
        {nullptr, nullptr, "control.ini", userHome + "/.config/kestrane/control.ini"},
        {nullptr, "", "control.ini", userHome + "/.config/kestrane/control.ini"},
        {"/x/cfg", "/h", "./control.ini", "./control.ini"},
        {"/x/cfg", "/h", "/etc/k.ini", "/etc/k.ini"},
    };
    for (const auto& c : cases) {
        RestoreVariable("XDG_CONFIG_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
        RestoreVariable("HOME", c.home ? std::optional<std::string>(c.home) : std::nullopt);
        EXPECT_EQ(ProfilePath(c.name), c.expected)
            << "XDG_CONFIG_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }

    // The override wins over both, and nullptr gives them back.
    setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
    // The override wins even with XDG_CONFIG_HOME set, and its trailing slash does not double.
    SetProfileDirectory("/private/dir/");
    EXPECT_EQ(ProfilePath("control.ini"), "/private/dir/control.ini");
    SetProfileDirectory(nullptr);
    EXPECT_EQ(ProfilePath("control.ini"), "/x/cfg/kestrane/control.ini");
}

// With no override, the default folder is created with mode 0700. After XDG_CONFIG_HOME is unset,
// HOME/.config is used instead.
TEST_F(ProfileFileTest, DefaultFolderIsUsedAndCreated) {
    SetProfileDirectory(nullptr);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ASSERT_TRUE(WritePrivateProfileStringA("", "Speed", "15", "control.ini"));
    EXPECT_EQ(ReadBytes(root_ / "config" / "kestrane" / "control.ini"), "Speed=15\n");
    EXPECT_EQ(Mode(root_ / "config" / "kestrane"), 0700u);

    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", root_.c_str(), 1);
    ASSERT_TRUE(WritePrivateProfileStringA("", "Speed", "16", "control.ini"));
    // Reading back resolves the same default path the write used.
    EXPECT_EQ(GetPrivateProfileIntA("", "Speed", 0, "control.ini"), 16u);
    EXPECT_TRUE(fs::exists(root_ / ".config" / "kestrane" / "control.ini"));
}

// Calls outside the subset stop the program instead of quietly doing nothing.
TEST(ProfileUnsupported, FailsLoudly) {
    // Each call passes a null argument that the layer does not handle.
    const std::function<void()> calls[] = {
        [] { WritePrivateProfileStringA("", "Speed", nullptr, "control.ini"); },
        [] { WritePrivateProfileStringA("", nullptr, "1", "control.ini"); },
        [] { WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr); },
        [] { GetPrivateProfileIntA(nullptr, "Speed", 0, "control.ini"); },
        [] {
            char buffer[64];
            GetPrivateProfileStringA("", nullptr, "", buffer, sizeof buffer, "control.ini");
        },
        [] { GetPrivateProfileIntA("", "Speed", 0, nullptr); },
    };
    // EXPECT_DEATH runs each call in a child process and expects "not implemented" in what it
    // prints before stopping.
    for (const auto& call : calls) EXPECT_DEATH(call(), "not implemented");
}

}  // namespace
