// The end of a figure: the red flash that orders the fragments, the moves,
// the on-screen test, and explosion steps call by call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <climits>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/engine_support.h"
#include "engine/fake_framework.h"
#include "saver/animation_state.h"
#include "saver/explosion.h"
#include "saver/random.h"
#include "support/headless_test.h"

namespace {

struct Ends {
    int x1, y1, x2, y2;
    bool operator==(const Ends& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};

std::ostream& operator<<(std::ostream& out, const Ends& e) {
    return out << "(" << e.x1 << ", " << e.y1 << ")-(" << e.x2 << ", " << e.y2 << ")";
}

Ends EndsOf(const Fragment& f) { return {f.x1, f.y1, f.x2, f.y2}; }

Fragment MakeFragment(Ends e, int distance, uint8_t color = 1) {
    return Fragment{e.x1, e.y1, e.x2, e.y2, distance, color};
}

void SetScreen(int width, int height) {
    animationState.screenWidth = width;
    animationState.screenHeight = height;
}

TEST(MoveFragment, WorkedMoveAcceleratesAwayFromTheCentre) {
    SetScreen(800, 600);
    // Centre (300, 200), distance 40: scales 0.75, 1.5 and 2.25.
    Fragment f = MakeFragment({330, 200, 350, 200}, 40);
    struct Step {
        int travel;
        Ends after;
        bool onScreen;
    };
    for (Step step : {Step{30, {360, 200, 380, 200}, true}, Step{60, {465, 200, 485, 200}, true},
                      Step{90, {858, 200, 878, 200}, false}}) {
        EXPECT_TRUE(MoveFragment(f, step.travel, 300, 200));
        EXPECT_EQ(EndsOf(f), step.after) << "travel " << step.travel;
        EXPECT_EQ(FragmentOnScreen(f.x1, f.y1, f.x2, f.y2), step.onScreen) << "travel " << step.travel;
        EXPECT_EQ(f.distance, 40);
    }
}

struct MoveCase {
    const char* name;
    Ends before;
    int centerX, centerY, distance, travel;
    Ends after;
    bool onScreen;  // in an 800 x 600 window
};

std::ostream& operator<<(std::ostream& out, const MoveCase& c) { return out << c.name; }

class MoveFragmentTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveFragmentTest, KeepsLengthAndDirection) {
    const MoveCase& c = GetParam();
    SetScreen(800, 600);
    Fragment f = MakeFragment(c.before, c.distance);
    EXPECT_TRUE(MoveFragment(f, c.travel, c.centerX, c.centerY));
    EXPECT_EQ(EndsOf(f), c.after);
    EXPECT_EQ(FragmentOnScreen(f.x1, f.y1, f.x2, f.y2), c.onScreen);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveFragmentTest,
    ::testing::Values(
        // Midpoint straight above the centre: the x of both ends stays.
        MoveCase{"verticalOnly", {290, 165, 310, 155}, 300, 200, 40, 30, {290, 135, 310, 125}, true},
        // Midpoint level with the centre: the y of both ends stays.
        MoveCase{"horizontalOnly", {250, 195, 270, 205}, 300, 200, 40, 30, {220, 195, 240, 205}, true},
        // 3 + (3 - 8) * 0.75 = -0.75, which truncates toward zero and so
        // stays on screen.
        MoveCase{"negativeFractionTruncatesToZero", {3, 10, 3, 10}, 8, 10, 40, 30, {0, 10, 0, 10}, true},
        // 2 + (2 - 8) * 0.75 = -2.5.
        MoveCase{"negativeTruncatesTowardZero", {2, 10, 2, 10}, 8, 10, 40, 30, {-2, 10, -2, 10}, false},
        // Down and to the right, odd length: the ends keep their offsets.
        MoveCase{"diagonal", {310, 210, 313, 215}, 300, 200, 15, 30, {333, 235, 336, 240}, true}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// A fragment that cannot be moved (no direction, or no room in 32 bits) is
// off screen from then on, on every later step too.
TEST(MoveFragment, UnmovableFragmentsLeaveTheScreenForGood) {
    SetScreen(800, 600);
    struct Case {
        const char* name;
        Ends before;
        int centerX, centerY, distance;
    };
    for (Case c : {Case{"onTheCentre", {50, 50, 50, 50}, 50, 50, 0},
                   Case{"nearTheCentre", {50, 50, 51, 51}, 50, 50, 0},
                   Case{"pastIntMax", {2000000000, 5, 2000000010, 5}, 0, 5, 1},
                   Case{"pastIntMin", {5, -2000000000, 5, -2000000000}, 5, 0, 1}}) {
        Fragment f = MakeFragment(c.before, c.distance);
        std::feclearexcept(FE_ALL_EXCEPT);
        for (int travel = 30; travel <= 300; travel += 30) {
            MoveFragment(f, travel, c.centerX, c.centerY);
            ASSERT_FALSE(FragmentOnScreen(f.x1, f.y1, f.x2, f.y2)) << c.name << " travel " << travel;
        }
        // Neither a division by zero nor an infinity times zero on the way.
        EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID)) << c.name;
        EXPECT_EQ(f.distance, c.distance) << c.name;
    }
}

TEST(FragmentOnScreen, EitherEndpointInsideTheInclusiveBounds) {
    SetScreen(800, 600);
    struct Case {
        Ends e;
        bool on;
    };
    for (Case c : {Case{{800, 600, -5, -5}, true},     // one past the last pixel still counts
                   Case{{-5, -5, 800, 0}, true},       // the second end alone
                   Case{{0, 0, 0, 0}, true},
                   Case{{-1, 300, -1, 300}, false},
                   Case{{300, -1, 300, -1}, false},
                   Case{{801, 300, 801, 300}, false},
                   Case{{300, 601, 300, 601}, false},
                   Case{{-10, 300, 900, 300}, false},  // crosses the window, both ends outside
                   Case{{-1, 600, 800, -1}, false},    // each end out on a different axis
                   Case{{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, false}}) {
        EXPECT_EQ(FragmentOnScreen(c.e.x1, c.e.y1, c.e.x2, c.e.y2), c.on) << c.e;
    }
}

TEST(CompareFragmentDistances, SignOrdersByAscendingDistance) {
    struct Case {
        int a, b, sign;
    };
    for (Case c : {Case{3, 7, -1}, Case{7, 3, 1}, Case{5, 5, 0}, Case{0, INT_MAX, -1}, Case{INT_MAX, 0, 1}}) {
        const int32_t result = CompareFragmentDistances(MakeFragment({}, c.a), MakeFragment({}, c.b));
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// Explosion steps called one by one on a state set up by hand.
class ExplodeStepTest : public HeadlessTest {
protected:
    HWND window_ = nullptr;

    // A saver window of the given size whose figure is `segments` around
    // (centerX, centerY), with `fragments` as the drawing left them.
    void Load(int width, int height, int centerX, int centerY, std::initializer_list<Segment> segments,
              std::initializer_list<Fragment> fragments) {
        UseDisplay(width, height);
        window_ = CreateSaverWindow(width, height);
        AnimationState& s = animationState;
        s.centerX = centerX;
        s.centerY = centerY;
        s.segmentCount = 0;
        for (const Segment& seg : segments) s.segments[s.segmentCount++] = seg;
        s.fragmentCount = 0;
        for (const Fragment& f : fragments) s.fragments[s.fragmentCount++] = f;
        s.explosionStep = 0;
    }

    // Runs the step for tick t and returns what it traced.
    std::vector<std::string> Step(int t) {
        ClearTrace();
        animationState.tick = t;
        ExplodeStep(window_, t);
        return TraceLines();
    }
};

TEST_F(ExplodeStepTest, WorkedMoveEndsTheCycleOnTheThirdStep) {
    // One horizontal segment; its halves lie 40 from the centre on either side.
    Load(800, 600, 300, 200, {Segment{250, 200, 350, 200, 0, 3}},
         {MakeFragment({330, 200, 350, 200}, 40, 3), MakeFragment({270, 200, 250, 200}, 40, 3)});
    // First step (t = L + 4): erase, move and redraw each fragment in turn,
    // then blacken the figure after the loop.
    EXPECT_EQ(Step(5), (std::vector<std::string>{
                           "0 KillTimer 200", "0 LineTo 330 200 350 200 000000", "0 LineTo 360 200 380 200 008080",
                           "0 LineTo 270 200 250 200 000000", "0 LineTo 240 200 220 200 008080",
                           "0 LineTo 250 200 350 200 000000", "0 SetTimer 200 150"}));
    EXPECT_EQ(animationState.tick, 5);
    EXPECT_EQ(animationState.explosionStep, 1);
    EXPECT_EQ(animationState.travel, 30);
    EXPECT_NE(animationState.timerActive, 0u);

    EXPECT_EQ(Step(6), (std::vector<std::string>{
                           "0 KillTimer 200", "0 LineTo 360 200 380 200 000000", "0 LineTo 465 200 485 200 008080",
                           "0 LineTo 240 200 220 200 000000", "0 LineTo 135 200 115 200 008080",
                           "0 SetTimer 200 150"}));
    EXPECT_EQ(animationState.tick, 6);

    // (858, 200)-(878, 200) and (-258, 200)-(-278, 200): nothing left on screen.
    EXPECT_EQ(Step(7), (std::vector<std::string>{"0 KillTimer 200", "0 LineTo 465 200 485 200 000000",
                                                 "0 LineTo 135 200 115 200 000000", "0 SetTimer 200 150"}));
    EXPECT_EQ(animationState.tick, 0);
    EXPECT_EQ(animationState.explosionStep, 3);
    EXPECT_EQ(animationState.travel, 90);
    EXPECT_EQ(EndsOf(animationState.fragments[0]), (Ends{858, 200, 878, 200}));
    EXPECT_EQ(EndsOf(animationState.fragments[1]), (Ends{-258, 200, -278, 200}));
}

TEST_F(ExplodeStepTest, StoppedTimerIsNotKilledAgainButStillSet) {
    Load(800, 600, 300, 200, {Segment{250, 200, 350, 200, 0, 3}}, {MakeFragment({330, 200, 350, 200}, 40, 3)});
    animationState.timerActive = 0;
    const std::vector<std::string> lines = Step(9);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "0 LineTo 330 200 350 200 000000");
    EXPECT_EQ(lines.back(), "0 SetTimer 200 150");
    EXPECT_NE(animationState.timerActive, 0u);
}

// Both ends outside while the line spans the window: not erased, but the
// move brings an end back inside and it is drawn again; the cycle goes on
// until a step leaves every fragment outside at once.
TEST_F(ExplodeStepTest, FragmentComingBackOnScreenIsRedrawn) {
    Load(200, 200, 100, 100, {Segment{-20, 100, 240, 100, 0, 5}},
         {MakeFragment({-20, 100, 240, 100}, 10, 5), MakeFragment({5000, 100, 5000, 100}, 4900, 5)});
    EXPECT_EQ(Step(9), (std::vector<std::string>{"0 KillTimer 200", "0 LineTo 10 100 270 100 800080",
                                                 "0 SetTimer 200 150"}));
    EXPECT_EQ(animationState.tick, 9);
    EXPECT_EQ(Step(10), (std::vector<std::string>{"0 KillTimer 200", "0 LineTo 10 100 270 100 000000",
                                                  "0 SetTimer 200 150"}));
    EXPECT_EQ(animationState.tick, 0);
}

// A fragment on the centre has no direction to fly in: it is erased once,
// counts as gone, and neither divides by zero nor holds up the end.
TEST_F(ExplodeStepTest, FragmentAtDistanceZeroCountsAsGone) {
    Load(100, 100, 50, 50, {Segment{50, 50, 70, 50, 0, 2}},
         {MakeFragment({50, 50, 50, 50}, 0, 2), MakeFragment({60, 50, 70, 50}, 15, 2)});
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(Step(5), (std::vector<std::string>{"0 KillTimer 200", "0 LineTo 50 50 50 50 000000",
                                                 "0 LineTo 60 50 70 50 000000", "0 LineTo 90 50 100 50 008000",
                                                 "0 LineTo 50 50 70 50 000000", "0 SetTimer 200 150"}));
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO)) << "divided by the zero distance";
    EXPECT_EQ(animationState.tick, 5);
    EXPECT_FALSE(FragmentOnScreen(animationState.fragments[0].x1, animationState.fragments[0].y1,
                                  animationState.fragments[0].x2, animationState.fragments[0].y2));
    EXPECT_EQ(Step(6), (std::vector<std::string>{"0 KillTimer 200", "0 LineTo 90 50 100 50 000000",
                                                 "0 SetTimer 200 150"}));
    EXPECT_EQ(animationState.tick, 0);

    // A figure made only of such fragments ends on its first step.
    Load(100, 100, 50, 50, {Segment{50, 50, 50, 50, 0, 2}},
         {MakeFragment({50, 50, 50, 50}, 0, 2), MakeFragment({50, 50, 50, 50}, 0, 2)});
    Step(5);
    EXPECT_EQ(animationState.tick, 0);
}

// The red flash, ticks driven by hand: every segment in array order in red,
// the fragments ordered by distance, the timer moved to the phase period.
class RedFlashTest : public HeadlessTest {};

TEST_F(RedFlashTest, RedrawsTheFigureAndSortsTheFragments) {
    HWND window = CreateSaverWindow(640, 480);
    uint32_t seed = 0;
    for (;; ++seed) {  // a figure with enough fragments for the order to matter
        SeedRandomWith(seed);
        animationState.tick = 0;
        SendMessageA(window, WM_TIMER, ANIMATION_TIMER_ID, 0);
        if (animationState.sides >= 8) break;
    }
    const int last = animationState.segmentCount;
    for (int t = 2; t <= last; ++t) SendMessageA(window, WM_TIMER, ANIMATION_TIMER_ID, 0);
    ASSERT_EQ(animationState.fragmentCount, 2 * last);
    auto key = [](const Fragment& f) { return std::make_tuple(f.distance, f.x1, f.y1, f.x2, f.y2, f.color); };
    std::vector<std::tuple<int, int, int, int, int, int>> before, after;
    for (int i = 0; i < animationState.fragmentCount; ++i) before.push_back(key(animationState.fragments[i]));
    ASSERT_FALSE(std::is_sorted(before.begin(), before.end())) << "seed " << seed;

    ClearTrace();
    SendMessageA(window, WM_TIMER, ANIMATION_TIMER_ID, 0);
    ASSERT_EQ(animationState.tick, last + 1);
    std::vector<std::string> want{"0 KillTimer 200"};
    for (int i = 0; i < last; ++i) {
        const Segment& seg = animationState.segments[i];
        want.push_back("0 LineTo " + std::to_string(seg.x1) + " " + std::to_string(seg.y1) + " " +
                       std::to_string(seg.x2) + " " + std::to_string(seg.y2) + " ff0000");
    }
    want.push_back("0 SetTimer 200 150");
    EXPECT_EQ(TraceLines(), want);

    for (int i = 0; i < animationState.fragmentCount; ++i) after.push_back(key(animationState.fragments[i]));
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end(),
                               [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); }));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);  // the same fragments, only reordered
}

}  // namespace
