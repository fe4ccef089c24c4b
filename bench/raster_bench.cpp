// The raster's costs at the sizes the saver meets: a full-HD surface, lines
// from a few pixels to the whole screen, and fragments whose end points sit
// billions of pixels away (these must cost what their visible part costs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "gdi/raster.h"

namespace {

using kestrane::gdi::ClipRect;
using kestrane::gdi::RasterFillRect;
using kestrane::gdi::RasterLine;
using kestrane::gdi::Surface;
using kestrane::gdi::SurfaceBounds;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Screen {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t{kWidth} * kHeight, 0);
    Surface surface{kWidth, kHeight, pixels.data(), kWidth};
};

struct Line {
    int32_t x0, y0, x1, y1;
};

void DrawLines(benchmark::State& state, const std::vector<Line>& lines, int64_t pixels_per_pass) {
    Screen screen;
    const ClipRect clip = SurfaceBounds(screen.surface);
    uint32_t colour = 1;
    for (auto _ : state) {
        for (const Line& l : lines)
            RasterLine(screen.surface, clip, l.x0, l.y0, l.x1, l.y1, colour);
        ++colour;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels_per_pass);
}

void BM_LongDiagonal(benchmark::State& state) {
    DrawLines(state, {{0, 0, kWidth - 1, kHeight - 1}}, kWidth - 1);
}
BENCHMARK(BM_LongDiagonal);

// The same 1920 visible pixels, once from end points two billion pixels
// off screen and once from end points at the screen's edges.
void BM_HugeMostlyOffscreen(benchmark::State& state) {
    DrawLines(state, {{-2000000000, 5, 2000000000, 700}}, kWidth);
}
BENCHMARK(BM_HugeMostlyOffscreen);

void BM_VisiblePartOnly(benchmark::State& state) {
    DrawLines(state, {{0, 352, kWidth, 353}}, kWidth);
}
BENCHMARK(BM_VisiblePartOnly);

// A thousand lines of 2 to 16 pixels in every direction: the per-call cost.
void BM_ShortLines(benchmark::State& state) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1), d(-15, 15);
    std::vector<Line> lines;
    int64_t pixels = 0;
    while (lines.size() < 1000) {
        const int x0 = x(rng), y0 = y(rng), dx = d(rng), dy = d(rng);
        if (std::max(std::abs(dx), std::abs(dy)) < 2) continue;
        lines.push_back({x0, y0, x0 + dx, y0 + dy});
        pixels += std::max(std::abs(dx), std::abs(dy));
    }
    DrawLines(state, lines, pixels);  // a few pixels fall off the edges; close enough
}
BENCHMARK(BM_ShortLines);

// One frame of the animation: about 700 lines of a few hundred pixels,
// some of them reaching past the screen.
void BM_AnimationFrame(benchmark::State& state) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> x(-200, kWidth + 200), y(-200, kHeight + 200),
        d(-400, 400);
    std::vector<Line> lines;
    for (int n = 0; n < 700; ++n) {
        const int x0 = x(rng), y0 = y(rng);
        lines.push_back({x0, y0, x0 + d(rng), y0 + d(rng)});
    }
    DrawLines(state, lines, 0);
    state.SetItemsProcessed(state.iterations() * 700);  // lines, not pixels
}
BENCHMARK(BM_AnimationFrame);

void BM_FillScreen(benchmark::State& state) {
    Screen screen;
    const ClipRect clip = SurfaceBounds(screen.surface);
    uint32_t colour = 1;
    for (auto _ : state) {
        RasterFillRect(screen.surface, clip, 0, 0, kWidth, kHeight, colour++);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FillScreen);

}  // namespace
