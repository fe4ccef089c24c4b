#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace x11test {

using e2e::Clock;
using e2e::milliseconds;

bool XvfbServer::Start(int width, int height, const std::string& logPrefix, std::string* error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    fcntl(fds[1], F_SETFD, 0);  // the one descriptor of ours the server inherits
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -noreset: the server must not start over when a test's last client
    // leaves; -nolisten tcp: nothing outside this machine may connect.
    const bool started = process_.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                         "-nolisten", "tcp", "-noreset"},
                                        e2e::InheritedEnvironment(), logPrefix, error);
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        return false;
    }

    // The server writes its display number once it accepts connections.
    std::string number;
    const auto deadline = Clock::now() + milliseconds(15000);
    bool done = false;
    while (!done && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        int r = poll(&p, 1, 100);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0) break;
        if (c == '\n') {
            done = true;
        } else {
            number += c;
        }
    }
    close(fds[0]);
    if (!done || number.empty()) {
        *error = "Xvfb did not start (is the xvfb package installed?): " + process_.Stderr();
        Kill();
        return false;
    }
    name_ = ":" + number;
    return true;
}

XvfbServer::~XvfbServer() { Stop(); }

void XvfbServer::Stop() {
    if (!process_.Running()) return;
    process_.Signal(SIGTERM);
    if (!process_.WaitForExit(milliseconds(3000))) Kill();
}

void XvfbServer::Kill() { process_.Kill(); }

}  // namespace x11test
