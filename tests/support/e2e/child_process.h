// Starting the programs an end-to-end test needs (the program, its hosts,
// the tools that drive and look at them) and waiting for them with a
// deadline. Nothing started here outlives the test.
#ifndef KESTRANE_TESTS_E2E_CHILD_PROCESS_H
#define KESTRANE_TESTS_E2E_CHILD_PROCESS_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Milliseconds on the steady clock since `since`.
int64_t MsSince(Clock::time_point since);

// Polls `condition` every `step` until it holds or `timeout` passes.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout, milliseconds step = milliseconds(5));

// The test's own environment ("NAME=value"), for children that need
// nothing changed in it.
std::vector<std::string> InheritedEnvironment();

// A child process in its own process group. It dies with the test (parent
// death signal) and is killed when the object goes away, so a failing
// assertion never leaves a saver drawing on someone's display.
class Process {
public:
    // `env` is the whole environment ("NAME=value"); stdin is /dev/null,
    // stdout and stderr go to `logPrefix`.out and `logPrefix`.err. The child
    // inherits no descriptor of the test's but those without FD_CLOEXEC.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& logPrefix, std::string* error);
    ~Process();

    pid_t Pid() const { return pid_; }
    // True until the process has ended (and it has been reaped).
    bool Running();
    // Waits up to `timeout` for the end; the raw wait status, or nothing
    // when it is still running.
    std::optional<int> WaitForExit(milliseconds timeout);
    // SIGSTOP and wait until it has stopped; false when it ended instead.
    bool Stop();
    void Continue();
    void Signal(int signal);
    // SIGKILL to the whole group and reap.
    void Kill();

    std::string Stdout() const;
    std::string Stderr() const;
    const std::string& Name() const { return name_; }

private:
    void Reaped(int status);

    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::string name_;
    std::string logPrefix_;
};

// "exited with status 3", "killed by signal 11 (core dumped)", ...
std::string DescribeStatus(int status);
bool ExitedWith(int status, int code);
// Ended by this signal, without a core dump: as a hack stopped by XScreenSaver does.
bool EndedBySignal(int status, int signal);

}  // namespace e2e

#endif
