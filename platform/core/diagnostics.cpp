/*
 * Writes the subset's diagnostics to stderr. Unsupported and BrokenInvariant print one line and
 * end the process through Stop, while Warn and WarnOnce print and return. WarnOnce keeps a set of
 * the causes already reported.
 */
#include "core/diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace kestrane::platform {

namespace {

[[noreturn]] void Stop() {
    // abort does not flush stdio buffers, so the message is flushed first.
    std::fflush(stderr);
    std::abort();
}

}  // namespace

void Unsupported(const char* function, const char* detail) {
    std::fprintf(stderr, "kestrane: %s: not implemented in this build's Win32 subset (%s)\n", function,
                 detail ? detail : "");
    Stop();
}

void BrokenInvariant(const char* where, const std::string& what) {
    std::fprintf(stderr, "kestrane: %s: %s\n", where, what.c_str());
    Stop();
}

void Warn(const std::string& message) {
    std::fprintf(stderr, "kestrane: %s\n", message.c_str());
    std::fflush(stderr);
}

bool WarnOnce(const char* cause, const std::string& message) {
    static std::mutex guard;
    static auto* said = new std::set<std::string>();
    {
        std::lock_guard<std::mutex> lock(guard);
        // Keyed by cause, not by message: the same cause with different text is printed only once.
        if (!said->insert(cause).second) return false;
    }
    Warn(message);
    return true;
}

}  // namespace kestrane::platform
