/*
 * Runs the child processes of end-to-end tests and tracks each one until it is reaped. Start forks
 * and puts the child in its own process group with a parent-death SIGKILL; the child's stdin is
 * /dev/null and its stdout and stderr go to log files. Running, WaitForExit, Stop and Kill share
 * pid_, ended_ and status_, and Reaped is the one place that marks the child ended. Running first
 * looks at the exit with WNOWAIT, kills the rest of the group, and only then reaps. That keeps the
 * group id from being reused while it is still being signalled.
 */
#include "support/e2e/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

int64_t MsSince(Clock::time_point since) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - since).count();
}

// The condition is checked before the deadline, so even a zero timeout tests it once. The last
// sleep can overrun the deadline by up to one step.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout, milliseconds step) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(step);
    }
}

std::vector<std::string> InheritedEnvironment() {
    std::vector<std::string> env;
    // environ ends with a null pointer. Each entry is copied, so later changes to the environment
    // do not alter the result.
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    return env;
}

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pointers point into `strings`, which must outlive the result. The trailing null ends the
// list, as exec requires.
std::vector<char*> CStrings(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// The child side of a fork: only async-signal-safe calls from here on.
[[noreturn]] void ExecChild(pid_t parent, int in, int out, int err, char** argv, char** envp) {
    // The child gets its own group, so Kill can reach everything the program starts with a single
    // kill(-pid).
    setpgid(0, 0);
    // Nothing we start may outlive a test that crashed or was killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, the death signal would never come, so the child
    // leaves at once.
    if (getppid() != parent) _exit(127);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask survives fork and exec. Clearing it lets the program receive every signal.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (in >= 0) dup2(in, 0);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    // execvpe returns only on failure. The test then sees status 127 and the message in the .err
    // log.
    execvpe(argv[0], argv, envp);
    const char message[] = "cannot start the program\n";
    ssize_t ignored = write(2, message, sizeof message - 1);
    (void)ignored;
    _exit(127);
}

}  // namespace

bool Process::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& logPrefix, std::string* error) {
    name_ = argv.empty() ? std::string() : argv[0];
    logPrefix_ = logPrefix;
    std::vector<char*> args = CStrings(argv);
    std::vector<char*> envp = CStrings(env);
    // O_CLOEXEC keeps these descriptors out of other children. dup2 makes copies without the flag,
    // so the program still has 0, 1 and 2.
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out = open((logPrefix + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open((logPrefix + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0 || err < 0) {
        *error = "cannot open the logs at " + logPrefix + ": " + std::strerror(errno);
        for (int fd : {in, out, err}) {
            if (fd >= 0) close(fd);
        }
        return false;
    }
    // Read before the fork so the child can compare it with getppid().
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) ExecChild(parent, in, out, err, args.data(), envp.data());
    close(in);
    close(out);
    close(err);
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    setpgid(pid, pid);  // also here, so a signal to the group never races the child
    pid_ = pid;
    ended_ = false;
    return true;
}

Process::~Process() {
    // Kill also reaps the child, so no zombie is left.
    if (pid_ > 0 && !ended_) Kill();
}

void Process::Reaped(int status) {
    ended_ = true;
    status_ = status;
}

bool Process::Running() {
    if (pid_ <= 0 || ended_) return false;
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped. If waitid fails or reports no exit yet, the child counts
    // as running.
    if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid_) return true;
    // Whatever the program left behind in its group goes with it; the
    // group's id stays ours until the leader is reaped.
    kill(-pid_, SIGKILL);
    int status = 0;
    // The wait is retried only when a signal interrupts it.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    Reaped(status);
    return false;
}

std::optional<int> Process::WaitForExit(milliseconds timeout) {
    if (pid_ <= 0) return std::nullopt;
    // Polls every millisecond. ended_ then tells whether the end came within the timeout.
    WaitUntil([&] { return !Running(); }, timeout, milliseconds(1));
    if (ended_) return status_;
    return std::nullopt;
}

bool Process::Stop() {
    if (!Running()) return false;
    kill(pid_, SIGSTOP);
    const auto deadline = Clock::now() + milliseconds(2000);
    while (Clock::now() < deadline) {
        siginfo_t info{};
        // Peeking with WNOWAIT shows whether the change is a stop or an end without consuming an
        // exit report.
        if (waitid(P_PID, id_t(pid_), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) {
            // The child ended instead of stopping, so Running reaps it and returns false.
            if (info.si_code != CLD_STOPPED) return Running();
            // Consumes the stop report so that later waits do not see it again.
            waitid(P_PID, id_t(pid_), &info, WSTOPPED | WNOHANG);
            return true;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    // After two seconds without a stop this returns false, and the child may still be running.
    return false;
}

void Process::Continue() {
    if (pid_ > 0 && !ended_) kill(pid_, SIGCONT);
}

void Process::Signal(int signal) {
    if (pid_ > 0 && !ended_) kill(pid_, signal);
}

void Process::Kill() {
    if (pid_ <= 0 || ended_) return;
    // The group gets the signal first, then the leader itself, in case it has moved to another
    // group.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    Reaped(status);
}

std::string Process::Stdout() const { return ReadWholeFile(logPrefix_ + ".out"); }
std::string Process::Stderr() const { return ReadWholeFile(logPrefix_ + ".err"); }

std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        std::string text = "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                           strsignal(WTERMSIG(status)) + ")";
        if (WCOREDUMP(status)) text += " (core dumped)";
        return text;
    }
    return "wait status " + std::to_string(status);
}

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
bool EndedBySignal(int status, int signal) {
    return WIFSIGNALED(status) && WTERMSIG(status) == signal && !WCOREDUMP(status);
}

}  // namespace e2e
