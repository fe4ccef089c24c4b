// Building a figure: radius, centre, the corner ring, and whole figures from
// chosen seeds checked against the random values they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/fake_framework.h"
#include "saver/animation_state.h"
#include "saver/figure.h"
#include "saver/random.h"
#include "support/headless_test.h"

namespace {

struct RadiusCase {
    int screenHeight;
    int r1;
    int radius;
};

std::ostream& operator<<(std::ostream& out, const RadiusCase& c) {
    return out << "height " << c.screenHeight << " r1 " << c.r1;
}

class FigureRadiusTest : public ::testing::TestWithParam<RadiusCase> {};

TEST_P(FigureRadiusTest, FromHeightAndFirstValue) {
    EXPECT_EQ(FigureRadius(GetParam().screenHeight, GetParam().r1), GetParam().radius);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, FigureRadiusTest,
    ::testing::Values(RadiusCase{768, 0, 250}, RadiusCase{768, 32767, 375}, RadiusCase{112, 0, 36},
                      RadiusCase{112, 32767, 54}, RadiusCase{800, 32767, 391},
                      // Four pixels or less: the height limit is 1 or 0, no radius at all.
                      RadiusCase{4, 32767, 0}, RadiusCase{4, 0, 0}, RadiusCase{1, 32767, 0}, RadiusCase{0, 32767, 0},
                      // Five pixels: a limit of 2 gives radius 1 whatever r1 is.
                      RadiusCase{5, 0, 1}, RadiusCase{5, 32767, 1}));

struct CenterCase {
    int extent;
    int radius;
    int r;
    int center;
};

std::ostream& operator<<(std::ostream& out, const CenterCase& c) {
    return out << "extent " << c.extent << " radius " << c.radius << " r " << c.r;
}

class FigureCenterTest : public ::testing::TestWithParam<CenterCase> {};

TEST_P(FigureCenterTest, FromExtentRadiusAndValue) {
    const CenterCase& c = GetParam();
    EXPECT_EQ(FigureCenter(c.extent, c.radius, c.r), c.center);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, FigureCenterTest,
    ::testing::Values(CenterCase{1024, 250, 0, 250}, CenterCase{1024, 250, 32767, 773}, CenterCase{768, 250, 0, 250},
                      CenterCase{768, 250, 32767, 517}, CenterCase{152, 54, 0, 54}, CenterCase{152, 54, 32767, 97},
                      CenterCase{112, 54, 0, 54}, CenterCase{112, 54, 32767, 57},
                      // Taller than wide: a negative span moves the centre the other way.
                      CenterCase{600, 391, 0, 391}, CenterCase{600, 391, 32767, 210},
                      // r * span a multiple of 32767: one less than the exact quotient.
                      CenterCase{32767, 0, 1, 0}, CenterCase{2 * 32767, 0, 32767, 2 * 32767 - 1}));

// With room to spare the centre runs from `radius` to extent - radius - 1, so
// the corners reach the last pixel column or row and never past it, and the
// largest value stops one short of the span.
TEST(FigureCenterRange, StaysOnePixelShortOfTheFullSpan) {
    for (int extent : {5, 6, 113, 768, 1024, 1080, 1920, 2000}) {
        for (int radius = 0; 2 * radius < extent; ++radius) {
            const int span = extent - 2 * radius;
            ASSERT_EQ(FigureCenter(extent, radius, 0), radius) << extent << " " << radius;
            ASSERT_EQ(FigureCenter(extent, radius, 32767), extent - radius - 1) << extent << " " << radius;
            ASSERT_EQ(FigureCenter(extent, radius, 32767) - FigureCenter(extent, radius, 0), span - 1);
        }
    }
}

TEST(CornerRing, FourCornersRotatedByTheStartCorner) {
    // Radius 250 around (250, 250), first corner at angle 0, angles growing
    // counter-clockwise on a screen whose y grows downward.
    const Vertex unrotated[4] = {{500, 250}, {250, 0}, {0, 250}, {250, 500}};
    for (int startCorner = 0; startCorner < 4; ++startCorner) {
        AnimationState s{};
        s.pi = std::acos(-1.0);
        s.sides = 4;
        s.centerX = 250;
        s.centerY = 250;
        BuildCornerRing(s, 250, (s.pi + s.pi) / 4, 0.0, startCorner);
        for (int j = 0; j < 4; ++j) {
            const Vertex& want = unrotated[(startCorner + j) % 4];
            EXPECT_EQ(s.vertexRing[j].x, want.x) << "startCorner " << startCorner << " corner " << j;
            EXPECT_EQ(s.vertexRing[j].y, want.y) << "startCorner " << startCorner << " corner " << j;
        }
    }
}

TEST(CornerRing, RadiusZeroPutsEveryCornerOnTheCentre) {
    AnimationState s{};
    s.pi = std::acos(-1.0);
    s.sides = 20;
    s.centerX = 7;
    s.centerY = 2;
    BuildCornerRing(s, 0, (s.pi + s.pi) / 20, 0.3, 13);
    for (int j = 0; j < 20; ++j) {
        EXPECT_EQ(s.vertexRing[j].x, 7);
        EXPECT_EQ(s.vertexRing[j].y, 2);
    }
}

// The random values one figure draws, read straight from the source.
struct Draws {
    std::vector<int> values;
    int sides() const { return values[3] % 19 + 2; }
    int extra() const { return sides() >= 17 ? 1 : 0; }  // r5 only for 17 corners or more
    int r(int n) const { return n <= 4 ? values[n - 1] : values[n - 2 + extra()]; }
    int key(int i) const { return values[8 + extra() + i]; }
};

Draws DrawsFor(uint32_t seed) {
    SeedRandomWith(seed);
    Draws d;
    for (int i = 0; i < 9 + MAX_SEGMENTS; ++i) d.values.push_back(NextRandom());
    return d;
}

// Pairs of ring indexes in the order the segments are built.
std::vector<std::pair<int, int>> ConstructionPairs(int sides, bool ascending) {
    std::vector<std::pair<int, int>> pairs;
    if (ascending) {
        for (int i = 0; i <= sides - 2; ++i)
            for (int k = i + 1; k < sides; ++k) pairs.push_back({i, k});
    } else {
        for (int m = sides - 1; m >= 1; --m)
            for (int k = m - 1; k >= 0; --k) pairs.push_back({m, k});
    }
    return pairs;
}

using SegmentTuple = std::tuple<int, int, int, int, int, int>;  // x1 y1 x2 y2 key color

SegmentTuple AsTuple(const Segment& s) { return {s.x1, s.y1, s.x2, s.y2, s.sortKey, s.color}; }

class GenerateFigureTest : public HeadlessTest {
protected:
    // Builds a figure in a fresh saver window of the given size from `seed`.
    void Generate(HWND window, uint32_t seed, int currentColor) {
        animationState.currentColor = currentColor;
        animationState.fragmentCount = 77;
        animationState.explosionStep = 9;
        SeedRandomWith(seed);
        GenerateFigure(window);
    }
};

TEST_F(GenerateFigureTest, WholeFiguresMatchTheValuesTheyDraw) {
    struct Size {
        int width, height;
    };
    std::set<int> sidesSeen;
    int figures = 0, presortedSeen = 0, ascendingSeen = 0;
    for (Size size : {Size{1024, 768}, Size{152, 112}, Size{1920, 1080}}) {
        UseDisplay(size.width, size.height);
        HWND window = CreateSaverWindow(size.width, size.height);
        ASSERT_NE(window, nullptr);
        for (uint32_t seed = 0; seed < 300; ++seed) {
            SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << " seed " << seed);
            const int startColor = 1 + int(seed % 14);
            Generate(window, seed, startColor);
            const AnimationState& s = animationState;
            const Draws d = DrawsFor(seed);
            const int n = d.sides();
            sidesSeen.insert(n);
            ASSERT_EQ(s.sides, n);
            ASSERT_EQ(s.segmentCount, n * (n - 1) / 2);
            EXPECT_EQ(s.fragmentCount, 0);
            EXPECT_EQ(s.explosionStep, 0);

            // Size and place from r1..r3; the ring from r6 (start angle) and
            // r7 (start corner), counter-clockwise.
            const int radius = FigureRadius(size.height, d.r(1));
            ASSERT_EQ(s.centerX, FigureCenter(size.width, radius, d.r(2)));
            ASSERT_EQ(s.centerY, FigureCenter(size.height, radius, d.r(3)));
            const double angleStep = (s.pi + s.pi) / n;
            const double startAngle = (d.r(6) * angleStep) * 3.051850947599719e-05;
            for (int j = 0; j < n; ++j) {
                double angle = ((d.r(7) % n + j) % n) * angleStep + startAngle;
                while (angle > s.pi + s.pi) angle -= s.pi + s.pi;
                const Vertex& v = s.vertexRing[j];
                ASSERT_EQ(v.x, int(radius * std::cos(angle)) + s.centerX) << "corner " << j;
                ASSERT_EQ(v.y, s.centerY - int(radius * std::sin(angle))) << "corner " << j;
                // Wider than tall: the whole figure stays inside the client area.
                ASSERT_TRUE(v.x >= 0 && v.x < size.width && v.y >= 0 && v.y < size.height) << "corner " << j;
            }

            // Every pair once, in the order r9 picks, keys and colours in
            // construction order.
            const bool ascending = d.r(9) % 2 == 1;
            const bool presorted = d.r(8) % 10 >= 8;
            ASSERT_EQ(s.presorted, presorted ? 1 : 0);
            ++figures;
            presortedSeen += presorted ? 1 : 0;
            ascendingSeen += ascending ? 1 : 0;
            std::vector<SegmentTuple> expected;
            int color = startColor;
            const auto pairs = ConstructionPairs(n, ascending);
            for (size_t c = 0; c < pairs.size(); ++c) {
                const Vertex& p = s.vertexRing[pairs[c].first];
                const Vertex& q = s.vertexRing[pairs[c].second];
                if (n < 17) color = color == 14 ? 1 : color + 1;
                const int segmentColor = n >= 17 ? d.r(5) % 14 + 1 : color;
                expected.push_back({p.x, p.y, q.x, q.y, d.key(int(c)), segmentColor});
            }
            std::vector<SegmentTuple> actual;
            for (int i = 0; i < s.segmentCount; ++i) actual.push_back(AsTuple(s.segments[i]));
            if (presorted) {
                ASSERT_TRUE(std::is_sorted(actual.begin(), actual.end(), [](const auto& a, const auto& b) {
                    return std::get<4>(a) < std::get<4>(b);
                }));
                std::sort(actual.begin(), actual.end());
                std::sort(expected.begin(), expected.end());
            }
            ASSERT_EQ(actual, expected);

            if (n >= 17) {
                EXPECT_EQ(s.singleColor, d.r(5) % 14 + 1);
                EXPECT_EQ(s.currentColor, startColor);
            } else {
                EXPECT_EQ(s.currentColor, color);
            }
        }
        DestroyWindow(window);
    }
    // The seeds reach every corner count and both orders, sorted or not.
    EXPECT_EQ(sidesSeen.size(), 19u);
    EXPECT_GT(presortedSeen, 0);
    EXPECT_LT(presortedSeen, figures);
    EXPECT_GT(ascendingSeen, 0);
    EXPECT_LT(ascendingSeen, figures);
}

// Searches the seeds for a figure of `sides` corners that is drawn in
// construction order.
uint32_t SeedForUnsortedFigure(HWND window, int sides) {
    for (uint32_t seed = 0;; ++seed) {
        SeedRandomWith(seed);
        GenerateFigure(window);
        if (animationState.sides == sides && !animationState.presorted) return seed;
    }
}

TEST_F(GenerateFigureTest, FirstFigureAfterCreationStartsAtColour14) {
    HWND window = CreateSaverWindow(1024, 768);
    const uint32_t seed = SeedForUnsortedFigure(window, 6);
    // A new window, as the saver starts: creation leaves colour 13.
    DestroyWindow(window);
    window = CreateSaverWindow(1024, 768);
    ASSERT_EQ(animationState.currentColor, 13);
    SeedRandomWith(seed);
    GenerateFigure(window);
    ASSERT_EQ(animationState.segmentCount, 15);
    const int want[15] = {14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(animationState.segments[i].color, want[i]) << i;
    EXPECT_EQ(animationState.currentColor, 14);
}

struct KeyOffsetCase {
    int sides;
    int firstKeyDraw;  // 1-based position of the first sort key among the call's draws
    bool singleColor;
};

class FirstSortKeyTest : public GenerateFigureTest, public ::testing::WithParamInterface<KeyOffsetCase> {};

TEST_P(FirstSortKeyTest, ComesRightAfterTheFigureValues) {
    HWND window = CreateSaverWindow(1024, 768);
    const uint32_t seed = SeedForUnsortedFigure(window, GetParam().sides);
    Generate(window, seed, 5);
    SeedRandomWith(seed);
    int value = 0;
    for (int i = 0; i < GetParam().firstKeyDraw; ++i) value = NextRandom();
    EXPECT_EQ(animationState.segments[0].sortKey, value);
    if (GetParam().singleColor) {
        EXPECT_EQ(animationState.currentColor, 5);
        for (int i = 0; i < animationState.segmentCount; ++i)
            EXPECT_EQ(animationState.segments[i].color, animationState.singleColor);
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, FirstSortKeyTest,
                         ::testing::Values(KeyOffsetCase{2, 9, false}, KeyOffsetCase{16, 9, false},
                                           KeyOffsetCase{17, 10, true}, KeyOffsetCase{20, 10, true}));

TEST_F(GenerateFigureTest, FourPixelsHighGivesPointSegmentsOnTheCentre) {
    UseDisplay(300, 4);
    HWND window = CreateSaverWindow(300, 4);
    for (uint32_t seed = 0; seed < 20; ++seed) {
        Generate(window, seed, 1);
        const AnimationState& s = animationState;
        ASSERT_GT(s.segmentCount, 0);
        for (int i = 0; i < s.segmentCount; ++i) {
            const Segment& seg = s.segments[i];
            ASSERT_TRUE(seg.x1 == s.centerX && seg.x2 == s.centerX && seg.y1 == s.centerY && seg.y2 == s.centerY)
                << "seed " << seed << " segment " << i;
        }
    }
}

}  // namespace
