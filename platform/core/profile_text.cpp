// The private profile format as pure functions of the text: no files, no
// state, so the tests and the fuzzer hold it against any input.
#include "core/profile_text.h"

#include <string>

namespace kestrane::platform {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A stray CR counts as a blank so that a line with a doubled CR before its LF,
// or a last line that ends in a bare CR, reads the same as a clean one.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size() && IsBlank(s[begin])) ++begin;
    size_t end = s.size();
    while (end > begin && IsBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The line ending new lines get: the file's own, so a file kept with CRLF by a
// Windows editor stays consistent.
std::string_view LineEndingOf(std::string_view text) {
    const size_t lf = text.find('\n');
    if (lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r') return "\r\n";
    return "\n";
}

// What one pass over the text learns about a (section, key) pair. Reading and
// writing share it so that a write always changes the entry a read would find.
struct Scan {
    bool entryFound = false;
    size_t valueBegin = 0;  // the value's bytes, blanks around it excluded
    size_t valueEnd = 0;
    bool sectionFound = false;
    size_t insertAt = 0;       // after the last non-blank line of the section's first block
    bool insertNeedsBreak = false;  // that line is the last one and has no line end
};

Scan ScanText(std::string_view text, std::string_view section, std::string_view key) {
    section = Trim(section);
    key = Trim(key);

    Scan scan;
    size_t pos = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;

    // The headerless block at the top is the empty-name section's first block.
    bool inSection = section.empty();
    bool inFirstBlock = inSection;
    scan.sectionFound = inSection;
    scan.insertAt = pos;

    while (pos < text.size()) {
        const size_t newline = text.find('\n', pos);
        const size_t contentEnd = newline == std::string_view::npos ? text.size() : newline;
        const size_t lineEnd = newline == std::string_view::npos ? text.size() : newline + 1;
        const bool hasBreak = newline != std::string_view::npos;
        const std::string_view content = text.substr(pos, contentEnd - pos);
        const std::string_view trimmed = Trim(content);

        if (!trimmed.empty()) {
            if (trimmed.front() == '[') {
                const std::string_view inner = trimmed.substr(1);
                const std::string_view name = Trim(inner.substr(0, inner.find(']')));
                inSection = SameProfileName(name, section);
                inFirstBlock = inSection && !scan.sectionFound;
                if (inFirstBlock) scan.sectionFound = true;
            } else if (!scan.entryFound && inSection && trimmed.front() != ';') {
                const size_t eq = content.find('=');
                if (eq != std::string_view::npos && SameProfileName(Trim(content.substr(0, eq)), key)) {
                    const size_t valueStart = pos + eq + 1;
                    size_t begin = valueStart;
                    while (begin < contentEnd && IsBlank(text[begin])) ++begin;
                    size_t end = contentEnd;
                    while (end > begin && IsBlank(text[end - 1])) --end;
                    if (begin == end) begin = end = valueStart;
                    scan.entryFound = true;
                    scan.valueBegin = begin;
                    scan.valueEnd = end;
                }
            }
            if (inFirstBlock) {
                scan.insertAt = lineEnd;
                scan.insertNeedsBreak = !hasBreak;
            }
        }
        pos = lineEnd;
    }
    return scan;
}

int DigitValue(char c, unsigned base) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    return digit >= 0 && static_cast<unsigned>(digit) < base ? digit : -1;
}

}  // namespace

bool SameProfileName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

std::string_view UnquoteProfileValue(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
    const Scan scan = ScanText(text, section, key);
    if (!scan.entryFound) return std::nullopt;
    return std::string(text.substr(scan.valueBegin, scan.valueEnd - scan.valueBegin));
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
    const Scan scan = ScanText(text, section, key);
    std::string result;
    result.reserve(text.size() + section.size() + key.size() + value.size() + 8);

    if (scan.entryFound) {
        result.append(text.substr(0, scan.valueBegin));
        result.append(value);
        result.append(text.substr(scan.valueEnd));
        return result;
    }

    const std::string_view eol = LineEndingOf(text);
    std::string entry(Trim(key));
    entry += '=';
    entry.append(value);

    if (scan.sectionFound) {
        result.append(text.substr(0, scan.insertAt));
        if (scan.insertNeedsBreak) {
            result.append(eol).append(entry);
        } else {
            result.append(entry).append(eol);
        }
        result.append(text.substr(scan.insertAt));
        return result;
    }

    const bool missingFinalBreak = !text.empty() && text.back() != '\n';
    result.append(text);
    if (missingFinalBreak) result.append(eol);
    result.append("[").append(Trim(section)).append("]").append(eol).append(entry);
    if (!missingFinalBreak) result.append(eol);
    return result;
}

bool ProfileEntryIsWritable(std::string_view section, std::string_view key, std::string_view value) {
    const auto hasLineEnd = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
    if (hasLineEnd(section) || hasLineEnd(key) || hasLineEnd(value)) return false;
    if (section.find(']') != std::string_view::npos) return false;
    if (key.find('=') != std::string_view::npos) return false;
    const std::string_view trimmedKey = Trim(key);
    if (!trimmedKey.empty() && (trimmedKey.front() == '[' || trimmedKey.front() == ';')) return false;
    return trimmedKey.substr(0, kByteOrderMark.size()) != kByteOrderMark;
}

UINT ProfileTextToInt(std::string_view value) {
    size_t i = 0;
    while (i < value.size() && IsBlank(value[i])) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i + 2 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X') &&
        DigitValue(value[i + 2], 16) >= 0) {
        base = 16;
        i += 2;
    }
    // Unsigned arithmetic wraps modulo 2^32 by definition: no overflow on any
    // length of digits.
    UINT number = 0;
    for (; i < value.size(); ++i) {
        const int digit = DigitValue(value[i], base);
        if (digit < 0) break;
        number = number * base + static_cast<UINT>(digit);
    }
    return negative ? 0u - number : number;
}

}  // namespace kestrane::platform
