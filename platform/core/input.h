// Keyboard and pointer input: which window gets it; the active window,
// focus and capture; the pointer's show count.
#ifndef KESTRANE_PLATFORM_INPUT_H
#define KESTRANE_PLATFORM_INPUT_H

#include <windows.h>

namespace kestrane::platform {

struct WindowRecord;

// A backend reports input on a window that owns a surface, in surface
// coordinates. The pointer goes to the capturing window, or else to the
// deepest enabled, visible window under it; a click on the close box of a
// caption asks the window to close. Keys go to the focus window when it
// lies in this window, else to the window itself. Messages are posted.
void PointerInput(WindowRecord& surfaceOwner, UINT message, int x, int y);
void KeyInput(WindowRecord& surfaceOwner, UINT message, WPARAM virtualKey);

// The key state GetKeyState reports follows the key messages as the
// program takes them from the queue, not as they arrive.
void TrackKeyState(const MSG& msg);

// A window is going away: it loses focus, capture and activation.
void ForgetInputWindow(HWND window);
// A window was hidden: it is no longer the active window.
void ForgetForeground(HWND window);
// Between tests.
void ResetInput();

}  // namespace kestrane::platform

#endif
