#include "core/backend.h"

#include "core/diagnostics.h"

namespace kestrane::platform {
namespace {
Backend* g_backend = nullptr;
}

void InstallBackend(Backend* backend) { g_backend = backend; }

Backend& CurrentBackend() {
    if (!g_backend) Unsupported("display", "no backend installed before the first Win32 call");
    return *g_backend;
}

bool HasBackend() { return g_backend != nullptr; }

}  // namespace kestrane::platform
