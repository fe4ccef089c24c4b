// How the program ends when it is told to (SIGTERM, SIGINT) and when its
// display goes away under it.
#include <csignal>
#include <ostream>
#include <thread>

#include "x11_test.h"

namespace x11test {
namespace {

// One way of ending the program: the signal to send, the arguments that pick the mode, and how the
// program is expected to end.
struct Ending {
    const char* name;
    int signal;
    std::vector<std::string> args;
    // A hack, once it has cleaned up, ends by the signal that stopped it, as
    // XScreenSaver expects; the saver itself exits with status 0.
    bool hack;
};
// Lets test output show a case by its name field.
void PrintTo(const Ending& value, std::ostream* out) { *out << value.name; }


class EndsOnSignal : public X11Test, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndsOnSignal, WithinATenthOfASecondAndCleanly) {
    WriteSpeed(30);
    auto saver = Launch(GetParam().args);
    ASSERT_TRUE(WaitForLines(root(), milliseconds(5000))) << "nothing drawn; stderr:\n" << saver->Stderr();
    // Mid-animation: timers running, pens in use.
    std::this_thread::sleep_for(milliseconds(200));
    // The clock starts right before the signal, so the measured time covers the program's reaction
    // plus at most the 1 ms polling step of WaitForExit.
    const auto sent = Clock::now();
    // Only the program's own process gets the signal, not its process group, so its own handling
    // is what ends it.
    saver->Signal(GetParam().signal);
    auto status = saver->WaitForExit(milliseconds(2000));
    const int64_t took = MsSince(sent);
    ASSERT_TRUE(status) << "still running 2 s after " << GetParam().name;
    if (GetParam().hack) {
        EXPECT_TRUE(EndedBySignal(*status, GetParam().signal)) << DescribeStatus(*status) << "\n" << saver->Stderr();
    } else {
        EXPECT_TRUE(ExitedWith(*status, 0)) << DescribeStatus(*status) << "\n" << saver->Stderr();
    }
    // The bound applies whether the program exited or was ended by the signal.
    EXPECT_LE(took, 100) << "ended " << took << " ms after " << GetParam().name;
    EXPECT_EQ(saver->Stderr(), "");
    // No override-redirect window covering the whole screen may remain once the program is gone.
    EXPECT_TRUE(WaitUntil([&] { return SaverWindows().empty(); }, milliseconds(1000)));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndsOnSignal,
                         ::testing::Values(Ending{"saver_sigterm", SIGTERM, {"/s"}, false},
                                           Ending{"saver_sigint", SIGINT, {"/s"}, false},
                                           Ending{"root_sigterm", SIGTERM, {"-root"}, true},
                                           Ending{"root_sigint", SIGINT, {"-root"}, true}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

class EndsWithTheServer : public X11Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(EndsWithTheServer, WithoutACrash) {
    WriteSpeed(30);
    auto saver = Launch({GetParam()});
    ASSERT_TRUE(WaitForLines(root(), milliseconds(5000))) << "nothing drawn; stderr:\n" << saver->Stderr();
    // Closing the test's own connection first keeps Xlib from using it on a dead server, where its
    // default I/O error handler would end the test process.
    CloseDisplay();
    // Kill sets the server's pid to -1, so TearDown does not close the display a second time.
    Server().Kill();
    auto status = saver->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "still running 3 s after the X server died";
    // Any exit status passes; only an end by a signal, such as a crash, fails.
    EXPECT_TRUE(WIFEXITED(*status)) << DescribeStatus(*status) << "\n" << saver->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Modes, EndsWithTheServer, ::testing::Values("/s", "-root"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // For "-root" the second character is 'r', so that case is named
                             // root.
                             return std::string(info.param[1] == 's' ? "saver" : "root");
                         });

}  // namespace
}  // namespace x11test
