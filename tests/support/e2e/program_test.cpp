/*
 * Gives each end-to-end test a private work folder under TMPDIR, or /tmp when TMPDIR is unset or
 * empty, with a config folder used as XDG_CONFIG_HOME. The program and helper tools start through
 * Process in the fixture's ProgramEnvironment, and each run's logs get a numbered prefix so no two
 * runs share a file. SetUp must run before the other members, since ConfigHome and LogPrefix are
 * built from workDir_. TearDown deletes the folder only when the test passed.
 */
#include "support/e2e/program_test.h"

#include <sys/stat.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

ProgramTest::ProgramTest(std::string display, std::string program, std::string screenshotFolder)
    : display_(std::move(display)), program_(std::move(program)), screenshotFolder_(std::move(screenshotFolder)) {}

void ProgramTest::SetUp() {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern becomes the created folder's path.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrane-" + display_ + "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot create a work folder: " << std::strerror(errno);
    workDir_ = pattern;
    // The config folder is made here, so WriteSpeed only needs to add the kestrane folder beneath
    // it.
    ASSERT_EQ(mkdir(ConfigHome().c_str(), 0700), 0);
}

void ProgramTest::TearDown() {
    // workDir_ is empty when SetUp failed before a folder existed, and then there is nothing to
    // keep or remove.
    if (workDir_.empty()) return;
    if (HasFailure()) {
        std::printf("the test's logs are kept in %s\n", workDir_.c_str());
        return;
    }
    // Removal errors are ignored, so a folder that cannot be deleted does not fail a test that
    // passed.
    std::error_code ignored;
    std::filesystem::remove_all(workDir_, ignored);
}

void ProgramTest::WriteSpeed(int speed) {
    const std::string folder = ConfigHome() + "/kestrane";
    // The result is not checked because the folder may already exist from an earlier call. A real
    // failure shows as the stream not being good below.
    mkdir(folder.c_str(), 0700);
    std::ofstream out(folder + "/control.ini");
    out << "Speed=" << speed << "\n";
    ASSERT_TRUE(out.good());
}

std::string ProgramTest::SettingsText() const {
    std::ifstream in(ConfigHome() + "/kestrane/control.ini", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One counter serves every kind of run. For example, a launch followed by a tool gives
// <work>/kestrane-1 and then <work>/tool-2.
std::string ProgramTest::LogPrefix(const std::string& what) { return workDir_ + "/" + what + "-" + std::to_string(++runs_); }

std::unique_ptr<Process> ProgramTest::Launch(const std::vector<std::string>& args,
                                             const std::vector<std::string>& extraEnv) {
    std::vector<std::string> argv = {program_};
    argv.insert(argv.end(), args.begin(), args.end());
    auto process = std::make_unique<Process>();
    std::string error;
    // A failed start is recorded as a test failure, but the Process is still returned, so callers
    // never get a null pointer.
    EXPECT_TRUE(process->Start(argv, ProgramEnvironment(extraEnv), LogPrefix("kestrane"), &error)) << error;
    return process;
}

std::string ProgramTest::RunTool(const std::vector<std::string>& argv) {
    Process tool;
    std::string error;
    const std::string prefix = LogPrefix("tool");
    if (!tool.Start(argv, ProgramEnvironment({}), prefix, &error)) {
        ADD_FAILURE() << error;
        return "";
    }
    std::string commandLine;
    // The joined command line is used only in failure messages.
    for (const std::string& arg : argv) commandLine += (commandLine.empty() ? "" : " ") + arg;
    auto status = tool.WaitForExit(milliseconds(5000));
    if (!status) {
        ADD_FAILURE() << commandLine << " did not finish";
        // On a timeout or a bad exit status, the stdout seen so far is returned and both log files
        // stay on disk.
        return tool.Stdout();
    }
    if (!ExitedWith(*status, 0)) {
        ADD_FAILURE() << commandLine << ": " << DescribeStatus(*status) << "\n" << tool.Stderr();
        return tool.Stdout();
    }
    // Tools run in polling loops would fill the work folder: only a failed
    // run's logs are worth keeping.
    std::string out = tool.Stdout();
    std::remove((prefix + ".out").c_str());
    std::remove((prefix + ".err").c_str());
    return out;
}

std::string ProgramTest::SaveScreenshot(const std::string& name, const Image& image) {
    std::error_code ignored;
    // create_directories is fine when the folder already exists. Any other error surfaces through
    // WritePngImage's error text.
    std::filesystem::create_directories(screenshotFolder_, ignored);
    const std::string path = screenshotFolder_ + "/" + name;
    std::string error = WritePngImage(path, image);
    EXPECT_TRUE(error.empty()) << error;
    std::printf("screenshot: %s\n", path.c_str());
    return path;
}

void ExpectEndsAsItsCompositorDied(Process& saver) {
    auto status = saver.WaitForExit(milliseconds(1000));
    // ASSERT ends the check here, so *status is never read after the wait timed out.
    ASSERT_TRUE(status) << "the saver outlived its compositor by a second";
    EXPECT_TRUE(ExitedWith(*status, 1)) << DescribeStatus(*status);
    const std::string said = saver.Stderr();
    EXPECT_NE(said.find("kestrane: the Wayland compositor went away"), std::string::npos) << said;
    // Counting newlines checks that stderr is exactly one line, not merely that the message
    // appears among others.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace e2e
