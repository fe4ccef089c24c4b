// A stand-in for the screen-saver framework that records what the engine
// hands on to it.
#ifndef KESTRANE_TESTS_FAKE_FRAMEWORK_H
#define KESTRANE_TESTS_FAKE_FRAMEWORK_H

#include <windows.h>

#include <vector>

struct FrameworkCall {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

extern std::vector<FrameworkCall> frameworkCalls;

// Registers a saver class whose procedure is the engine's, and creates a
// visible popup of the given size with it.
HWND CreateSaverWindow(int width, int height);
// Runs the message loop until the display's end time closes the window.
void RunUntil(uint64_t endMs);

#endif
