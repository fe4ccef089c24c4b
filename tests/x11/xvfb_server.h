// Xvfb for one test, on a display number it picks itself (-displayfd), so
// tests can run side by side.
#ifndef KESTRANE_TESTS_X11_XVFB_SERVER_H
#define KESTRANE_TESTS_X11_XVFB_SERVER_H

#include <string>

#include "support/e2e/child_process.h"

namespace x11test {

class XvfbServer {
public:
    // Its output goes to `logPrefix`.out and .err.
    bool Start(int width, int height, const std::string& logPrefix, std::string* error);
    ~XvfbServer();
    // ":N"
    const std::string& Name() const { return name_; }
    bool Running() { return process_.Running(); }
    // Asks the server to end and waits for it.
    void Stop();
    // Ends the server at once, as a crash or a killed session would.
    void Kill();

private:
    e2e::Process process_;
    std::string name_;
};

}  // namespace x11test

#endif
