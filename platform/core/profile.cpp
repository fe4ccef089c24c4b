// The file side of private profiles: where the file lives, reading it,
// replacing it whole through a temporary file, overrides for one run, and
// the Win32 calls on top. What the text says is profile_text.cpp's.
#include "core/profile.h"

#include <windows.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/diagnostics.h"
#include "core/profile_text.h"

namespace kestrane::platform {
namespace {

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
        if (o.fileName == fileName && SameProfileName(o.section, section) && SameProfileName(o.key, key)) {
            return o.value;
        }
    }
    const std::string path = ProfilePath(fileName);
    if (path.empty()) return std::nullopt;
    const std::optional<std::string> text = ReadFile(path);
    if (!text) return std::nullopt;
    std::optional<std::string> value = FindProfileValue(*text, section, key);
    if (value) *value = std::string(UnquoteProfileValue(*value));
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
