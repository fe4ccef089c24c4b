// The program's resources as it sees them through the Win32 subset: the
// compiled kestrane.rc embedded in the binary, read by the resource loader
// and the dialog template parser, and the loader's behaviour on damaged
// resource files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/resources.h"
#include "dialog/dialog_template.h"
#include "resource.h"
#include "support/res_file.h"
#include "windows.h"

namespace {

using kestrane::platform::CreateResourceModule;
using kestrane::platform::DestroyResourceModule;
using kestrane::platform::DialogItemTemplate;
using kestrane::platform::DialogTemplate;
using kestrane::platform::EmbeddedResources;
using kestrane::platform::IconImage;
using kestrane::platform::IconImageFromHandle;
using kestrane::platform::ListResources;
using kestrane::platform::NameOrOrdinal;
using kestrane::platform::ParseDialogTemplate;
using kestrane::platform::ResourceBlob;
using kestrane::platform::ResourceInfo;
using namespace kestrane::testing;

// A null name yields the program's own module, the only module with a handle here, as
// ResourceModule.OnlyTheProgramsOwnModuleHasAHandle checks.
HMODULE Main() {
    return GetModuleHandleA(nullptr);
}

// The bytes of a resource, through the public calls.
Bytes ResourceBytes(HMODULE module, LPCSTR name, WORD type) {
    HRSRC resource = FindResourceA(module, name, MAKEINTRESOURCEA(type));
    // A failed lookup and a failed lock both give an empty vector, so callers see a missing
    // resource as zero bytes and never a null pointer.
    if (resource == nullptr) return {};
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, resource)));
    if (data == nullptr) return {};
    return Bytes(data, data + SizeofResource(module, resource));
}

// The buffer is filled with 'x' rather than zeros, so a terminator exists only if LoadStringA
// writes one. Comparing the returned count with strlen then checks that the count equals the
// length of the text it wrote.
std::string LoadText(HINSTANCE instance, UINT id, int bufferMax = 256) {
    std::vector<char> buffer(static_cast<size_t>(bufferMax), 'x');
    const int count = LoadStringA(instance, id, buffer.data(), bufferMax);
    EXPECT_EQ(static_cast<size_t>(count), std::strlen(buffer.data())) << "id " << id;
    return std::string(buffer.data());
}

// Ordinals print as "#n". Text names are narrowed one UTF-16 unit at a time, which keeps ASCII
// names readable in failure messages.
std::string Describe(const NameOrOrdinal& name) {
    if (name.isOrdinal) return "#" + std::to_string(name.ordinal);
    return std::string(name.text.begin(), name.text.end());
}

// Builds an RT_STRING block of exactly 16 slots, each a 16-bit length followed by that many UTF-16
// units, with missing slots given length 0. For {u"zero"}, slot 0 takes 2 + 8 bytes and the 15
// empty slots take 30 more, 40 bytes in all.
Bytes StringBlock(const std::vector<std::u16string>& texts) {
    Bytes block;
    for (size_t slot = 0; slot < 16; ++slot) {
        const std::u16string text = slot < texts.size() ? texts[slot] : u"";
        PutU16(block, static_cast<unsigned>(text.size()));
        for (char16_t c : text) PutU16(block, c);
    }
    return block;
}

// Every call a damaged module could reach, for the sanitizers to watch.
void UseEverything(HMODULE module) {
    char buffer[300];
    // The return values are ignored, because only what the calls touch matters here, not what they
    // return.
    for (UINT id : {IDS_INI_FILE, IDS_HELP_FAILED, IDS_HELP_FILE}) LoadStringA(module, id, buffer, sizeof buffer);
    // An icon is checked only when the damaged module still yields one; if it does, its pixel
    // count must match its width times its height.
    if (HICON icon = LoadIconA(module, MAKEINTRESOURCEA(IDI_SAVER))) {
        const IconImage* image = IconImageFromHandle(icon);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixels.size(), static_cast<size_t>(image->width * image->height));
    }
    // One dialog is looked up by ordinal and one by text name, so both lookup paths run on damaged
    // data.
    const LPCSTR dialogs[] = {MAKEINTRESOURCEA(DLG_SETTINGS), "ABOUT"};
    for (LPCSTR name : dialogs) {
        const Bytes bytes = ResourceBytes(module, name, RT_DIALOG);
        // The parse result is discarded. The call only has to stay within the bytes it was given,
        // including the empty vector from a failed lookup.
        ParseDialogTemplate(bytes.data(), bytes.size());
    }
    // The version resource is only fetched, since this file's own version reader,
    // ReadVersionBlock, is not run on damaged modules.
    ResourceBytes(module, MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
}

// --- Strings ---------------------------------------------------------------

TEST(ResourceStrings, LoadsEachTextExactly) {
    const struct {
        UINT id;
        const char* text;
    } cases[] = {
        {IDS_INI_FILE, "control.ini"},
        {IDS_HELP_FAILED,
         "Not enough memory to start Help.\n\nQuit one or more applications to increase available memory, "
         "and then try again."},
        {IDS_HELP_FILE, "control.hlp"},
    };
    // Each text is loaded twice, once through the module handle and once through a null instance.
    for (const auto& c : cases) {
        EXPECT_EQ(LoadText(Main(), c.id), c.text) << "id " << c.id;
        // NULL is the program's own module, as on Windows.
        EXPECT_EQ(LoadText(nullptr, c.id), c.text) << "id " << c.id;
    }
}

// bufferMax counts the terminator, so a buffer of n holds at most n - 1 characters. A buffer of 1
// gives "", 6 gives "contr", and 12 or more gives the whole 11-character "control.ini".
TEST(ResourceStrings, TruncatesToTheBufferAndTerminates) {
    const struct {
        int bufferMax;
        const char* text;
    } cases[] = {
        {1, ""}, {2, "c"}, {6, "contr"}, {11, "control.in"}, {12, "control.ini"}, {13, "control.ini"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadText(Main(), IDS_INI_FILE, c.bufferMax), c.text) << "buffer of " << c.bufferMax;
    }
    // The settings code keeps the help message in 255 characters.
    EXPECT_EQ(LoadText(Main(), IDS_HELP_FAILED, 255).size(), 113u);
}

// Strings live in blocks of 16 with block id / 16 + 1, as the ResourceModule list shows. So 1000,
// 1002 and 1007 fall on empty slots of block #63, 1010 falls on an empty slot of #64, and 0, 1024
// and 0xFFFF need blocks that do not exist. 0x10000 + IDS_INI_FILE checks that ids are not cut to
// 16 bits. Each failure must also clear the buffer.
TEST(ResourceStrings, UnknownIdsAndModulesGiveZeroAndAnEmptyBuffer) {
    const UINT unknownIds[] = {0, 1000, 1002, 1007, 1010, 1024, 0xFFFF, 0x10000 + IDS_INI_FILE};
    for (UINT id : unknownIds) {
        char buffer[16] = "untouched";
        EXPECT_EQ(LoadStringA(Main(), id, buffer, sizeof buffer), 0) << "id " << id;
        EXPECT_STREQ(buffer, "") << "id " << id;
    }
    // A pointer that is no module handle gives 0 and clears the buffer, just as an unknown id
    // does.
    int notAModule = 0;
    char buffer[16] = "untouched";
    EXPECT_EQ(LoadStringA(reinterpret_cast<HINSTANCE>(&notAModule), IDS_INI_FILE, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    // A null buffer and a negative size both give 0 rather than writing anything.
    EXPECT_EQ(LoadStringA(Main(), IDS_INI_FILE, nullptr, 16), 0);
    EXPECT_EQ(LoadStringA(Main(), IDS_INI_FILE, buffer, -1), 0);
}

// Id 1 is slot 1 of block 1. é and ÿ lie within Latin-1 and pass through as the bytes 0xE9 and
// 0xFF, while the arrow and U+0100 lie beyond it and each become '?'.
TEST(ResourceStrings, CharactersBeyondLatin1BecomeQuestionMarks) {
    const Bytes block = StringBlock({u"", u"Caf\u00e9 \u2192 \u00ff\u0100"});
    ScopedModule module(ResFile().Add(Ordinal(RT_STRING), Ordinal(1), block).bytes());
    ASSERT_NE(module.get(), nullptr);
    EXPECT_EQ(LoadText(module.get(), 1), "Caf\xe9 ? \xff?");
}

// Block 2 is cut to 12 bytes: slot 0 ("one") takes bytes 0 to 7, slot 1's length word sits at 8 to
// 9 and only 't' follows. So id 16 (block 2, slot 0) still reads "one", id 17 reads as damaged,
// and id 20 lies past the end. Block 1's slot 0 claims 40 characters but holds 2, so id 0 fails.
TEST(ResourceStrings, DamagedBlocksGiveZero) {
    Bytes overlong;
    PutU16(overlong, 40);  // slot 0 claims 40 characters, 2 follow
    PutU16(overlong, 'a');
    PutU16(overlong, 'b');
    Bytes shortBlock = StringBlock({u"one", u"two"});
    shortBlock.resize(12);  // ends inside slot 1
    ScopedModule module(ResFile()
                            .Add(Ordinal(RT_STRING), Ordinal(1), overlong)
                            .Add(Ordinal(RT_STRING), Ordinal(2), shortBlock)
                            .bytes());
    ASSERT_NE(module.get(), nullptr);
    EXPECT_EQ(LoadText(module.get(), 0), "");
    EXPECT_EQ(LoadText(module.get(), 16), "one");
    EXPECT_EQ(LoadText(module.get(), 17), "");
    EXPECT_EQ(LoadText(module.get(), 20), "");
}

// On Windows a buffer size of 0 asks for a read-only pointer to the string. Here that request ends
// the process with a message naming LoadStringA.
TEST(ResourceStringsDeathTest, AReadOnlyPointerRequestFailsLoudly) {
    char buffer[8];
    EXPECT_DEATH(LoadStringA(Main(), IDS_INI_FILE, buffer, 0), "LoadStringA");
}

// --- The module and its lookups -------------------------------------------

TEST(ResourceModule, HoldsTheProgramsResourcesAllInUsEnglish) {
    // The type ordinals are the standard Win32 ones: 3 icon image, 14 icon group, 6 string block,
    // 5 dialog, 16 version, 24 manifest. Comparing sets ignores order but requires exactly these
    // entries, each in US English and non-empty.
    const std::set<std::pair<std::string, std::string>> expected = {
        {"#3", "#1"},      // the icon's image
        {"#14", "#100"},   // IDI_SAVER
        {"#6", "#63"},     // strings 992..1007: 1001
        {"#6", "#64"},     // strings 1008..1023: 1008, 1009
        {"#5", "#2003"},   // the settings dialog
        {"#5", "ABOUT"},   // the About box
        {"#16", "#1"},     // the version
        {"#24", "#1"},     // the application manifest
    };
    std::set<std::pair<std::string, std::string>> found;
    for (const ResourceInfo& info : ListResources(Main())) {
        found.emplace(Describe(info.type), Describe(info.name));
        EXPECT_EQ(info.language, kEnglishUs) << Describe(info.type) << " " << Describe(info.name);
        EXPECT_GT(info.size, 0u);
    }
    EXPECT_EQ(found, expected);
}

// Only the null name yields a handle; any text name, even the empty one, gives null.
TEST(ResourceModule, OnlyTheProgramsOwnModuleHasAHandle) {
    ASSERT_NE(Main(), nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), Main());
    EXPECT_EQ(GetModuleHandleA("kestrane"), nullptr);
    EXPECT_EQ(GetModuleHandleA(""), nullptr);
}

// The cases show the lookup rules. Text names match without regard to case. "#" followed by
// decimal digits is an ordinal for names and types alike, leading zeros allowed. "2003" without
// '#' is a text name. A bare "#" or "#20x3" is neither. 67539 would alias 2003 if cut to 16 bits.
// Prefixes and extensions of ABOUT do not match. The text type "DIALOG" is not RT_DIALOG, and a
// null name matches nothing.
TEST(ResourceLookup, NamesIgnoreCaseAndHashNumbersAreOrdinals) {
    const HRSRC about = FindResourceA(Main(), "ABOUT", MAKEINTRESOURCEA(RT_DIALOG));
    const HRSRC settings = FindResourceA(Main(), MAKEINTRESOURCEA(DLG_SETTINGS), MAKEINTRESOURCEA(RT_DIALOG));
    ASSERT_NE(about, nullptr);
    ASSERT_NE(settings, nullptr);
    const struct {
        LPCSTR name;
        LPCSTR type;
        HRSRC expected;
    } cases[] = {
        {"About", MAKEINTRESOURCEA(RT_DIALOG), about},
        {"about", MAKEINTRESOURCEA(RT_DIALOG), about},
        {"About", "#5", about},
        {"#2003", MAKEINTRESOURCEA(RT_DIALOG), settings},
        {"#02003", "#5", settings},
        {"2003", MAKEINTRESOURCEA(RT_DIALOG), nullptr},  // a text name, not a number
        {"#", MAKEINTRESOURCEA(RT_DIALOG), nullptr},
        {"#20x3", MAKEINTRESOURCEA(RT_DIALOG), nullptr},
        {"#67539", MAKEINTRESOURCEA(RT_DIALOG), nullptr},  // 2003 + 65536 must not wrap
        {"ABOU", MAKEINTRESOURCEA(RT_DIALOG), nullptr},
        {"ABOUTS", MAKEINTRESOURCEA(RT_DIALOG), nullptr},
        {"About", MAKEINTRESOURCEA(RT_STRING), nullptr},
        {"About", "DIALOG", nullptr},  // type names are not the predefined types
        {MAKEINTRESOURCEA(DLG_SETTINGS + 1), MAKEINTRESOURCEA(RT_DIALOG), nullptr},
        {nullptr, MAKEINTRESOURCEA(RT_DIALOG), nullptr},
    };
    for (const auto& c : cases) {
        // Integer names print as "#n" and are never built into a std::string from their pointer
        // value. IS_INTRESOURCE also holds for the null name, which therefore prints as "#0".
        const std::string label = IS_INTRESOURCE(c.name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(c.name))
                                                         : std::string(c.name);
        EXPECT_EQ(FindResourceA(Main(), c.name, c.type), c.expected) << label;
        // A null module must give the same handle as the program's own.
        EXPECT_EQ(FindResourceA(nullptr, c.name, c.type), c.expected) << label;
    }
}

TEST(ResourceLookup, HandlesWorkOnlyWithTheirOwnModule) {
    // The second module holds a single resource of text type "Kestrane" named "Data", which is
    // then found through the lowercase name and the uppercase type.
    ScopedModule other(ResFile().Add(Text(u"Kestrane"), Text(u"Data"), {1, 2, 3}).bytes());
    ASSERT_NE(other.get(), nullptr);
    const HRSRC mine = FindResourceA(other.get(), "data", "KESTRANE");
    ASSERT_NE(mine, nullptr);
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(other.get(), mine)));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, data + SizeofResource(other.get(), mine)), (Bytes{1, 2, 3}));

    const HRSRC about = FindResourceA(Main(), "ABOUT", MAKEINTRESOURCEA(RT_DIALOG));
    // A handle is valid only with the module that issued it: LoadResource gives null and
    // SizeofResource gives 0 for any other module, and the program's module cannot find the other
    // module's entry.
    EXPECT_EQ(LoadResource(other.get(), about), nullptr);
    EXPECT_EQ(SizeofResource(other.get(), about), 0u);
    EXPECT_EQ(LoadResource(Main(), mine), nullptr);
    EXPECT_EQ(LoadResource(nullptr, mine), nullptr);
    EXPECT_EQ(FindResourceA(Main(), "data", "KESTRANE"), nullptr);

    int notAModule = 0;
    const HMODULE bogus = reinterpret_cast<HMODULE>(&notAModule);
    EXPECT_EQ(FindResourceA(bogus, "ABOUT", MAKEINTRESOURCEA(RT_DIALOG)), nullptr);
    EXPECT_EQ(LoadResource(bogus, about), nullptr);
    EXPECT_EQ(SizeofResource(bogus, about), 0u);
    // An address inside a module's table that is no entry of it.
    EXPECT_EQ(LoadResource(Main(), reinterpret_cast<HRSRC>(reinterpret_cast<char*>(about) + 1)), nullptr);
    // Locking a null handle gives null instead of a pointer.
    EXPECT_EQ(LockResource(nullptr), nullptr);
}

// The module holds copies of the program's icon group and of image #1, the only RT_ICON the
// program's file lists, plus a one-string block.
TEST(ResourceLookup, ADestroyedModuleIsForgottenWithItsIcons) {
    const Bytes group = ResourceBytes(Main(), MAKEINTRESOURCEA(IDI_SAVER), RT_GROUP_ICON);
    const Bytes image = ResourceBytes(Main(), MAKEINTRESOURCEA(1), RT_ICON);
    const Bytes file = ResFile()
                           .Add(Ordinal(RT_ICON), Ordinal(1), image)
                           .Add(Ordinal(RT_GROUP_ICON), Ordinal(IDI_SAVER), group)
                           .Add(Ordinal(RT_STRING), Ordinal(1), StringBlock({u"zero"}))
                           .bytes();
    // CreateResourceModule is called directly rather than through ScopedModule, because the test
    // destroys the module itself partway through.
    const HMODULE module = CreateResourceModule(ResourceBlob{file.data(), file.size()});
    ASSERT_NE(module, nullptr);
    const HICON icon = LoadIconA(module, MAKEINTRESOURCEA(IDI_SAVER));
    ASSERT_NE(IconImageFromHandle(icon), nullptr);
    EXPECT_EQ(LoadText(module, 0), "zero");

    // After destruction the icon handle no longer resolves, strings read as empty and listing
    // gives nothing. Destroying the program's own module is ignored.
    DestroyResourceModule(module);
    EXPECT_EQ(IconImageFromHandle(icon), nullptr);
    EXPECT_EQ(LoadText(module, 0), "");
    EXPECT_TRUE(ListResources(module).empty());
    // The program's own module cannot go away.
    DestroyResourceModule(Main());
    EXPECT_EQ(LoadText(Main(), IDS_INI_FILE), "control.ini");
}

// --- Dialog templates ------------------------------------------------------

constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// The id that the About box's two static controls carry.
constexpr WORD kNoId = 0xFFFF;

struct ExpectedItem {
    WORD id;
    WORD windowClass;
    NameOrOrdinal title;
    DWORD style;  // beyond WS_CHILD | WS_VISIBLE
    int16_t x, y, cx, cy;
};

// A failed parse records a failure and returns an empty template, so later checks fail on their
// own rather than reading missing items.
DialogTemplate LoadDialog(LPCSTR name) {
    const Bytes bytes = ResourceBytes(Main(), name, RT_DIALOG);
    std::optional<DialogTemplate> dialog = ParseDialogTemplate(bytes.data(), bytes.size());
    EXPECT_TRUE(dialog.has_value());
    return dialog.value_or(DialogTemplate{});
}

// Both dialogs share one style, no menu, the standard dialog class (an empty text, not an ordinal)
// and an 8-point MS Sans Serif font.
void ExpectHeader(const DialogTemplate& dialog, int16_t x, int16_t y, int16_t cx, int16_t cy,
                  const std::u16string& title) {
    EXPECT_EQ(dialog.style, kDialogStyle);
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.x, x);
    EXPECT_EQ(dialog.y, y);
    EXPECT_EQ(dialog.cx, cx);
    EXPECT_EQ(dialog.cy, cy);
    EXPECT_FALSE(dialog.menu.isOrdinal);
    EXPECT_TRUE(dialog.menu.text.empty()) << "no menu";
    EXPECT_FALSE(dialog.windowClass.isOrdinal);
    EXPECT_TRUE(dialog.windowClass.text.empty()) << "the standard dialog class";
    EXPECT_TRUE(dialog.title == title);
    EXPECT_TRUE(dialog.hasFont);
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_TRUE(dialog.faceName == u"MS Sans Serif");
}

void ExpectItems(const DialogTemplate& dialog, const std::vector<ExpectedItem>& expected) {
    // The item count is asserted first, so the loop never indexes past the parsed items.
    ASSERT_EQ(dialog.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const DialogItemTemplate& item = dialog.items[i];
        const ExpectedItem& want = expected[i];
        SCOPED_TRACE("control " + std::to_string(i + 1) + ", id " + std::to_string(want.id));
        EXPECT_EQ(item.id, want.id);
        EXPECT_TRUE(item.windowClass.isOrdinal);
        EXPECT_EQ(item.windowClass.ordinal, want.windowClass);
        // Both the ordinal flag, the ordinal and the text are compared, so an icon title given as
        // an ordinal cannot pass for a text title.
        EXPECT_EQ(item.title.isOrdinal, want.title.isOrdinal);
        EXPECT_EQ(item.title.ordinal, want.title.ordinal);
        EXPECT_TRUE(item.title.text == want.title.text) << Describe(item.title);
        // Each control's style must be exactly WS_CHILD | WS_VISIBLE plus the listed bits; any
        // extra bit fails.
        EXPECT_EQ(item.style, WS_CHILD | WS_VISIBLE | want.style);
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(item.x, want.x);
        EXPECT_EQ(item.y, want.y);
        EXPECT_EQ(item.cx, want.cx);
        EXPECT_EQ(item.cy, want.cy);
        EXPECT_TRUE(item.creationData.empty());
    }
}

// The items are listed in template order, which is also the order the parser must keep.
TEST(DialogTemplates, SettingsDialogHasItsLayout) {
    using namespace kestrane::platform;
    const DialogTemplate dialog = LoadDialog(MAKEINTRESOURCEA(DLG_SETTINGS));
    ExpectHeader(dialog, 6, 18, 212, 76, u"Kestrane Screen Saver");
    ExpectItems(dialog, {
        {IDC_SPEED_GROUP, kDialogClassButton, Text(u"Speed"), BS_GROUPBOX, 41, 9, 147, 34},
        {IDC_SPEED_SCROLLBAR, kDialogClassScrollBar, Text(u""), SBS_HORZ, 46, 31, 137, 8},
        {IDC_SLOW_LABEL, kDialogClassStatic, Text(u"Slow"), SS_LEFT | WS_GROUP, 46, 20, 20, 8},
        {IDC_FAST_LABEL, kDialogClassStatic, Text(u"Fast"), SS_RIGHT | WS_GROUP, 164, 20, 19, 8},
        {IDOK, kDialogClassButton, Text(u"OK"), BS_DEFPUSHBUTTON | WS_TABSTOP, 9, 54, 50, 12},
        {IDCANCEL, kDialogClassButton, Text(u"Cancel"), BS_PUSHBUTTON | WS_TABSTOP, 74, 54, 50, 12},
        {IDC_SAVER_ICON, kDialogClassStatic, Ordinal(IDI_SAVER), SS_ICON, 12, 17, 21, 20},
        {IDC_ABOUT, kDialogClassButton, Text(u"About"), BS_PUSHBUTTON | WS_TABSTOP, 138, 54, 50, 12},
    });
}

// The long text of item 1 is taken from the template and fed back into the expectation.
// ExpectItems then checks everything about it but its content, which the line checks below cover.
TEST(DialogTemplates, AboutBoxHasItsLayoutAndElevenLines) {
    using namespace kestrane::platform;
    const DialogTemplate dialog = LoadDialog("About");
    ExpectHeader(dialog, 32, 16, 131, 102, u"Kestrane");
    ASSERT_EQ(dialog.items.size(), 3u);
    const std::u16string text = dialog.items[1].title.text;
    ExpectItems(dialog, {
        {IDOK, kDialogClassButton, Text(u"OK"), BS_DEFPUSHBUTTON | WS_TABSTOP, 98, 39, 27, 14},
        {kNoId, kDialogClassStatic, Text(text), SS_CENTER | WS_GROUP, 4, 6, 92, 90},
        {kNoId, kDialogClassStatic, Ordinal(IDI_SAVER), SS_ICON, 103, 7, 20, 20},
    });

    // The split starts with one empty line and adds one per '\n', so n newlines give n + 1 lines.
    // Eleven lines therefore mean exactly ten newlines, and a trailing newline would show up as an
    // empty last line.
    std::vector<std::u16string> lines(1);
    for (char16_t c : text) {
        if (c == u'\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(c);
        }
    }
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_TRUE(lines[0] == u"Kestrane");
    EXPECT_TRUE(lines[1] == u"Screen Saver");
    EXPECT_TRUE(lines[2].empty());
    EXPECT_TRUE(lines[3] == u"Version 3.32");
    EXPECT_FALSE(lines[4].empty()) << "distribution terms";
    EXPECT_TRUE(lines[5].empty());
    for (size_t i = 6; i < 11; ++i) EXPECT_FALSE(lines[i].empty()) << "credit line " << i - 5;
    for (const std::u16string& line : lines) {
        EXPECT_EQ(line.find(u'\r'), std::u16string::npos);
        // Longer lines would wrap in the 92 units of width and push the
        // last one out of the 90 units of height.
        EXPECT_LE(line.size(), 22u) << Describe(Text(line));
    }
}

// Every strict prefix of each template, down to zero bytes, must be rejected, so no cut point
// yields a partial template. A null pointer with a nonzero size must be rejected too.
TEST(DialogTemplates, EveryTruncationIsRejected) {
    const LPCSTR dialogs[] = {MAKEINTRESOURCEA(DLG_SETTINGS), "ABOUT"};
    for (LPCSTR name : dialogs) {
        const Bytes bytes = ResourceBytes(Main(), name, RT_DIALOG);
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size()).has_value());
        for (size_t size = 0; size < bytes.size(); ++size) {
            const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_FALSE(ParseDialogTemplate(cut.data(), cut.size()).has_value()) << size << " bytes";
        }
    }
    EXPECT_FALSE(ParseDialogTemplate(nullptr, 100).has_value());
}

TEST(DialogTemplates, RejectsImpossibleCountsAndExtendedTemplates) {
    Bytes bytes = ResourceBytes(Main(), MAKEINTRESOURCEA(DLG_SETTINGS), RT_DIALOG);
    ASSERT_GE(bytes.size(), 10u);
    Bytes tooMany = bytes;
    // Bytes 8 and 9 follow the 32-bit style and extended style. Setting them to 0xFFFF, or raising
    // the count by one, makes the parser run out of bytes before it finds that many items.
    tooMany[8] = 0xFF;  // the item count
    tooMany[9] = 0xFF;
    EXPECT_FALSE(ParseDialogTemplate(tooMany.data(), tooMany.size()).has_value());
    Bytes oneMore = bytes;
    oneMore[8] = static_cast<unsigned char>(oneMore[8] + 1);
    EXPECT_FALSE(ParseDialogTemplate(oneMore.data(), oneMore.size()).has_value());

    // The template starts with version 1 and the 0xFFFF signature of an extended template. It is
    // padded with zeros to 64 bytes so that its length is not what gets it rejected: it is
    // recognised as extended, and the parser refuses it.
    Bytes extended;
    PutU16(extended, 1);
    PutU16(extended, 0xFFFF);
    extended.resize(64, 0);
    EXPECT_TRUE(kestrane::platform::IsExtendedDialogTemplate(extended.data(), extended.size()));
    EXPECT_FALSE(ParseDialogTemplate(extended.data(), extended.size()).has_value());
    EXPECT_FALSE(kestrane::platform::IsExtendedDialogTemplate(bytes.data(), bytes.size()));
}

TEST(DialogTemplates, ReadsNamedClassesMenusAndCreationData) {
    // What windres never writes for this program, but a template may hold.
    Bytes bytes;
    // Without DS_SETFONT no point size or face name follows the title, so the first item starts
    // right after the title's padding.
    PutU32(bytes, WS_POPUP);  // no DS_SETFONT: no font fields
    PutU32(bytes, WS_EX_TOPMOST);
    PutU16(bytes, 2);
    // -1 is written as 0xFFFF and must come back as the signed -1 checked below.
    for (int v : {-1, 2, 30, 40}) PutU16(bytes, static_cast<unsigned>(v) & 0xFFFF);
    PutName(bytes, Ordinal(7));          // menu
    PutName(bytes, Text(u"KestraneDlg"));  // class
    PutName(bytes, Text(u"T"));           // title
    for (int item = 0; item < 2; ++item) {
        // Each item template starts on a 4-byte boundary, so padding is written before it.
        PadTo4(bytes);
        PutU32(bytes, WS_CHILD);
        PutU32(bytes, 0);
        for (int v : {1, 2, 3, 4}) PutU16(bytes, static_cast<unsigned>(v));
        PutU16(bytes, static_cast<unsigned>(10 + item));
        PutName(bytes, item == 0 ? Text(u"Track") : Ordinal(kestrane::platform::kDialogClassEdit));
        PutName(bytes, item == 0 ? Ordinal(5) : Text(u"x"));
        // The creation-data length word: item 0 carries 3 bytes, which follow it directly, and
        // item 1 carries none.
        PutU16(bytes, item == 0 ? 3 : 0);
        if (item == 0) bytes.insert(bytes.end(), {0xA, 0xB, 0xC});
    }
    const std::optional<DialogTemplate> dialog = ParseDialogTemplate(bytes.data(), bytes.size());
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->exStyle, static_cast<DWORD>(WS_EX_TOPMOST));
    EXPECT_EQ(dialog->x, -1);
    EXPECT_TRUE(dialog->menu.isOrdinal);
    EXPECT_EQ(dialog->menu.ordinal, 7);
    EXPECT_TRUE(dialog->windowClass.text == u"KestraneDlg");
    EXPECT_TRUE(dialog->title == u"T");
    EXPECT_FALSE(dialog->hasFont);
    ASSERT_EQ(dialog->items.size(), 2u);
    EXPECT_TRUE(dialog->items[0].windowClass.text == u"Track");
    EXPECT_TRUE(dialog->items[0].title.isOrdinal);
    EXPECT_EQ(dialog->items[0].title.ordinal, 5);
    EXPECT_EQ(dialog->items[0].creationData, (Bytes{0xA, 0xB, 0xC}));
    EXPECT_EQ(dialog->items[1].id, 11);
    EXPECT_EQ(dialog->items[1].windowClass.ordinal, kestrane::platform::kDialogClassEdit);
    EXPECT_TRUE(dialog->items[1].title.text == u"x");
}

// --- The icon ---------------------------------------------------------------

constexpr uint32_t kVgaColours[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// The group holds a 6-byte header and one 14-byte entry. The entry gives width, height, colour
// count and a reserved byte at 6 to 9, then planes at 10, bit count at 12, byte size at 14 and the
// image id at 18.
TEST(Icon, IsA32x32SixteenColourImageWithAMask) {
    const Bytes group = ResourceBytes(Main(), MAKEINTRESOURCEA(IDI_SAVER), RT_GROUP_ICON);
    ASSERT_EQ(group.size(), 6u + 14u) << "one image";
    EXPECT_EQ(group[6], 32);  // width
    EXPECT_EQ(group[7], 32);  // height
    EXPECT_EQ(group[8], 16);  // colours
    EXPECT_EQ(group[10] | group[11] << 8, 1);  // planes
    EXPECT_EQ(group[12] | group[13] << 8, 4);  // bits per pixel
    const WORD imageId = static_cast<WORD>(group[18] | group[19] << 8);

    const Bytes image = ResourceBytes(Main(), MAKEINTRESOURCEA(imageId), RT_ICON);
    // A 40-byte BITMAPINFOHEADER, then 16 four-byte palette entries. biHeight is twice 32 because
    // it covers the colour rows and the mask rows.
    ASSERT_GE(image.size(), 40u + 64u);
    EXPECT_EQ(image[14] | image[15] << 8, 4);        // biBitCount
    EXPECT_EQ(image[8] | image[9] << 8, 64);         // biHeight: colours and mask
    for (size_t i = 0; i < 16; ++i) {
        const unsigned char* quad = &image[40 + 4 * i];
        // Palette entries are stored as blue, green, red, 0, so they are reassembled as 0xRRGGBB
        // before being compared with the 16 standard colours in order.
        const uint32_t rgb = static_cast<uint32_t>(quad[2] << 16 | quad[1] << 8 | quad[0]);
        EXPECT_EQ(rgb, kVgaColours[i]) << "palette entry " << i;
    }
}

TEST(Icon, LoadsOnceAsAPictureOnABlackDisc) {
    const HICON icon = LoadIconA(Main(), MAKEINTRESOURCEA(IDI_SAVER));
    ASSERT_NE(icon, nullptr);
    // Repeated loads, by ordinal or by the "#100" text form, return the same handle, so the icon
    // is decoded once per module.
    EXPECT_EQ(LoadIconA(Main(), MAKEINTRESOURCEA(IDI_SAVER)), icon);
    EXPECT_EQ(LoadIconA(Main(), "#100"), icon);
    const IconImage* image = IconImageFromHandle(icon);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 32);
    ASSERT_EQ(image->height, 32);
    ASSERT_EQ(image->pixels.size(), 32u * 32u);
    ASSERT_EQ(image->mask.size(), 32u * 32u);

    std::set<uint32_t> colours;
    int drawn = 0;
    // Every pixel must be one of the 16 palette colours. Masked pixels must be black, and unmasked
    // non-black pixels are counted as drawn.
    for (size_t i = 0; i < image->pixels.size(); ++i) {
        const uint32_t pixel = image->pixels[i];
        EXPECT_NE(std::find(std::begin(kVgaColours), std::end(kVgaColours), pixel), std::end(kVgaColours));
        if (image->mask[i]) {
            EXPECT_EQ(pixel, 0u) << "transparent pixels leave the screen as it is";
        } else if (pixel != 0) {
            ++drawn;
            colours.insert(pixel);
        }
    }
    EXPECT_GE(drawn, 50);
    EXPECT_GE(colours.size(), 3u);
    // Pixels are stored top row first, so (x, y) maps to y * 32 + x.
    auto at = [&](int x, int y) { return static_cast<size_t>(y * 32 + x); };
    EXPECT_TRUE(image->mask[at(0, 0)]) << "corners are transparent";
    EXPECT_TRUE(image->mask[at(31, 31)]);
    EXPECT_FALSE(image->mask[at(16, 16)]) << "the disc is opaque";
    EXPECT_FALSE(image->mask[at(0, 16)]);
}

TEST(Icon, UnknownNamesModulesAndHandlesGiveNothing) {
    // LoadIconA looks up icon groups, so IDI_SAVER + 1 (absent) and 1 (an image id) both fail, as
    // do a bare "#", a fake module and fake or null handles.
    EXPECT_EQ(LoadIconA(Main(), MAKEINTRESOURCEA(IDI_SAVER + 1)), nullptr);
    EXPECT_EQ(LoadIconA(Main(), MAKEINTRESOURCEA(1)), nullptr) << "an image id is no icon id";
    EXPECT_EQ(LoadIconA(Main(), "#"), nullptr);
    int notAnything = 0;
    EXPECT_EQ(LoadIconA(reinterpret_cast<HINSTANCE>(&notAnything), MAKEINTRESOURCEA(IDI_SAVER)), nullptr);
    EXPECT_EQ(IconImageFromHandle(reinterpret_cast<HICON>(&notAnything)), nullptr);
    EXPECT_EQ(IconImageFromHandle(nullptr), nullptr);
}

// An icon image as RT_ICON stores it, bottom row first; `pixels` holds
// palette indices for paletted depths, RGB otherwise.
Bytes IconDib(int width, int height, int bits, const std::vector<uint32_t>& palette,
              const std::vector<uint32_t>& pixels, const std::vector<bool>& mask) {
    Bytes out;
    // Rows are padded to 4 bytes. For width 3: 1, 4 and 8 bits give 4-byte rows, 24 and 32 bits
    // give 12-byte rows, and the 1-bit mask rows take 4 bytes each.
    const int colourStride = (width * bits + 31) / 32 * 4;
    const int maskStride = (width + 31) / 32 * 4;
    PutU32(out, 40);
    PutU32(out, static_cast<uint32_t>(width));
    // The header fields are size 40, width, doubled height, one plane, depth, no compression,
    // image size, two zero resolutions, palette length and zero important colours.
    PutU32(out, static_cast<uint32_t>(2 * height));
    PutU16(out, 1);
    PutU16(out, static_cast<unsigned>(bits));
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>((colourStride + maskStride) * height));
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(palette.size()));
    PutU32(out, 0);
    for (uint32_t rgb : palette) PutU32(out, rgb);  // B, G, R, 0 in memory
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(static_cast<size_t>(colourStride), 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t value = pixels[static_cast<size_t>(y * width + x)];
            if (bits < 8) {
                // Sub-byte depths pack pixels high bits first. At 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0 into byte 0; at 1 bit, x = 2 shifts by 5.
                const int shift = 8 - bits - (x * bits) % 8;
                row[static_cast<size_t>(x * bits / 8)] |= static_cast<unsigned char>(value << shift);
            } else {
                // Deeper depths are written little-endian, so 0xFF0000 at 24 bits becomes the
                // bytes 00 00 FF (blue, green, red), and 32 bits adds a zero fourth byte.
                for (int byte = 0; byte < bits / 8; ++byte) {
                    row[static_cast<size_t>(x * bits / 8 + byte)] = static_cast<unsigned char>(value >> (8 * byte));
                }
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(static_cast<size_t>(maskStride), 0);
        for (int x = 0; x < width; ++x) {
            // A set mask bit marks a transparent pixel, packed high bit first like the 1-bit
            // colour rows.
            if (mask[static_cast<size_t>(y * width + x)]) row[static_cast<size_t>(x / 8)] |= 0x80 >> (x % 8);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Builds a group of type 1 (icon) holding one entry. Its colour count, reserved byte and byte size
// are left at 0; only the size, planes, depth and image id are filled in.
Bytes IconGroup(int width, int height, int bits, WORD imageId) {
    Bytes out;
    PutU16(out, 0);
    PutU16(out, 1);
    PutU16(out, 1);
    out.insert(out.end(), {static_cast<unsigned char>(width), static_cast<unsigned char>(height), 0, 0});
    PutU16(out, 1);
    PutU16(out, static_cast<unsigned>(bits));
    PutU32(out, 0);
    PutU16(out, imageId);
    return out;
}

// Deeper than 8 bits the pixels are stored as RGB with no palette. At 1 bit the palette is cut to
// two entries and only index 1 keeps its value, so the expected pixels become red or black. The
// group is named "SMALL" and loaded as "small".
TEST(Icon, DecodesEveryDepthWithPaddedRows) {
    // Three pixels a row leaves padding at every depth; two rows show the
    // order of rows.
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const std::vector<uint32_t> indices = {1, 2, 3, 0, 1, 2};
    const std::vector<bool> mask = {false, true, false, true, false, false};
    std::vector<uint32_t> rgb;
    for (uint32_t index : indices) rgb.push_back(palette[index]);
    for (int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(std::to_string(bits) + " bits per pixel");
        std::vector<uint32_t> values = bits > 8 ? rgb : indices;
        std::vector<uint32_t> table = bits > 8 ? std::vector<uint32_t>{} : palette;
        if (bits == 1) {
            table.resize(2);
            for (uint32_t& v : values) v = v == 1 ? 1 : 0;
        }
        ScopedModule module(ResFile()
                                .Add(Ordinal(RT_ICON), Ordinal(9), IconDib(3, 2, bits, table, values, mask))
                                .Add(Ordinal(RT_GROUP_ICON), Text(u"SMALL"), IconGroup(3, 2, bits, 9))
                                .bytes());
        ASSERT_NE(module.get(), nullptr);
        const IconImage* image = IconImageFromHandle(LoadIconA(module.get(), "small"));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 3);
        EXPECT_EQ(image->height, 2);
        std::vector<uint32_t> expected = rgb;
        if (bits == 1) {
            for (size_t i = 0; i < indices.size(); ++i) expected[i] = indices[i] == 1 ? palette[1] : palette[0];
        }
        EXPECT_EQ(image->pixels, expected);
        EXPECT_EQ(image->mask, mask);
    }
}

// The patch offsets are BITMAPINFOHEADER fields: header size at 0, width at 4, height at 8, planes
// at 12, depth at 14, compression at 16 and colours used at 32. A height of 3 cannot split into
// colour and mask halves, and 0xFFFFFFFC is -4, a top-down bitmap. Only the unpatched control may
// yield a handle.
TEST(Icon, DamagedImagesGiveNoHandle) {
    const Bytes good = IconDib(3, 2, 4, {0, 0xFFFFFF}, {1, 0, 1, 0, 1, 0}, std::vector<bool>(6, false));
    auto with = [&](size_t offset, std::vector<unsigned char> patch) {
        Bytes bytes = good;
        std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return bytes;
    };
    const struct {
        const char* what;
        Bytes image;
        Bytes group;
    } cases[] = {
        {"intact (control)", good, IconGroup(3, 2, 4, 1)},
        {"cut short", Bytes(good.begin(), good.end() - 1), IconGroup(3, 2, 4, 1)},
        {"header size past the end", with(0, {0xFF, 0xFF, 0, 0}), IconGroup(3, 2, 4, 1)},
        {"zero width", with(4, {0}), IconGroup(3, 2, 4, 1)},
        {"odd height", with(8, {3}), IconGroup(3, 2, 4, 1)},
        {"top-down height", with(8, {0xFC, 0xFF, 0xFF, 0xFF}), IconGroup(3, 2, 4, 1)},
        {"two planes", with(12, {2}), IconGroup(3, 2, 4, 1)},
        {"16 bits per pixel", with(14, {16}), IconGroup(3, 2, 4, 1)},
        {"compressed", with(16, {1}), IconGroup(3, 2, 4, 1)},
        {"more colours than the depth has", with(32, {17}), IconGroup(3, 2, 4, 1)},
        {"group names a missing image", good, IconGroup(3, 2, 4, 2)},
        {"group without images", good, Bytes{0, 0, 1, 0, 0, 0}},
        {"group of the wrong type", good, Bytes{0, 0, 2, 0, 1, 0}},
        {"group cut short", good, Bytes{0, 0, 1, 0, 1, 0, 3, 2}},
    };
    for (const auto& c : cases) {
        ScopedModule module(ResFile()
                                .Add(Ordinal(RT_ICON), Ordinal(1), c.image)
                                .Add(Ordinal(RT_GROUP_ICON), Ordinal(1), c.group)
                                .bytes());
        ASSERT_NE(module.get(), nullptr) << c.what;
        const bool intact = std::strcmp(c.what, "intact (control)") == 0;
        EXPECT_EQ(LoadIconA(module.get(), MAKEINTRESOURCEA(1)) != nullptr, intact) << c.what;
    }
}

// --- The version resource --------------------------------------------------

// One block of a version resource: a key, a text or binary value, and the
// blocks inside it.
struct VersionBlock {
    std::u16string key;
    bool isText = false;
    Bytes value;
    std::u16string text;
    std::vector<VersionBlock> children;

    // Returns the first child with the key, or null if none has it.
    const VersionBlock* Child(const std::u16string& childKey) const {
        for (const VersionBlock& child : children) {
            if (child.key == childKey) return &child;
        }
        return nullptr;
    }
};

// Little-endian reads without bounds checks; callers keep offsets inside the bytes.
uint16_t U16At(const Bytes& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t U32At(const Bytes& bytes, size_t offset) {
    return static_cast<uint32_t>(U16At(bytes, offset)) | static_cast<uint32_t>(U16At(bytes, offset + 2)) << 16;
}

// Reads the block at `offset`; every field stays inside `end`.
bool ReadVersionBlock(const Bytes& bytes, size_t offset, size_t end, VersionBlock& block) {
    // The header holds a total length, a value length and a type. A length below 6 cannot hold the
    // header, the block must fit inside its parent, and the type must be 0 (binary) or 1 (text).
    if (offset + 6 > end) return false;
    const size_t length = U16At(bytes, offset);
    const size_t valueLength = U16At(bytes, offset + 2);
    const uint16_t type = U16At(bytes, offset + 4);
    const size_t blockEnd = offset + length;
    if (length < 6 || blockEnd > end || type > 1) return false;
    size_t at = offset + 6;
    for (;;) {
        if (at + 2 > blockEnd) return false;
        const char16_t c = U16At(bytes, at);
        at += 2;
        if (c == 0) break;
        block.key.push_back(c);
    }
    // The key is NUL-terminated, and the value starts at the next 4-byte boundary. For
    // "VS_VERSION_INFO", 15 characters plus NUL take 32 bytes from 6, reaching 38, which rounds up
    // to 40.
    at = (at + 3) & ~size_t{3};
    block.isText = type == 1;
    // For text values the value length counts 16-bit units, so the byte count is twice it; the
    // text itself stops at its first NUL.
    const size_t valueBytes = block.isText ? valueLength * 2 : valueLength;
    if (at + valueBytes > blockEnd) return false;
    block.value.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + valueBytes));
    if (block.isText) {
        for (size_t i = 0; i + 1 < block.value.size(); i += 2) {
            const char16_t c = U16At(block.value, i);
            if (c == 0) break;
            block.text.push_back(c);
        }
    }
    at = (at + valueBytes + 3) & ~size_t{3};
    // The children fill the rest of the block. Each child's own length word, rounded up to 4,
    // moves the reader to the next child, and a child that does not fit fails the whole read.
    while (at < blockEnd) {
        VersionBlock child;
        if (!ReadVersionBlock(bytes, at, blockEnd, child)) return false;
        at = (at + U16At(bytes, at) + 3) & ~size_t{3};
        block.children.push_back(std::move(child));
    }
    return true;
}

VersionBlock LoadVersion() {
    const Bytes bytes = ResourceBytes(Main(), MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
    VersionBlock root;
    // A failed read records a failure and returns whatever part of the tree was read.
    EXPECT_TRUE(ReadVersionBlock(bytes, 0, bytes.size(), root));
    return root;
}

// The fixed info is 52 bytes: signature at 0, version pairs at 8 to 20, then flags mask, flags,
// OS, type and subtype, with the struct version at 4 and the date left unchecked. 3u << 16 | 32
// puts major 3 in the high word and minor 32 in the low.
TEST(VersionResource, FixedInfoNamesVersion332OfAnApplication) {
    const VersionBlock root = LoadVersion();
    EXPECT_TRUE(root.key == u"VS_VERSION_INFO");
    ASSERT_EQ(root.value.size(), 52u);
    const struct {
        const char* field;
        size_t offset;
        uint32_t value;
    } fields[] = {
        {"signature", 0, 0xFEEF04BD},
        {"file version, high", 8, 3u << 16 | 32},
        {"file version, low", 12, 0},
        {"product version, high", 16, 3u << 16 | 32},
        {"product version, low", 20, 0},
        {"flags mask", 24, 0x3F},
        {"flags", 28, 0},
        {"operating system", 32, VOS_NT_WINDOWS32},
        {"file type", 36, VFT_APP},
        {"file subtype", 40, VFT2_UNKNOWN},
    };
    for (const auto& f : fields) EXPECT_EQ(U32At(root.value, f.offset), f.value) << f.field;
}

TEST(VersionResource, BothStringTablesHoldTheSameNamesAndVersions) {
    const VersionBlock root = LoadVersion();
    const VersionBlock* strings = root.Child(u"StringFileInfo");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->children.size(), 2u);
    const std::pair<std::u16string, std::u16string> required[] = {
        {u"FileDescription", u"Kestrane Screen Saver"},
        {u"ProductName", u"Kestrane Screen Saver"},
        {u"FileVersion", u"3, 32, 0, 0"},
        {u"ProductVersion", u"3, 32, 0, 0"},
    };
    std::vector<std::vector<std::pair<std::u16string, std::u16string>>> tables;
    // The two table keys pair a language with code page 04b0, and both tables must exist.
    for (const std::u16string tableKey : {u"000004b0", u"040904b0"}) {
        const VersionBlock* table = strings->Child(tableKey);
        ASSERT_NE(table, nullptr) << Describe(Text(tableKey));
        tables.emplace_back();
        for (const VersionBlock& value : table->children) {
            EXPECT_TRUE(value.isText) << Describe(Text(value.key));
            tables.back().emplace_back(value.key, value.text);
        }
        for (const auto& pair : required) {
            const VersionBlock* value = table->Child(pair.first);
            ASSERT_NE(value, nullptr) << Describe(Text(pair.first));
            EXPECT_TRUE(value->text == pair.second) << Describe(Text(pair.first)) << ": " << Describe(Text(value->text));
        }
    }
    // The tables are compared as ordered key and value lists, so order, extra entries and values
    // must all match.
    EXPECT_TRUE(tables[0] == tables[1]) << "the neutral and the English table differ";
}

TEST(VersionResource, TranslationsAreNeutralAndUsEnglishInUnicode) {
    const VersionBlock root = LoadVersion();
    const VersionBlock* variables = root.Child(u"VarFileInfo");
    ASSERT_NE(variables, nullptr);
    const VersionBlock* translation = variables->Child(u"Translation");
    ASSERT_NE(translation, nullptr);
    EXPECT_FALSE(translation->isText);
    ASSERT_EQ(translation->value.size(), 8u);
    // Language and code page pairs: neutral with 04B0, then 0409 with 04B0, the same pairs as the
    // two string tables' keys.
    const uint16_t expected[] = {0x0000, 0x04B0, 0x0409, 0x04B0};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(U16At(translation->value, 2 * i), expected[i]) << "word " << i;
}

// Every version the resources show comes from project(VERSION), the one
// --version prints: a number typed into kestrane.rc or the manifest by hand
// shows here as soon as the version moves on.
TEST(VersionResource, AboutBoxVersionInfoAndManifestCarryTheProgramsVersion) {
    const std::string version = KESTRANE_VERSION;
    std::vector<uint32_t> parts;
    std::string dotted, commas;
    for (size_t at = 0; at <= version.size();) {
        const size_t dot = std::min(version.find('.', at), version.size());
        parts.push_back(static_cast<uint32_t>(std::stoul(version.substr(at, dot - at))));
        at = dot + 1;
    }
    parts.resize(4, 0);
    for (uint32_t part : parts) {
        dotted += (dotted.empty() ? "" : ".") + std::to_string(part);
        commas += (commas.empty() ? "" : ", ") + std::to_string(part);
    }

    const std::u16string aboutText = LoadDialog("ABOUT").items.at(1).title.text;
    // The version must stand as a whole line between two newlines, so a longer number that merely
    // starts with it does not match.
    const std::u16string versionLine = u"\nVersion " + std::u16string(version.begin(), version.end()) + u"\n";
    EXPECT_NE(aboutText.find(versionLine), std::u16string::npos) << Describe(Text(aboutText));

    const VersionBlock root = LoadVersion();
    ASSERT_EQ(root.value.size(), 52u);
    const struct {
        const char* field;
        size_t offset;
        // Each 32-bit field holds two parts, the first in the high word: 3.32 gives 3 << 16 | 32.
        uint32_t value;
    } fields[] = {
        {"file version, high", 8, parts[0] << 16 | parts[1]},
        {"file version, low", 12, parts[2] << 16 | parts[3]},
        {"product version, high", 16, parts[0] << 16 | parts[1]},
        {"product version, low", 20, parts[2] << 16 | parts[3]},
    };
    for (const auto& f : fields) EXPECT_EQ(U32At(root.value, f.offset), f.value) << f.field;
    const VersionBlock* strings = root.Child(u"StringFileInfo");
    ASSERT_NE(strings, nullptr);
    for (const VersionBlock& table : strings->children) {
        for (const std::u16string key : {u"FileVersion", u"ProductVersion"}) {
            const VersionBlock* value = table.Child(key);
            ASSERT_NE(value, nullptr) << Describe(Text(table.key)) << " " << Describe(Text(key));
            EXPECT_TRUE(value->text == std::u16string(commas.begin(), commas.end()))
                << Describe(Text(table.key)) << " " << Describe(Text(key)) << ": " << Describe(Text(value->text));
        }
    }

    const Bytes manifestBytes = ResourceBytes(Main(), MAKEINTRESOURCEA(CREATEPROCESS_MANIFEST_RESOURCE_ID), RT_MANIFEST);
    const std::string manifest(manifestBytes.begin(), manifestBytes.end());
    const size_t identity = manifest.find("<assemblyIdentity ");
    ASSERT_NE(identity, std::string::npos) << manifest;
    // Only the assemblyIdentity tag, up to its '>', is searched. The leading space makes only an
    // attribute named exactly version match.
    const std::string identityTag = manifest.substr(identity, manifest.find('>', identity) - identity);
    EXPECT_NE(identityTag.find(" version=\"" + dotted + "\""), std::string::npos) << identityTag;
}

// --- Damaged resource files -------------------------------------------------

TEST(ResourceBlob, RejectsWhatIsNoResourceFile) {
    // A null blob and a zero-length blob both give no module.
    EXPECT_EQ(CreateResourceModule(ResourceBlob{nullptr, 0}), nullptr);
    const Bytes empty;
    EXPECT_EQ(CreateResourceModule(ResourceBlob{empty.data(), 0}), nullptr);

    // A fixed seed makes the same 256 buffers every run, each byte taken from the generator state
    // shifted right by 16. Every size from 1 to 256 must be rejected.
    uint32_t state = 12345;
    for (size_t size = 1; size <= 256; ++size) {
        Bytes garbage(size);
        for (unsigned char& byte : garbage) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<unsigned char>(state >> 16);
        }
        EXPECT_EQ(CreateResourceModule(ResourceBlob{garbage.data(), garbage.size()}), nullptr) << size;
    }

    // The patch offsets, as the labels name them, are in the entry that follows the 32-byte first
    // entry: data size at 32, header size at 36, and the type at 40. 0x1E (30) is not a multiple
    // of 4, 0x10 (16) cannot hold the fields, and twelve unterminated characters run out of the
    // header.
    const Bytes good = ResFile().Add(Ordinal(RT_STRING), Ordinal(1), StringBlock({u"a"})).bytes();
    const struct {
        const char* what;
        size_t offset;
        std::vector<unsigned char> patch;
    } damage[] = {
        {"no marker entry first", 0, {1}},
        {"header size not a multiple of 4", 36, {0x1E}},
        {"header size past the end", 36, {0xFF, 0xFF}},
        {"data size past the end", 32, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"header too small for its fields", 36, {0x10}},
        {"a name running out of the header", 40, {'A', 0, 'B', 0, 'C', 0, 'D', 0, 'E', 0, 'F', 0, 'G', 0,
                                                  'H', 0, 'I', 0, 'J', 0, 'K', 0, 'L', 0}},
    };
    for (const auto& d : damage) {
        Bytes bytes = good;
        std::copy(d.patch.begin(), d.patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(d.offset));
        EXPECT_EQ(CreateResourceModule(ResourceBlob{bytes.data(), bytes.size()}), nullptr) << d.what;
    }
    // Four extra bytes are less than an entry header, so a file must end exactly where an entry
    // ends.
    Bytes trailing = good;
    trailing.push_back(0);
    trailing.push_back(0);
    trailing.push_back(0);
    trailing.push_back(0);
    EXPECT_EQ(CreateResourceModule(ResourceBlob{trailing.data(), trailing.size()}), nullptr) << "a partial header";
    // The unpatched file must load, so each rejection above is due to its patch alone.
    ScopedModule control(good);
    EXPECT_NE(control.get(), nullptr);
}

TEST(ResourceBlob, EveryTruncationOfTheProgramsFileIsRejectedOrAPrefix) {
    const ResourceBlob full = EmbeddedResources();
    const std::vector<ResourceInfo> all = ListResources(Main());
    const Bytes bytes(full.data, full.data + full.size);
    int accepted = 0;
    // Each prefix is either rejected or loads as the leading resources, in order, with their
    // original sizes, and then goes through UseEverything. The lower bound counts one accepted cut
    // in front of each entry.
    for (size_t size = 0; size < bytes.size(); ++size) {
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        ScopedModule module(cut);
        if (module.get() == nullptr) continue;
        // Only a cut between two entries leaves a resource file.
        ++accepted;
        const std::vector<ResourceInfo> some = ListResources(module.get());
        ASSERT_LT(some.size(), all.size()) << size;
        for (size_t i = 0; i < some.size(); ++i) {
            EXPECT_EQ(some[i].size, all[i].size) << size;
            EXPECT_EQ(Describe(some[i].name), Describe(all[i].name)) << size;
        }
        UseEverything(module.get());
    }
    EXPECT_GE(accepted, static_cast<int>(all.size()));
}

TEST(ResourceBlob, DamageAnywhereInTheProgramsFileIsSafe) {
    const ResourceBlob full = EmbeddedResources();
    int rejected = 0;
    // Each byte is set in turn to 0x00, 0x7F and 0xFF. Files that still load run through
    // UseEverything, and rejected ones are counted.
    for (size_t offset = 0; offset < full.size; ++offset) {
        for (unsigned char value : {0x00, 0x7F, 0xFF}) {
            Bytes bytes(full.data, full.data + full.size);
            // A byte already holding the value is skipped, so each counted run really changes the
            // file.
            if (bytes[offset] == value) continue;
            bytes[offset] = value;
            ScopedModule module(bytes);
            if (module.get() == nullptr) {
                ++rejected;
                continue;
            }
            UseEverything(module.get());
        }
    }
    // Damage to any header's sizes must be among the rejected.
    EXPECT_GT(rejected, 7 * 8);
}

}  // namespace
