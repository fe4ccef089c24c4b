// The framework's saver window: class, creation in either start mode, and
// the message loop that runs it.
#ifndef KESTRANE_HOST_SAVER_WINDOW_H
#define KESTRANE_HOST_SAVER_WINDOW_H

#include <windows.h>

extern const char SAVER_WINDOW_CLASS[];

// Full screen, topmost, covering the primary screen; if a saver already
// runs, brings it to the front instead. Returns the process exit code.
int RunFullScreenSaver();
// A child filling `parent`'s client area; returns at once when `parent` is
// no window. Returns the process exit code.
int RunPreviewSaver(HWND parent);

#endif
