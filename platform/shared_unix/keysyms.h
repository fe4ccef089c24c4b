// Keys as the program sees them. X11 and Wayland (through xkbcommon) both
// name a key by its keysym, the X protocol's number for the symbol on it,
// so one table turns either into a Windows virtual-key code.
#ifndef KESTRANE_PLATFORM_SHARED_UNIX_KEYSYMS_H
#define KESTRANE_PLATFORM_SHARED_UNIX_KEYSYMS_H

#include <windows.h>

#include <cstdint>

namespace kestrane::platform {

// Windows leaves 0xFF unassigned: a key the program has no name for. It is
// still a key press, and still ends the saver.
constexpr WPARAM kUnnamedVirtualKey = 0xFF;

// The virtual key for a keysym: letters (either case) as 'A'..'Z', digits
// as '0'..'9', F1..F12, and the keys the dialogs and the saver look at.
WPARAM VirtualKeyFromKeysym(uint32_t keysym);

}  // namespace kestrane::platform

#endif
