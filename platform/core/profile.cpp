#include "core/profile.h"

#include <vector>

#include "core/diagnostics.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace kestrane::platform {
namespace {

// --- Text -------------------------------------------------------------------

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

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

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
                inSection = SameName(name, section);
                inFirstBlock = inSection && !scan.sectionFound;
                if (inFirstBlock) scan.sectionFound = true;
            } else if (!scan.entryFound && inSection && trimmed.front() != ';') {
                const size_t eq = content.find('=');
                if (eq != std::string_view::npos && SameName(Trim(content.substr(0, eq)), key)) {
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

// The documented quote rule: a value written as 'text' or "text" is returned
// without the marks, which lets a value keep blanks at its ends.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

int DigitValue(char c, unsigned base) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    return digit >= 0 && static_cast<unsigned>(digit) < base ? digit : -1;
}

// --- Files ------------------------------------------------------------------

std::string& DirectoryOverride() {
    static std::string directory;
    return directory;
}

std::string JoinPath(std::string_view directory, std::string_view name) {
    while (directory.size() > 1 && directory.back() == '/') directory.remove_suffix(1);
    std::string path(directory);
    if (path != "/") path += '/';
    path += name;
    return path;
}

std::string DefaultDirectory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return JoinPath(xdg, "kestrane");

    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0') return {};
    return JoinPath(home, ".config/kestrane");
}

// The whole file, or nullopt with errno set.
std::optional<std::string> ReadFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            const int error = errno;
            close(fd);
            errno = error;
            return std::nullopt;
        }
    }
    close(fd);
    return text;
}

struct ValueOverride {
    std::string fileName;
    std::string section;
    std::string key;
    std::string value;
};

std::vector<ValueOverride>& Overrides() {
    static auto* overrides = new std::vector<ValueOverride>();
    return *overrides;
}

std::optional<std::string> LookUp(const char* section, const char* key, const char* fileName) {
    for (const ValueOverride& o : Overrides()) {
        if (o.fileName == fileName && SameName(o.section, section) && SameName(o.key, key)) return o.value;
    }
    const std::string path = ProfilePath(fileName);
    if (path.empty()) return std::nullopt;
    const std::optional<std::string> text = ReadFile(path);
    if (!text) return std::nullopt;
    std::optional<std::string> value = FindProfileValue(*text, section, key);
    if (value) *value = std::string(Unquote(*value));
    return value;
}

std::string ParentDirectory(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir -p; the folders we create are private to the user, like the file.
bool MakeDirectories(const std::string& directory) {
    if (IsDirectory(directory)) return true;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = directory.find('/', pos + 1);
        const std::string prefix = directory.substr(0, pos);
        if (prefix.empty() || prefix == "/") continue;
        if (mkdir(prefix.c_str(), 0700) == 0) continue;
        if (errno != EEXIST) return false;
        if (!IsDirectory(prefix)) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t wrote = write(fd, data.data(), data.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(wrote));
    }
    return true;
}

// Writes the new text beside the old file and renames it over, so that a crash
// at any point leaves either the old file or the new one, never half of one.
bool ReplaceFile(const std::string& path, std::string_view text, const struct stat* old) {
    const std::string directory = ParentDirectory(path);
    const std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    // The file's name in the temporary one helps whoever finds it after a
    // crash; it is cut short so a long name still leaves room for the suffix.
    std::string temporary = JoinPath(directory, "." + base.substr(0, 64) + ".XXXXXX");

    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;

    bool ok = WriteAll(fd, text);
    if (ok && old != nullptr) ok = fchmod(fd, old->st_mode & 07777) == 0;
    if (ok) ok = fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }

    // The rename itself reaches the disk with the folder. Best effort: the new
    // file is already in place and complete, whatever this says.
    const int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        fsync(directoryFd);
        close(directoryFd);
    }
    return true;
}

}  // namespace

// --- Internal interface -------------------------------------------------------

void OverrideProfileValue(const char* fileName, const char* section, const char* key, const char* value) {
    if (!fileName) {
        Overrides().clear();
        return;
    }
    Overrides().push_back({fileName, section ? section : "", key ? key : "", value ? value : ""});
}

void SetProfileDirectory(const char* directory) { DirectoryOverride() = directory != nullptr ? directory : ""; }

std::string ProfilePath(const char* fileName) {
    if (fileName == nullptr) return {};
    if (std::strchr(fileName, '/') != nullptr) return fileName;
    const std::string directory = DirectoryOverride().empty() ? DefaultDirectory() : DirectoryOverride();
    if (directory.empty()) return {};
    return JoinPath(directory, fileName);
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

// --- Win32 ----------------------------------------------------------------------

using kestrane::platform::Unsupported;

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    if (section == nullptr || key == nullptr) Unsupported("GetPrivateProfileIntA", "a NULL section or key name");
    if (fileName == nullptr) Unsupported("GetPrivateProfileIntA", "the system profile (NULL file name)");
    const std::optional<std::string> value = kestrane::platform::LookUp(section, key, fileName);
    // An empty value is no number: the caller's default serves better than 0.
    if (!value || value->empty()) return static_cast<UINT>(defaultValue);
    return kestrane::platform::ProfileTextToInt(*value);
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                                      LPCSTR fileName) {
    if (section == nullptr) Unsupported("GetPrivateProfileStringA", "listing section names (NULL section)");
    if (key == nullptr) Unsupported("GetPrivateProfileStringA", "listing key names (NULL key)");
    if (fileName == nullptr) Unsupported("GetPrivateProfileStringA", "the system profile (NULL file name)");

    std::string result;
    if (std::optional<std::string> value = kestrane::platform::LookUp(section, key, fileName)) {
        result = std::move(*value);
    } else if (defaultValue != nullptr) {
        result = defaultValue;
        while (!result.empty() && (result.back() == ' ' || result.back() == '\t')) result.pop_back();
    }

    if (size == 0) return 0;
    if (buffer == nullptr) Unsupported("GetPrivateProfileStringA", "a NULL buffer with a nonzero size");
    const size_t count = std::min<size_t>(result.size(), size - 1);
    std::memcpy(buffer, result.data(), count);
    buffer[count] = '\0';
    return static_cast<DWORD>(count);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (section == nullptr) Unsupported("WritePrivateProfileStringA", "flushing the profile cache (NULL section)");
    if (key == nullptr) Unsupported("WritePrivateProfileStringA", "deleting a section (NULL key)");
    if (value == nullptr) Unsupported("WritePrivateProfileStringA", "deleting a key (NULL value)");
    if (fileName == nullptr) Unsupported("WritePrivateProfileStringA", "the system profile (NULL file name)");
    using namespace kestrane::platform;

    if (!ProfileEntryIsWritable(section, key, value)) {
        errno = EINVAL;
        return FALSE;
    }
    std::string path = ProfilePath(fileName);
    if (path.empty()) {
        errno = ENOENT;
        return FALSE;
    }

    // A settings file that is a link into a dotfiles folder stays a link: the
    // new text replaces the file it points to.
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            path = resolved;
            std::free(resolved);
        }
    }

    const bool exists = stat(path.c_str(), &info) == 0;
    std::string oldText;
    if (exists) {
        // A file we cannot read must not be replaced by one holding only our key.
        std::optional<std::string> text = ReadFile(path);
        if (!text) return FALSE;
        oldText = std::move(*text);
    } else if (errno != ENOENT) {
        return FALSE;
    }

    const std::string newText = SetProfileValue(oldText, section, key, value);
    if (exists && newText == oldText) return TRUE;
    if (!MakeDirectories(ParentDirectory(path))) return FALSE;
    return ReplaceFile(path, newText, exists ? &info : nullptr) ? TRUE : FALSE;
}

UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    // A bare profile name lives in the profile folder here, as it lives in
    // the Windows folder on Windows.
    std::string path = kestrane::platform::ProfilePath("x");
    path.resize(path.empty() ? 0 : path.size() - 2);
    if (buffer == nullptr || size <= path.size()) return static_cast<UINT>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<UINT>(path.size());
}
