// Helpers shared by the engine tests: the trace read back as ticks, the
// palette as the trace spells it, and a seed finder that predicts figures
// straight from the random source.
#ifndef KESTRANE_TESTS_ENGINE_SUPPORT_H
#define KESTRANE_TESTS_ENGINE_SUPPORT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The trace's spelling of each palette colour, written out independently of
// the engine's own table.
extern const char* const kPaletteHex[16];

// One trace line. For LineTo, args are x0 y0 x1 y1; for FillRect l t r b;
// for SetTimer id period; for KillTimer id. color is the rrggbb field of
// LineTo and FillRect, empty otherwise.
struct TraceLine {
    uint64_t ms = 0;
    std::string kind;
    std::vector<long long> args;
    std::string color;
};

TraceLine ParseTraceLine(const std::string& text);

// The trace cut into groups of lines that share a time stamp. Every timer
// period is at least 5 ms, so each group after the creation group (time 0)
// is exactly one timer tick.
struct TickLines {
    uint64_t ms = 0;
    std::vector<TraceLine> lines;
};

std::vector<TickLines> GroupByTime(const std::vector<std::string>& trace);

// "LineTo x0 y0 x1 y1 color" without the time, for comparing lines.
std::string LineText(const TraceLine& line);

// The corner counts of the first `figures` figures that a saver seeded with
// `seed` builds. Only the number of random values each figure takes is
// modelled: r1..r4, r5 for 17 corners or more, r6..r9, then one value per
// segment.
std::vector<int> PredictedSides(uint32_t seed, int figures);

// The smallest seed from `from` on whose predicted figures satisfy `wanted`.
uint32_t FindSeed(int figures, const std::function<bool(const std::vector<int>&)>& wanted, uint32_t from = 0);

#endif
