// Drawing one segment per tick and splitting it into the two fragments the
// explosion will move.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/engine_support.h"
#include "engine/fake_framework.h"
#include "saver/animation_state.h"
#include "saver/figure.h"
#include "saver/random.h"
#include "saver/segment_drawing.h"
#include "support/headless_test.h"

namespace {

// Expected endpoints of one half and its distance from the centre.
struct Half {
    int x1, y1, x2, y2, distance;
};

struct SplitCase {
    const char* name;
    Segment segment;
    int centerX, centerY;
    Half first, second;
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const SplitCase& c) { return out << c.name; }

// Compares every field, colour included, so a half with right endpoints but wrong colour still
// fails.
void ExpectHalf(const Fragment& f, const Half& want, uint8_t color) {
    EXPECT_EQ(f.x1, want.x1);
    EXPECT_EQ(f.y1, want.y1);
    EXPECT_EQ(f.x2, want.x2);
    EXPECT_EQ(f.y2, want.y2);
    EXPECT_EQ(f.distance, want.distance);
    EXPECT_EQ(f.color, color);
}

class SplitSegmentTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSegmentTest, HalvesAndTheirDistances) {
    const SplitCase& c = GetParam();
    Fragment first{}, second{};
    // Colour 9 is passed so the test can confirm both fragments carry it.
    SplitSegment(c.segment, 9, c.centerX, c.centerY, &first, &second);
    {
        SCOPED_TRACE("first half");
        ExpectHalf(first, c.first, 9);
    }
    {
        SCOPED_TRACE("second half");
        ExpectHalf(second, c.second, 9);
    }
}

// Distance is the length from a half's midpoint to the centre, cut to a whole number. In "slanted"
// the first half (100,200)-(105,197) has midpoint (102.5,198.5). That is 2.5 and 8.5 from
// (100,190), or 8.86, giving 8. The second half's midpoint (107.5,196.5) gives 9.92, so 9. In
// "vertical" the midpoints at y 101.5 and 105.5 lie 198.5 and 194.5 from y 300.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, SplitSegmentTest,
    ::testing::Values(
        // dx 10 meets in the middle; dy -5 overlaps by one.
        SplitCase{"slanted", {100, 200, 110, 195, 0, 0}, 100, 190, {100, 200, 105, 197, 8}, {105, 198, 110, 195, 9}},
        // dx -6: the halves overlap between 96 and 98.
        SplitCase{"backwards", {100, 100, 94, 100, 0, 0}, 100, 100, {100, 100, 96, 100, 2}, {98, 100, 94, 100, 4}},
        // dy 7: a one-pixel gap between 103 and 104.
        SplitCase{"vertical", {300, 100, 300, 107, 0, 0}, 300, 300, {300, 100, 300, 103, 198},
                  {300, 104, 300, 107, 194}},
        SplitCase{"point", {50, 50, 50, 50, 0, 0}, 40, 50, {50, 50, 50, 50, 10}, {50, 50, 50, 50, 10}},
        // Midpoint (10.5, 10.5), 0.71 from the centre: distance 0.
        SplitCase{"nearCentre", {10, 10, 12, 12, 0, 0}, 10, 10, {10, 10, 11, 11, 0}, {11, 11, 12, 12, 2}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// The split point is h(d) = trunc(d * 0.5 + 0.5) from the start, in x and in
// y alike: up for positive spans, toward zero for negative ones.
TEST(SplitSegmentHalfStep, RoundsUpForwardAndTowardZeroBackward) {
    struct Case {
        int d, h;
    };
    // Worked spans: -5 gives -2.5 + 0.5 = -2, and -1 gives -0.5 + 0.5 = 0. So short backward spans
    // put the split point on the start itself.
    for (Case c : {Case{6, 3}, Case{5, 3}, Case{1, 1}, Case{0, 0}, Case{-1, 0}, Case{-2, 0}, Case{-5, -2},
                   Case{-6, -2}}) {
        Fragment first{}, second{};
        // Equal x and y spans let one value of d check both coordinates. Centre and colour play no
        // part in the split point.
        SplitSegment(Segment{1000, 2000, 1000 + c.d, 2000 + c.d, 0, 0}, 1, 0, 0, &first, &second);
        EXPECT_EQ(second.x1, 1000 + c.h) << "d " << c.d;
        EXPECT_EQ(second.y1, 2000 + c.h) << "d " << c.d;
        EXPECT_EQ(first.x2, 1000 + c.d - c.h) << "d " << c.d;
        EXPECT_EQ(first.y2, 2000 + c.d - c.h) << "d " << c.d;
    }
}

struct DrawCase {
    const char* name;
    int sides;
    bool presorted;
};

std::ostream& operator<<(std::ostream& out, const DrawCase& c) { return out << c.name; }

class DrawNextSegmentTest : public HeadlessTest, public ::testing::WithParamInterface<DrawCase> {};

// Ticks 1..L of a figure called one by one: what each draws, the colour it
// leaves behind and the fragments it records.
TEST_P(DrawNextSegmentTest, EachTickDrawsOneSegmentAndRecordsItsHalves) {
    HWND window = CreateSaverWindow(640, 480);
    uint32_t seed = 0;
    // Seeds are tried from 0 upward until GenerateFigure produces the requested side count and
    // ordering. The matching seed is reported in each trace.
    for (;; ++seed) {
        SeedRandomWith(seed);
        GenerateFigure(window);
        if (animationState.sides == GetParam().sides && animationState.presorted == int(GetParam().presorted)) break;
    }
    AnimationState& s = animationState;
    const int startColor = s.currentColor;
    // From 17 sides up, the whole figure uses `singleColor` and `currentColor` stays as it was.
    // Below that, `currentColor` follows each segment's own colour.
    const bool single = s.sides >= 17;
    const int last = s.segmentCount;
    for (int t = 1; t <= last; ++t) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed << " tick " << t);
        ClearTrace();
        // The tick is set by hand, so each call draws segment t−1 without running the timer.
        s.tick = t;
        DrawNextSegment(window);
        const Segment& seg = s.segments[t - 1];
        const int color = single ? s.singleColor : seg.color;
        std::vector<std::string> want;
        // Only the first tick clears the screen, wiping the previous figure before the new one
        // starts.
        if (t == 1) want.push_back("0 FillRect 0 0 640 480 000000");  // the last figure goes first
        want.push_back("0 LineTo " + std::to_string(seg.x1) + " " + std::to_string(seg.y1) + " " +
                       std::to_string(seg.x2) + " " + std::to_string(seg.y2) + " " + kPaletteHex[color]);
        ASSERT_EQ(TraceLines(), want);
        ASSERT_EQ(s.currentColor, single ? startColor : seg.color);

        // Each tick appends exactly two fragments, so after tick t there are 2t.
        ASSERT_EQ(s.fragmentCount, 2 * t);
        Fragment first{}, second{};
        // The expected halves are rebuilt with SplitSegment, using the colour actually drawn,
        // which may be `singleColor`.
        SplitSegment(seg, uint8_t(color), s.centerX, s.centerY, &first, &second);
        for (auto [index, half] : {std::pair{2 * t - 2, first}, std::pair{2 * t - 1, second}}) {
            const Fragment& f = s.fragments[index];
            ASSERT_TRUE(f.x1 == half.x1 && f.y1 == half.y1 && f.x2 == half.x2 && f.y2 == half.y2 &&
                        f.distance == half.distance && f.color == half.color)
                << "fragment " << index;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Figures, DrawNextSegmentTest,
                         ::testing::Values(DrawCase{"sevenInOrder", 7, false}, DrawCase{"sevenPresorted", 7, true},
                                           DrawCase{"twentyOneColour", 20, false}),
                         [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

}  // namespace
