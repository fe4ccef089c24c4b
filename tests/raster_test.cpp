#include "gdi/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "line_table.h"
#include "support/guarded_surface.h"

namespace {

using kestrane::gdi::ClipRect;
using kestrane::gdi::RasterFillRect;
using kestrane::gdi::RasterFillRectChanged;
using kestrane::gdi::RasterLine;
using kestrane::gdi::Surface;
using kestrane::gdi::SurfaceBounds;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr uint32_t kInk = 0x00ff8040;

// A cleared surface in a guard frame, with the pixels the line table lists.
class Canvas : public GuardedSurface {
public:
    Canvas(int width, int height) : GuardedSurface(width, height, 0) {}

    bool AllZero() const {
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (at(x, y) != 0) return false;
        return true;
    }

    // The lit pixels in the table's form: "x,y" in row order.
    std::string Lit() const {
        std::string out;
        char cell[32];
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                if (at(x, y) == 0) continue;
                std::snprintf(cell, sizeof cell, "%s%d,%d", out.empty() ? "" : " ", x, y);
                out += cell;
            }
        }
        return out;
    }
};

std::string Describe(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    return "line (" + std::to_string(x0) + "," + std::to_string(y0) + ") -> (" +
           std::to_string(x1) + "," + std::to_string(y1) + ")";
}

// The pixels in tests/line_table.h are the pixels as Windows GDI sets them,
// printed by tests/windows/line_probe.cpp.
TEST(RasterLine, LightsThePixelsGdiLights) {
    for (const line_table::LineCase& c : line_table::kLineCases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(line_table::kWidth, line_table::kHeight);
        Surface s = canvas.surface();
        RasterLine(s, SurfaceBounds(s), c.x0, c.y0, c.x1, c.y1, kInk);
        EXPECT_EQ(canvas.Lit(), c.pixels);
        EXPECT_TRUE(canvas.GuardsIntact());
        // The colour is stored as given, with no blending or swizzling.
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                if (canvas.at(x, y) != 0) {
                    ASSERT_EQ(canvas.at(x, y), kInk);
                }
            }
        }
    }
}

// Backwards, a line lights the same pixels except that the end pixels trade
// places: no direction gets a different tie-break.
TEST(RasterLine, DrawnBackwardsOnlyTheEndPixelsTradePlaces) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> coord(0, 47);
    for (int n = 0; n < 4000; ++n) {
        const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
        SCOPED_TRACE(Describe(x0, y0, x1, y1));
        Canvas forward(48, 48), backward(48, 48);
        Surface f = forward.surface(), b = backward.surface();
        RasterLine(f, SurfaceBounds(f), x0, y0, x1, y1, kInk);
        RasterLine(b, SurfaceBounds(b), x1, y1, x0, y0, kInk);
        if (x0 == x1 && y0 == y1) {
            EXPECT_TRUE(forward.AllZero());
            EXPECT_TRUE(backward.AllZero());
            continue;
        }
        EXPECT_EQ(forward.at(x0, y0), kInk);
        EXPECT_EQ(forward.at(x1, y1), 0u);
        EXPECT_EQ(backward.at(x1, y1), kInk);
        EXPECT_EQ(backward.at(x0, y0), 0u);
        f.pixels[y1 * f.stride + x1] = kInk;
        b.pixels[y0 * b.stride + x0] = kInk;
        ASSERT_EQ(forward.Lit(), backward.Lit());
    }
}

// A clip must cut the line, never move it: the clipped line equals the
// whole line, walked on a canvas that holds all of it, restricted to the
// clip. Erasing with black through the same clip must then leave nothing,
// which is what the animation relies on to erase and redraw.
TEST(RasterLine, ClippingCutsTheLineWithoutMovingIt) {
    constexpr int kW = 64, kH = 48;
    constexpr int kOrigin = 160;  // canvas pixel (kOrigin, kOrigin) is window (0, 0)
    Canvas whole(384, 384), window(kW, kH);
    Surface ws = whole.surface(), s = window.surface();
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> coord(-150, 213);
    std::uniform_int_distribution<int> edge(-10, 74);
    std::uniform_int_distribution<int> pick(0, 9);
    for (int n = 0; n < 6000; ++n) {
        const int x0 = coord(rng), y0 = coord(rng);
        int x1 = coord(rng), y1 = coord(rng);
        if (pick(rng) == 0) y1 = y0 + (x1 - x0) / 2;  // plenty of exact ties
        ClipRect clip{edge(rng), edge(rng), edge(rng), edge(rng)};
        if (pick(rng) == 0) clip = ClipRect{kMin, kMin, kMax, kMax};
        SCOPED_TRACE(Describe(x0, y0, x1, y1) + " clip " + std::to_string(clip.left) + "," +
                     std::to_string(clip.top) + "," + std::to_string(clip.right) + "," +
                     std::to_string(clip.bottom));

        RasterLine(ws, SurfaceBounds(ws), x0 + kOrigin, y0 + kOrigin, x1 + kOrigin, y1 + kOrigin,
                   kInk);
        RasterLine(s, clip, x0, y0, x1, y1, kInk);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const bool in_clip =
                    x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                const uint32_t expected = in_clip ? whole.at(x + kOrigin, y + kOrigin) : 0u;
                ASSERT_EQ(window.at(x, y), expected) << "at " << x << "," << y;
            }
        }
        RasterLine(s, clip, x0, y0, x1, y1, 0);
        RasterLine(ws, SurfaceBounds(ws), x0 + kOrigin, y0 + kOrigin, x1 + kOrigin, y1 + kOrigin,
                   0);
        ASSERT_TRUE(window.AllZero());
    }
    EXPECT_TRUE(whole.AllZero());
    EXPECT_TRUE(window.GuardsIntact());
    EXPECT_TRUE(whole.GuardsIntact());
}

#if defined(__SIZEOF_INT128__)
using Wide = __int128;

Wide CeilDiv(Wide n, Wide d) {  // d > 0
    const Wide q = n / d;
    return (n % d != 0 && n > 0) ? q + 1 : q;
}

// The rule stated directly, in 128-bit arithmetic: at each step along the
// major axis the minor coordinate is the ideal one rounded to the nearest
// pixel, an exact half going to the smaller coordinate. Returns the window
// as the raster should leave it.
std::vector<uint32_t> ReferenceWindow(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                                      const ClipRect& clip, int width, int height) {
    std::vector<uint32_t> out(static_cast<size_t>(width) * height, 0);
    const int64_t dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 && dy == 0) return out;
    const bool x_major = std::max(dx, -dx) >= std::max(dy, -dy);
    const int64_t major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
    const int64_t dmajor = x_major ? dx : dy, dminor = x_major ? dy : dx;
    const int64_t steps = std::max(dmajor, -dmajor);
    const int left = std::max(clip.left, 0), right = std::min(clip.right, width);
    const int top = std::max(clip.top, 0), bottom = std::min(clip.bottom, height);
    const int major_end = x_major ? right : bottom;
    for (int major = x_major ? left : top; major < major_end; ++major) {
        const int64_t i = (major - major0) * (dmajor > 0 ? 1 : -1);
        if (i < 0 || i >= steps) continue;
        // The ideal minor coordinate is (minor0 * steps + dminor * i) / steps.
        const Wide scaled = Wide{minor0} * steps + Wide{dminor} * i;
        const Wide minor = CeilDiv(2 * scaled - steps, 2 * Wide{steps});
        if (minor < (x_major ? top : left) || minor >= (x_major ? bottom : right)) continue;
        const int x = x_major ? major : static_cast<int>(minor);
        const int y = x_major ? static_cast<int>(minor) : major;
        out[static_cast<size_t>(y) * width + x] = kInk;
    }
    return out;
}

// Lines with end points anywhere in the 32-bit range: the visible part is
// found without walking the rest, and must still be exact.
TEST(RasterLine, HugeCoordinatesLightTheExactVisiblePart) {
    constexpr int kW = 64, kH = 48;
    struct Line {
        int32_t x0, y0, x1, y1;
    };
    std::vector<Line> lines = {
        {kMin, kMin, kMax, kMax},  {kMax, kMax, kMin, kMin}, {kMin, 0, kMax, 0},
        {kMax, 5, kMin, 5},        {3, kMin, 3, kMax},       {kMin, kMin, 0, 0},
        {kMax - 1, kMax - 1, 0, 0}, {kMin, kMax, kMax, kMin}, {kMax, kMin, kMin, kMax},
        {-2000000000, 5, 2000000000, 700}, {kMin, 20, kMax, 21}, {kMin, 21, kMax, 20},
        {kMin, kMin, kMax, kMin + 1}, {kMax, kMin, kMax, kMin},
    };
    std::mt19937_64 rng(99);
    std::uniform_int_distribution<int64_t> any(kMin, kMax);
    std::uniform_int_distribution<int> near(-8, kW + 8);
    std::uniform_int_distribution<int> shift(0, 31);
    for (int n = 0; n < 20000; ++n) {
        if (n % 4 == 0) {
            lines.push_back({static_cast<int32_t>(any(rng)), static_cast<int32_t>(any(rng)),
                             static_cast<int32_t>(any(rng)), static_cast<int32_t>(any(rng))});
            continue;
        }
        // Through a point near the window, out to a random distance, so
        // that most of these lines cross it.
        const int64_t px = near(rng), py = near(rng);
        const int64_t reach = int64_t{1} << shift(rng);
        std::uniform_int_distribution<int64_t> span(-reach, reach);
        int64_t dx = span(rng), dy = span(rng);
        if (n % 7 == 0) dy = dx / 2 + (n % 3) - 1;
        auto clamp = [](int64_t v) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, kMin, kMax));
        };
        lines.push_back({clamp(px - dx), clamp(py - dy), clamp(px + dx), clamp(py + dy)});
    }

    std::uniform_int_distribution<int> edge(-4, kW + 4);
    Canvas window(kW, kH);
    Surface s = window.surface();
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& l = lines[n];
        const ClipRect clip =
            n % 2 ? SurfaceBounds(s) : ClipRect{edge(rng), edge(rng), edge(rng), edge(rng)};
        SCOPED_TRACE(Describe(l.x0, l.y0, l.x1, l.y1));
        RasterLine(s, clip, l.x0, l.y0, l.x1, l.y1, kInk);
        const std::vector<uint32_t> expected =
            ReferenceWindow(l.x0, l.y0, l.x1, l.y1, clip, kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(window.at(x, y), expected[static_cast<size_t>(y) * kW + x])
                    << "at " << x << "," << y;
        RasterLine(s, clip, l.x0, l.y0, l.x1, l.y1, 0);
        ASSERT_TRUE(window.AllZero());
    }
    EXPECT_TRUE(window.GuardsIntact());
}
#endif

TEST(RasterLine, EmptyOrOffSurfaceClipDrawsNothing) {
    Canvas canvas(16, 16);
    Surface s = canvas.surface();
    const ClipRect clips[] = {
        {5, 5, 5, 9}, {5, 5, 9, 5}, {9, 9, 5, 5}, {-10, 0, 0, 16}, {16, 0, 40, 16},
        {0, -10, 16, 0}, {0, 16, 16, 40}, {kMax, kMax, kMin, kMin},
    };
    for (const ClipRect& clip : clips) {
        RasterLine(s, clip, -5, -3, 20, 19, kInk);
        RasterLine(s, clip, 0, 8, 16, 8, kInk);
    }
    EXPECT_TRUE(canvas.AllZero());
    Surface empty{0, 0, nullptr, 0};
    RasterLine(empty, SurfaceBounds(empty), 0, 0, 10, 10, kInk);
    RasterLine(empty, ClipRect{kMin, kMin, kMax, kMax}, 0, 0, 10, 10, kInk);
    EXPECT_TRUE(canvas.GuardsIntact());
}

TEST(RasterFillRect, FillsTheRectangleCutByClipAndSurface) {
    struct Case {
        const char* name;
        ClipRect clip;
        int32_t left, top, right, bottom;
        ClipRect expected;  // the filled area; empty when nothing is filled
    };
    const ClipRect all{kMin, kMin, kMax, kMax};
    const Case cases[] = {
        {"inside", all, 2, 3, 7, 5, {2, 3, 7, 5}},
        {"single pixel", all, 4, 4, 5, 5, {4, 4, 5, 5}},
        {"whole surface", all, 0, 0, 20, 12, {0, 0, 20, 12}},
        {"over every edge", all, -5, -5, 30, 30, {0, 0, 20, 12}},
        {"huge", all, kMin, kMin, kMax, kMax, {0, 0, 20, 12}},
        {"cut by clip", {3, 2, 10, 6}, 0, 0, 20, 12, {3, 2, 10, 6}},
        {"clip past surface", {-4, 5, 40, 40}, 1, 1, 19, 11, {1, 5, 19, 11}},
        {"partly clipped", {5, 5, 15, 15}, 0, 7, 8, 20, {5, 7, 8, 12}},
        {"empty width", all, 5, 2, 5, 9, {0, 0, 0, 0}},
        {"empty height", all, 2, 5, 9, 5, {0, 0, 0, 0}},
        {"inverted", all, 9, 9, 2, 2, {0, 0, 0, 0}},
        {"inverted huge", all, kMax, kMax, kMin, kMin, {0, 0, 0, 0}},
        {"left of surface", all, -9, 0, 0, 12, {0, 0, 0, 0}},
        {"below surface", all, 0, 12, 20, 30, {0, 0, 0, 0}},
        {"outside clip", {0, 0, 5, 5}, 6, 6, 10, 10, {0, 0, 0, 0}},
        {"inverted clip", {10, 10, 2, 2}, 0, 0, 20, 12, {0, 0, 0, 0}},
    };
    // Rows with a gap after them and rows that are one block; an ink and
    // black (whose bytes are all alike) on a grey paper.
    const struct {
        int padding;
        uint32_t paper, ink;
    } layouts[] = {{3, 0, kInk}, {0, 0, kInk}, {3, 0x00808080u, 0}, {0, 0x00808080u, 0}};
    for (const auto& layout : layouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", padding " << layout.padding << ", ink " << layout.ink);
            GuardedSurface canvas(20, 12, layout.paper, layout.padding);
            Surface s = canvas.surface();
            RasterFillRect(s, c.clip, c.left, c.top, c.right, c.bottom, layout.ink);
            for (int y = 0; y < 12; ++y) {
                for (int x = 0; x < 20; ++x) {
                    const bool in = x >= c.expected.left && x < c.expected.right &&
                                    y >= c.expected.top && y < c.expected.bottom;
                    ASSERT_EQ(canvas.at(x, y), in ? layout.ink : layout.paper) << "at " << x << "," << y;
                }
            }
            EXPECT_TRUE(canvas.GuardsIntact());
        }
    }
}

// A surface of the fill's colour already, but for a few stray pixels: the
// fill leaves it as RasterFillRect would, and the columns it reports hold
// every pixel it changed (none, when none had another colour). 40 columns
// take two whole blocks of 16 and a part of one.
TEST(RasterFillRectChanged, FillsAsRasterFillRectAndReportsEveryChange) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> strays;
        ClipRect clip;
        int32_t left, top, right, bottom;
    };
    const ClipRect all{kMin, kMin, kMax, kMax};
    const Case cases[] = {
        {"nothing to change", {}, all, 0, 0, 40, 6},
        {"first column", {{0, 3}}, all, 0, 0, 40, 6},
        {"last column, in the part block", {{39, 5}}, all, 0, 0, 40, 6},
        {"both ends", {{0, 0}, {39, 5}}, all, 0, 0, 40, 6},
        {"middle block", {{20, 2}}, all, 0, 0, 40, 6},
        {"fill starting inside a block", {{5, 1}, {30, 4}}, all, 5, 1, 31, 5},
        {"stray outside the fill", {{2, 2}, {35, 2}}, all, 3, 0, 35, 6},
        {"stray outside the clip", {{10, 1}, {25, 4}}, {12, 0, 40, 6}, 0, 0, 40, 6},
        {"over every edge", {{0, 0}, {39, 5}}, all, kMin, kMin, kMax, kMax},
    };
    const uint32_t kStray = 0x00123456;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedSurface expected(40, 6, kInk), actual(40, 6, kInk);
        Surface e = expected.surface(), a = actual.surface();
        for (auto [x, y] : c.strays) e.pixels[y * e.stride + x] = a.pixels[y * a.stride + x] = kStray;
        RasterFillRect(e, c.clip, c.left, c.top, c.right, c.bottom, kInk);
        int32_t changedLeft = -1, changedRight = -1;
        RasterFillRectChanged(a, c.clip, c.left, c.top, c.right, c.bottom, kInk, &changedLeft, &changedRight);
        EXPECT_TRUE(actual == expected);
        EXPECT_TRUE(actual.GuardsIntact());
        bool anyChanged = false;
        for (auto [x, y] : c.strays) {
            if (actual.at(x, y) == kStray) continue;
            anyChanged = true;
            EXPECT_TRUE(x >= changedLeft && x < changedRight) << "pixel " << x << "," << y << " not reported";
        }
        if (!anyChanged) {
            EXPECT_GE(changedLeft, changedRight);
        }
    }
    // Over another colour everything changes, and all of it is reported.
    GuardedSurface other(40, 6, 0);
    int32_t changedLeft = -1, changedRight = -1;
    RasterFillRectChanged(other.surface(), ClipRect{kMin, kMin, kMax, kMax}, 3, 1, 37, 5, kInk, &changedLeft,
                          &changedRight);
    EXPECT_LE(changedLeft, 3);
    EXPECT_GE(changedRight, 37);
}

}  // namespace
