// Arbitrary bytes as a settings file: reading never fails, and a write of the
// saver's own key lands where a read finds it and changes nothing else.
#include "core/profile_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using kestrane::platform::FindProfileValue;
using kestrane::platform::ProfileEntryIsWritable;
using kestrane::platform::ProfileTextToInt;
using kestrane::platform::SetProfileValue;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// The bytes a write removed from the old text (between the common prefix and
// the common suffix) must lie on one line: everything outside the changed
// line is kept.
void CheckOnlyOneLineChanged(std::string_view before, std::string_view after) {
    size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::string_view removed = before.substr(prefix, before.size() - prefix - suffix);
    const std::string_view added = after.substr(prefix, after.size() - prefix - suffix);
    Check(removed.find('\n') == std::string_view::npos);
    // A replaced value adds no line; a new entry adds one line, or a header
    // and its entry.
    size_t newLines = 0;
    for (char c : added) newLines += c == '\n';
    Check(newLines <= 2);
}

// Random bytes seldom spell "Speed", so the names the text itself uses are
// tried too: the key of its first entry line and the name of its first
// header, which reach the paths that replace a value in place and add to an
// existing section. Any names the format can hold must round-trip.
std::string_view FirstName(std::string_view text, char opener, char closer) {
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos) continue;
        if (opener != 0) {
            if (line[first] != opener) continue;
            line = line.substr(first + 1);
        }
        const size_t close = line.find(closer);
        if (close != std::string_view::npos) return line.substr(0, close);
    }
    return {};
}

void CheckWriteOf(std::string_view text, std::string_view section, std::string_view key) {
    if (!ProfileEntryIsWritable(section, key, "29")) return;
    const std::string written = SetProfileValue(text, section, key, "29");
    Check(FindProfileValue(written, section, key) == std::optional<std::string>("29"));
    CheckOnlyOneLineChanged(text, written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    (void)ProfileTextToInt(text);
    const auto speed = FindProfileValue(text, "", "Speed");
    if (speed) (void)ProfileTextToInt(*speed);

    const std::string written = SetProfileValue(text, "", "Speed", "29");
    Check(FindProfileValue(written, "", "Speed") == std::optional<std::string>("29"));
    CheckOnlyOneLineChanged(text, written);
    // Other entries read as before, in the same section and in named ones.
    Check(FindProfileValue(written, "", "Density") == FindProfileValue(text, "", "Density"));
    Check(FindProfileValue(written, "Kestrane", "Speed") == FindProfileValue(text, "Kestrane", "Speed"));
    // Writing the same value again changes nothing.
    Check(SetProfileValue(written, "", "Speed", "29") == written);

    const std::string named = SetProfileValue(text, "Kestrane", "Speed", "7");
    Check(FindProfileValue(named, "Kestrane", "Speed") == std::optional<std::string>("7"));
    Check(FindProfileValue(named, "", "Speed") == speed);
    CheckOnlyOneLineChanged(text, named);

    const std::string_view key = FirstName(text, 0, '=');
    const std::string_view section = FirstName(text, '[', ']');
    CheckWriteOf(text, "", key);
    CheckWriteOf(text, section, key);
    CheckWriteOf(text, section, "Speed");
    return 0;
}
