// The start-mode parser on arbitrary command lines: it must never read past
// the terminating zero, and what it returns must be one of the modes with a
// handle only where one can follow.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/start_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    StartRequest r = ParseStartMode(line.c_str());
    switch (r.mode) {
        case StartMode::Configure:
        case StartMode::Saver:
        case StartMode::None:
            if (r.window != 0) __builtin_trap();
            break;
        case StartMode::Preview:
        case StartMode::ChangePassword:
            break;
        default:
            __builtin_trap();
    }
    if (r.ownedByForeground && r.mode != StartMode::Configure) __builtin_trap();
    return 0;
}
