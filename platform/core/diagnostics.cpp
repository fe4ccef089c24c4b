#include "core/diagnostics.h"

#include <cstdio>
#include <cstdlib>

namespace kestrane::platform {

void Unsupported(const char* function, const char* detail) {
    std::fprintf(stderr, "kestrane: %s: not implemented in this build's Win32 subset (%s)\n", function,
                 detail ? detail : "");
    std::fflush(stderr);
    std::abort();
}

}  // namespace kestrane::platform
