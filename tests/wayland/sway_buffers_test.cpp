// What the saver sends the compositor, read from libwayland's own log of
// the connection (WAYLAND_DEBUG): a buffer is attached again only after the
// compositor released it (so it was never drawn into while the compositor
// could still read it), and once the first picture is up a commit damages
// strips of what changed, not the whole surface.
#include <csignal>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "sway_test.h"

namespace waylandtest {
namespace {

class SwayBuffers : public SwayTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SwayBuffers, AttachesOnlyReleasedBuffersAndDamagesWhatChanged) {
    WriteSpeed(30);
    std::vector<std::string> env = {"WAYLAND_DEBUG=1"};
    if (std::string(GetParam()) == "Xdg") env.push_back("KESTRANE_WAYLAND_SHELL=xdg");
    auto saver = Launch({"/s"}, env);
    std::this_thread::sleep_for(milliseconds(3000));
    ASSERT_TRUE(saver->Running()) << saver->Stderr();
    saver->Signal(SIGTERM);
    ASSERT_TRUE(saver->WaitForExit(milliseconds(3000)));

    static const std::regex attach(R"(-> wl_surface@(\d+)\.attach\(wl_buffer@(\d+))");
    static const std::regex release(R"(\] wl_buffer@(\d+)\.release\(\))");
    static const std::regex damage(R"(-> wl_surface@(\d+)\.damage_buffer\((-?\d+), (-?\d+), (\d+), (\d+)\))");
    static const std::regex commit(R"(-> wl_surface@(\d+)\.commit\(\))");
    std::map<std::string, bool> held;                // by buffer
    std::map<std::string, long> area;                // by surface: damage since its last commit
    std::map<std::string, int> commits;              // by surface, with a buffer attached
    std::map<std::string, bool> attached;            // by surface: a buffer since its last commit
    int reattachedWhileHeld = 0, commitsAfterFirst = 0, smallCommits = 0;
    const long whole = long(kWidth) * kHeight;
    std::istringstream log(saver->Stderr());
    std::string line;
    std::smatch m;
    while (std::getline(log, line)) {
        if (std::regex_search(line, m, attach)) {
            if (held[m[2]]) ++reattachedWhileHeld;
            held[m[2]] = true;
            attached[m[1]] = true;
        } else if (std::regex_search(line, m, release)) {
            held[m[1]] = false;
        } else if (std::regex_search(line, m, damage)) {
            EXPECT_LE(std::stol(m[5]), 16) << "damage taller than a strip: " << line;
            area[m[1]] += std::stol(m[4]) * std::stol(m[5]);
        } else if (std::regex_search(line, m, commit)) {
            if (attached[m[1]] && commits[m[1]]++ > 0) {
                ++commitsAfterFirst;
                if (area[m[1]] < whole / 10) ++smallCommits;
            }
            area[m[1]] = 0;
            attached[m[1]] = false;
        }
    }
    EXPECT_EQ(reattachedWhileHeld, 0) << "a buffer the compositor still held was attached (and drawn into) again";
    ASSERT_GT(commitsAfterFirst, 10) << "the saver hardly drew";
    // A new figure clears the screen and a flash redraws the whole figure:
    // those commits are large by right. Most are a tick's line or two.
    EXPECT_GT(smallCommits * 2, commitsAfterFirst)
        << "only " << smallCommits << " of " << commitsAfterFirst << " commits damaged less than a tenth of the surface";
}

INSTANTIATE_TEST_SUITE_P(Sway, SwayBuffers, ::testing::Values("Layer", "Xdg"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace waylandtest
