#include "shared_unix/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace kestrane::platform {

namespace {

// Plain ints that a signal handler may read: set once, before any handler
// that writes is installed.
volatile sig_atomic_t g_readEnd = -1;
volatile sig_atomic_t g_writeEnd = -1;

}  // namespace

bool OpenWakePipe() {
    if (g_readEnd >= 0) return true;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    return true;
}

int WakePipeReadEnd() { return g_readEnd; }

void RequestWakeFromSignal() {
    if (g_writeEnd < 0) return;
    const char byte = 1;
    // A full pipe already holds a request: losing this byte loses nothing.
    ssize_t ignored = write(g_writeEnd, &byte, 1);
    (void)ignored;
}

void DrainWakePipe() {
    if (g_readEnd < 0) return;
    char buffer[16];
    while (read(g_readEnd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace kestrane::platform
