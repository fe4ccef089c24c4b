// Keyboard and pointer input: which window gets it, focus and capture.
#ifndef KESTRANE_PLATFORM_INPUT_H
#define KESTRANE_PLATFORM_INPUT_H

#include <windows.h>

namespace kestrane::platform {

struct Window;

// A backend reports input on a window that owns a surface, in surface
// coordinates. The pointer goes to the capturing window, or else to the
// deepest enabled, visible window under it; a click on the close box of a
// caption asks the window to close. Keys go to the focus window when it
// lies in this window, else to the window itself. Messages are posted.
void PointerInput(Window& surfaceOwner, UINT message, int x, int y);
void KeyInput(Window& surfaceOwner, UINT message, WPARAM virtualKey);

// The key state GetKeyState reports follows the key messages as the
// program takes them from the queue, not as they arrive.
void TrackKeyState(const MSG& msg);

// A window is going away: it loses focus and capture.
void ForgetInputWindow(HWND window);
// Between tests.
void ResetInput();

}  // namespace kestrane::platform

#endif
