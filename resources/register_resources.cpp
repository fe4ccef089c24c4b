// Hands the embedded kestrane.res to the Win32 subset's resource loader
// before main, so that GetModuleHandleA(NULL) finds the program's resources
// as the Windows loader finds them in the module. The bytes sit between two
// symbols that embed.S.in places around them.
#include <cstdint>

#include "core/resources.h"

extern "C" {
extern const unsigned char kestrane_resource_data[];
extern const unsigned char kestrane_resource_end[];
}

namespace {

struct Registration {
    Registration() {
        const auto begin = reinterpret_cast<uintptr_t>(kestrane_resource_data);
        const auto end = reinterpret_cast<uintptr_t>(kestrane_resource_end);
        kestrane::platform::RegisterProgramResources({kestrane_resource_data, static_cast<size_t>(end - begin)});
    }
};

const Registration registration;

}  // namespace
