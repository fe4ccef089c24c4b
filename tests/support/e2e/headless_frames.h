// Which headless frame a picture of the running program is. The headless
// renderer (kestrane-render) draws the same animation on virtual time from
// the same seed, so a picture taken from a real display must be one of its
// frames exactly; finding which one also tells how far the animation got.
#ifndef KESTRANE_TESTS_E2E_HEADLESS_FRAMES_H
#define KESTRANE_TESTS_E2E_HEADLESS_FRAMES_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/e2e/image.h"

namespace e2e {

struct HeadlessSearch {
    std::string renderer;   // kestrane-render
    std::string workDir;    // where the candidate frames are written
    int width = 0;
    int height = 0;
    int speed = 30;
    std::vector<int64_t> seeds;  // most likely first
    uint64_t expectedMs = 0;     // virtual time the picture most likely shows
    uint64_t fromMs = 0;         // the earliest virtual time searched
    uint64_t untilMs = 3000;     // the latest virtual time searched
};
struct HeadlessMatch {
    int64_t seed = 0;
    uint64_t ms = 0;
};
// Searches every virtual time at which the headless picture changes, for
// every seed, nearest to `expectedMs` first. `error` is set when the
// renderer itself failed.
std::optional<HeadlessMatch> FindHeadlessFrame(const Image& picture, const HeadlessSearch& search,
                                               std::string* error);

}  // namespace e2e

#endif
