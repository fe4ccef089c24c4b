/*
 * Finds which seed and virtual time a captured picture matches, by rendering frames with the
 * program named in search.renderer. For each seed, ChangeTimes runs the renderer once with a trace
 * and reads off the times at which the picture changes. FindHeadlessFrame keeps those times from
 * fromMs on and orders them by distance from expectedMs, counting times after it three times as
 * far. It then renders the candidates in parallel batches and compares each PNG with the picture.
 * The first match in that order is returned; no match, or any failure, returns nothing, and a
 * failure also sets error.
 */
#include "support/e2e/headless_frames.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "support/e2e/child_process.h"

namespace e2e {
namespace {

struct Candidate {
    int64_t seed;
    uint64_t ms;
};

// Virtual times at which the headless picture changes: every traced call
// except the timer's own bookkeeping draws something.
bool ChangeTimes(const HeadlessSearch& search, int64_t seed, std::vector<uint64_t>* times, std::string* error) {
    const std::string prefix = search.workDir + "/trace-" + std::to_string(seed);
    const std::string tracePath = prefix + ".txt";
    Process render;
    if (!render.Start({search.renderer, "--size", std::to_string(search.width) + "x" + std::to_string(search.height),
                       "--speed", std::to_string(search.speed), "--time", std::to_string(seed), "--duration",
                       std::to_string(search.untilMs), "--trace", tracePath},
                      InheritedEnvironment(), prefix, error)) {
        return false;
    }
    auto status = render.WaitForExit(milliseconds(30000));
    if (!status || !ExitedWith(*status, 0)) {
        *error = "kestrane-render failed: " + (status ? DescribeStatus(*status) : "timed out") + "\n" +
                 render.Stderr();
        return false;
    }
    std::ifstream trace(tracePath);
    std::string line;
    // Time 0 starts the list: the picture exists before any traced call. Lines that do not parse
    // as a time and a name are skipped, and a time equal to the previous one is not added again.
    times->assign(1, 0);
    while (std::getline(trace, line)) {
        std::istringstream fields(line);
        uint64_t ms = 0;
        std::string kind;
        if (!(fields >> ms >> kind)) continue;
        if (kind == "SetTimer" || kind == "KillTimer") continue;
        if (times->back() != ms) times->push_back(ms);
    }
    return true;
}

}  // namespace

std::optional<HeadlessMatch> FindHeadlessFrame(const Image& picture, const HeadlessSearch& search,
                                               std::string* error) {
    std::vector<Candidate> candidates;
    for (int64_t seed : search.seeds) {
        std::vector<uint64_t> times;
        if (!ChangeTimes(search, seed, &times, error)) return std::nullopt;
        for (uint64_t t : times) {
            if (t >= search.fromMs) candidates.push_back({seed, t});
        }
    }
    // A real clock's ticks come late, never early: a picture is far more
    // likely to lag the time it was taken at than to lead it.
    auto distance = [&](const Candidate& c) {
        // With expectedMs 1000, a candidate at 990 scores 10 and one at 1010 scores 30, so 990 is
        // tried first.
        return c.ms > search.expectedMs ? 3 * (c.ms - search.expectedMs) : search.expectedMs - c.ms;
    };
    // Stable: among equally near times the more likely seed comes first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Candidate& a, const Candidate& b) { return distance(a) < distance(b); });

    const std::vector<std::string> env = InheritedEnvironment();
    // Between 2 and 8 renders run at once. hardware_concurrency may return 0, which gives 2.
    const size_t batch = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    for (size_t first = 0; first < candidates.size(); first += batch) {
        const size_t end = std::min(candidates.size(), first + batch);
        std::vector<std::unique_ptr<Process>> renders;
        for (size_t i = first; i < end; ++i) {
            const Candidate& c = candidates[i];
            // Named by the candidate's index in the sorted list, so no two renders share a log or
            // PNG path.
            const std::string prefix = search.workDir + "/frame-" + std::to_string(i);
            auto render = std::make_unique<Process>();
            if (!render->Start({search.renderer, "--size",
                                std::to_string(search.width) + "x" + std::to_string(search.height), "--speed",
                                std::to_string(search.speed), "--time", std::to_string(c.seed), "--duration",
                                std::to_string(c.ms), "--png", prefix + ".png"},
                               env, prefix, error)) {
                return std::nullopt;
            }
            renders.push_back(std::move(render));
        }
        // Every render in the batch must succeed before any of its frames is compared.
        for (size_t i = first; i < end; ++i) {
            Process& render = *renders[i - first];
            auto status = render.WaitForExit(milliseconds(30000));
            if (!status || !ExitedWith(*status, 0)) {
                *error = "kestrane-render failed: " + (status ? DescribeStatus(*status) : "timed out") + "\n" +
                         render.Stderr();
                return std::nullopt;
            }
        }
        for (size_t i = first; i < end; ++i) {
            const std::string path = search.workDir + "/frame-" + std::to_string(i) + ".png";
            Image frame;
            std::string readError = ReadPngImage(path, &frame);
            // Each PNG is deleted as soon as it is read, whether or not it matches.
            std::remove(path.c_str());
            if (!readError.empty()) {
                *error = readError;
                return std::nullopt;
            }
            if (frame == picture) return HeadlessMatch{candidates[i].seed, candidates[i].ms};
        }
    }
    return std::nullopt;
}

}  // namespace e2e
