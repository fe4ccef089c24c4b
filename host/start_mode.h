// How a run starts, read from its command line.
#ifndef KESTRANE_HOST_START_MODE_H
#define KESTRANE_HOST_START_MODE_H

#include <cstdint>

enum class StartMode {
    Configure,       // settings dialog
    Saver,           // full-screen saver
    Preview,         // saver window inside `window`
    ChangePassword,  // not managed by this framework: ends at once
    None,            // unknown request: ends at once, showing nothing
};

struct StartRequest {
    StartMode mode = StartMode::None;
    // Configure: owned by the foreground window ("c") or by nothing (no argument).
    bool ownedByForeground = false;
    // Preview and ChangePassword: the window handle given, 0 when missing or
    // too large to be a handle.
    uintptr_t window = 0;
};

// The first letter counts, in either case, after any blanks, '-' and '/';
// a handle follows it after optional blanks, in decimal.
StartRequest ParseStartMode(const char* commandLine);

#endif
