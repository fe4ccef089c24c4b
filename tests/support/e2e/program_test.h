// What every end-to-end test of the program stands on, whatever display it
// runs on: a work folder of its own, holding the program's settings
// (XDG_CONFIG_HOME, so the user's own control.ini is never read or
// written) and every log, kept when the test fails and removed when it
// passes; screenshots saved where a developer looks for them; the program
// and helper tools started in the test's environment.
#ifndef KESTRANE_TESTS_E2E_PROGRAM_TEST_H
#define KESTRANE_TESTS_E2E_PROGRAM_TEST_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/e2e/child_process.h"
#include "support/e2e/image.h"

namespace e2e {

class ProgramTest : public ::testing::Test {
public:
    // Runs a helper tool (xdotool, swaymsg, grim, wtype ...) in the
    // program's environment to its end, within 5 s; its stdout, and a test
    // failure when it fails (its logs are then kept).
    std::string RunTool(const std::vector<std::string>& argv);

protected:
    // `display` names the work folder (/tmp/kestrane-<display>-XXXXXX);
    // `program` is the kestrane that Launch starts.
    ProgramTest(std::string display, std::string program, std::string screenshotFolder);

    void SetUp() override;
    void TearDown() override;

    const std::string& WorkDir() const { return workDir_; }
    // XDG_CONFIG_HOME of the program's runs.
    std::string ConfigHome() const { return workDir_ + "/config"; }

    // $XDG_CONFIG_HOME/kestrane/control.ini of the program's runs.
    void WriteSpeed(int speed);
    std::string SettingsText() const;

    // Starts the program with `args` in ProgramEnvironment(`extraEnv`).
    std::unique_ptr<Process> Launch(const std::vector<std::string>& args,
                                    const std::vector<std::string>& extraEnv = {});

    // Saves a picture under the build tree's screenshots folder and says
    // where; returns the path.
    std::string SaveScreenshot(const std::string& name, const Image& image);

    // The environment the program and the tools run in, with `extra`
    // ("NAME=value") added: the display's fixture knows how to reach it.
    virtual std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& extra) const = 0;

    // A new prefix in the work folder for one run's logs: <what>-<n>.
    std::string LogPrefix(const std::string& what);

private:
    std::string display_;
    std::string program_;
    std::string screenshotFolder_;
    std::string workDir_;
    int runs_ = 0;
};

// After its Wayland compositor was killed: the saver ends within a second,
// with status 1 and one line on stderr that says why.
void ExpectEndsAsItsCompositorDied(Process& saver);

}  // namespace e2e

#endif
