// What a test reads from an X server and puts on it with Xlib: windows,
// their geometry and their pictures.
#ifndef KESTRANE_TESTS_X11_X11_WINDOWS_H
#define KESTRANE_TESTS_X11_X11_WINDOWS_H

// GoogleTest before Xlib: Xlib's macros (None, Bool) would rename parts of it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "support/e2e/image.h"

namespace x11test {

// The contents of a window (inferiors included) or of a part of it.
// Empty when the window is gone or not viewable.
e2e::Image Capture(Display* display, Window window);
e2e::Image Capture(Display* display, Window window, int x, int y, int width, int height);

// Mapped children of `parent`, bottom of the stacking order first.
std::vector<Window> MappedChildren(Display* display, Window parent);
// Every child of `parent`, mapped or not.
std::vector<Window> Children(Display* display, Window parent);
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool overrideRedirect = false;
    bool viewable = false;
};
std::optional<Geometry> GeometryOf(Display* display, Window window);

// A plain window of our own (InputOutput, black background), mapped and
// synced. Override-redirect windows are not managed, like the saver's.
Window MakeWindow(Display* display, int x, int y, int width, int height, bool overrideRedirect = false,
                  unsigned long background = 0);

// X errors from the test's own connection are counted, not fatal: the
// saver's windows come and go while we look at them.
void InstallTolerantErrorHandler();
int TolerantErrorCount();

}  // namespace x11test

#endif
