// Whole cycles through the real message loop: when each phase of a figure
// runs, that every explosion ends within a bound the geometry gives, and
// that a long run of ticks allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/trace.h"
#include "engine/engine_support.h"
#include "engine/fake_framework.h"
#include "saver/animation_state.h"
#include "saver/figure.h"
#include "saver/segment_drawing.h"
#include "support/headless_test.h"

// Every allocation of this test program passes through here; only those made
// while `allocationsArmed` is set are counted.
namespace {
bool allocationsArmed = false;
long armedAllocations = 0;

void* Allocate(std::size_t size) noexcept {
    if (allocationsArmed) ++armedAllocations;
    return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    if (allocationsArmed) ++armedAllocations;
    void* p = nullptr;
    const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    return posix_memalign(&p, align, size ? size : 1) == 0 ? p : nullptr;
}

// Out of line, so that the compiler does not pair a free() it sees inlined
// with an operator new at some call site and warn about the mismatch.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }

void* AllocateOrThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(Allocate(size)); }
void* operator new[](std::size_t size) { return AllocateOrThrow(Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateOrThrow(AllocateAligned(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateOrThrow(AllocateAligned(size, a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, a);
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }

namespace {

std::string Coordinates(const TraceLine& line) {
    std::string text;
    for (long long arg : line.args) text += (text.empty() ? "" : " ") + std::to_string(arg);
    return text;
}

std::vector<std::string> Kinds(const TickLines& tick) {
    std::vector<std::string> kinds;
    for (const TraceLine& line : tick.lines) kinds.push_back(line.kind);
    return kinds;
}

// Tick 1 of a figure: the timer is stopped and set again before the clear.
bool StartsFigure(const TickLines& tick) { return tick.lines.size() >= 3 && tick.lines[2].kind == "FillRect"; }

class PhaseTimingTest : public HeadlessTest {
protected:
    std::vector<TickLines> Run(int width, int height, uint32_t seed, uint64_t endMs) {
        UseDisplay(width, height, seed);
        EXPECT_NE(CreateSaverWindow(width, height), nullptr);
        RunUntil(endMs);
        return GroupByTime(TraceLines());
    }
};

TEST_F(PhaseTimingTest, TwoCornerFigureFlashesAtTwoToFourAndExplodesFromFive) {
    // The first figure has two corners and the second fewer than 17, so the
    // colour rotation shows across the two.
    const uint32_t seed = FindSeed(2, [](const std::vector<int>& s) { return s[0] == 2 && s[1] < 17; });
    const std::vector<TickLines> ticks = Run(1024, 768, seed, 6000);
    ASSERT_GE(ticks.size(), 7u);
    EXPECT_EQ(ticks[0].ms, 0u);

    // t = 1, 100 ms after creation: the figure, the segment period, the clear
    // and its only segment in colour 14.
    ASSERT_EQ(ticks[1].ms, 100u);
    ASSERT_EQ(Kinds(ticks[1]), (std::vector<std::string>{"KillTimer", "SetTimer", "FillRect", "LineTo"}));
    EXPECT_EQ(LineText(ticks[1].lines[1]), "SetTimer 200 200");
    EXPECT_EQ(LineText(ticks[1].lines[2]), "FillRect 0 0 1024 768 000000");
    const TraceLine& drawn = ticks[1].lines[3];
    EXPECT_EQ(drawn.color, "ffff00");
    const std::string segment = Coordinates(drawn);

    // t = 2, 3, 4: red after the segment period, then yellow and white at
    // the phase period; only the red flash touches the timer.
    struct Flash {
        uint64_t ms;
        std::vector<std::string> lines;
    };
    const Flash flashes[] = {
        {300, {"KillTimer 200", "LineTo " + segment + " ff0000", "SetTimer 200 150"}},
        {450, {"LineTo " + segment + " ffff00"}},
        {600, {"LineTo " + segment + " ffffff"}},
    };
    for (int i = 0; i < 3; ++i) {
        const TickLines& tick = ticks[2 + i];
        EXPECT_EQ(tick.ms, flashes[i].ms);
        std::vector<std::string> lines;
        for (const TraceLine& line : tick.lines) lines.push_back(LineText(line));
        EXPECT_EQ(lines, flashes[i].lines) << "t = " << 2 + i;
    }

    // t = 5: the first explosion step. Each half is erased where the drawing
    // put it, then redrawn where it flew; the figure is blackened last.
    const TickLines& first = ticks[5];
    EXPECT_EQ(first.ms, 750u);
    ASSERT_GE(first.lines.size(), 5u);
    EXPECT_EQ(LineText(first.lines.front()), "KillTimer 200");
    EXPECT_EQ(LineText(first.lines[first.lines.size() - 2]), "LineTo " + segment + " 000000");
    EXPECT_EQ(LineText(first.lines.back()), "SetTimer 200 150");
    Fragment a{}, b{};
    SplitSegment(Segment{int32_t(drawn.args[0]), int32_t(drawn.args[1]), int32_t(drawn.args[2]),
                         int32_t(drawn.args[3]), 0, 0},
                 14, 0, 0, &a, &b);
    auto text = [](const Fragment& f) {
        return std::to_string(f.x1) + " " + std::to_string(f.y1) + " " + std::to_string(f.x2) + " " +
               std::to_string(f.y2);
    };
    std::multiset<std::string> erased;
    for (size_t i = 1; i + 2 < first.lines.size(); ++i) {
        const TraceLine& line = first.lines[i];
        ASSERT_EQ(line.kind, "LineTo");
        if (line.color == "000000") {
            erased.insert(Coordinates(line));
        } else {
            EXPECT_EQ(line.color, "ffff00");
            EXPECT_EQ(first.lines[i - 1].color, "000000") << "a redraw follows its own erase";
        }
    }
    EXPECT_EQ(erased, (std::multiset<std::string>{text(a), text(b)}));

    // Further steps every 150 ms until one leaves nothing on screen; 150 ms
    // later the next figure starts, in the colour after 14.
    size_t next = 6;
    while (next < ticks.size() && !StartsFigure(ticks[next])) {
        const TickLines& step = ticks[next];
        EXPECT_EQ(step.ms, ticks[next - 1].ms + 150);
        EXPECT_EQ(LineText(step.lines.front()), "KillTimer 200");
        EXPECT_EQ(LineText(step.lines.back()), "SetTimer 200 150");
        ++next;
    }
    ASSERT_LT(next, ticks.size()) << "no second figure";
    for (const TraceLine& line : ticks[next - 1].lines) EXPECT_NE(line.color, "ffff00") << "the last step drew";
    const TickLines& second = ticks[next];
    EXPECT_EQ(second.ms, ticks[next - 1].ms + 150);
    ASSERT_EQ(Kinds(second), (std::vector<std::string>{"KillTimer", "SetTimer", "FillRect", "LineTo"}));
    EXPECT_EQ(second.lines[3].color, "000080");
}

TEST_F(PhaseTimingTest, TwentyCornerFigureFlashesAt191To193AndExplodesFrom194) {
    const uint32_t seed = FindSeed(1, [](const std::vector<int>& s) { return s[0] == 20; });
    WriteSettingsFile("Speed=30\n");
    // t = 1 at 100 ms, t = 2..190 every 5 ms, t = 191 at 1050, then 150 apart;
    // the run ends just after t = 194, closing the window.
    const std::vector<TickLines> ticks = Run(1024, 768, seed, 1501);
    ASSERT_EQ(ticks.size(), 1u + 194u + 1u);
    EXPECT_EQ(ticks.back().ms, 1501u);

    std::vector<std::string> figure;
    std::set<std::string> colours;
    for (int t = 1; t <= 190; ++t) {
        const TickLines& tick = ticks[t];
        ASSERT_EQ(tick.ms, 100u + 5u * (t - 1)) << "t = " << t;
        const TraceLine& line = tick.lines.back();
        ASSERT_EQ(line.kind, "LineTo") << "t = " << t;
        ASSERT_EQ(tick.lines.size(), t == 1 ? 4u : 1u) << "t = " << t;
        figure.push_back(Coordinates(line));
        colours.insert(line.color);
    }
    EXPECT_EQ(colours.size(), 1u) << "one colour for 17 corners or more";
    EXPECT_EQ(std::set<std::string>(figure.begin(), figure.end()).size(), 190u);

    // The flashes and the figure erase redraw the same 190 lines in order.
    auto figureIn = [&](const char* colour) {
        std::vector<std::string> lines;
        for (const std::string& coordinates : figure) lines.push_back("LineTo " + coordinates + " " + colour);
        return lines;
    };
    struct Expect {
        int t;
        uint64_t ms;
        const char* colour;
    };
    for (Expect e : {Expect{191, 1050, "ff0000"}, Expect{192, 1200, "ffff00"}, Expect{193, 1350, "ffffff"}}) {
        const TickLines& tick = ticks[e.t];
        EXPECT_EQ(tick.ms, e.ms) << "t = " << e.t;
        std::vector<std::string> lines;
        for (const TraceLine& line : tick.lines) {
            if (line.kind == "LineTo") lines.push_back(LineText(line));
        }
        EXPECT_EQ(lines, figureIn(e.colour)) << "t = " << e.t;
    }
    EXPECT_EQ(Kinds(ticks[191]).front(), "KillTimer");
    EXPECT_EQ(LineText(ticks[191].lines.back()), "SetTimer 200 150");
    EXPECT_EQ(ticks[192].lines.size(), 190u);
    EXPECT_EQ(ticks[193].lines.size(), 190u);

    const TickLines& explosion = ticks[194];
    EXPECT_EQ(explosion.ms, 1500u);
    ASSERT_GT(explosion.lines.size(), 192u);
    std::vector<std::string> tail;
    for (size_t i = explosion.lines.size() - 191; i + 1 < explosion.lines.size(); ++i)
        tail.push_back(LineText(explosion.lines[i]));
    EXPECT_EQ(tail, figureIn("000000")) << "the figure erase closes the first step";
    EXPECT_EQ(LineText(explosion.lines.back()), "SetTimer 200 150");
}

// A minute of figures at speed 30, read back from the trace figure by
// figure: the length of every phase, the period of every tick, the flashes
// and the colour rotation carried from one figure to the next.
TEST_F(PhaseTimingTest, FiguresFollowOneAnotherWithTheirPhasesAndColours) {
    WriteSettingsFile("Speed=30\n");
    const std::vector<TickLines> ticks = Run(320, 200, 1234567, 60000);
    const std::vector<std::string> rotation(kPaletteHex + 1, kPaletteHex + 15);
    int currentColor = 13;
    int figures = 0, presortedLooking = 0;
    size_t i = 1;
    while (true) {
        // A figure is complete when a later one starts after it.
        size_t nextFigure = i + 1;
        while (nextFigure < ticks.size() && !StartsFigure(ticks[nextFigure])) ++nextFigure;
        if (nextFigure >= ticks.size()) break;
        SCOPED_TRACE(::testing::Message() << "figure from " << ticks[i].ms << " ms");
        ASSERT_EQ(Kinds(ticks[i]), (std::vector<std::string>{"KillTimer", "SetTimer", "FillRect", "LineTo"}));
        ASSERT_EQ(LineText(ticks[i].lines[1]), "SetTimer 200 5");

        // Drawing: one line per tick, 5 ms apart, up to the red flash.
        std::vector<std::string> figure, colours;
        size_t t = i;
        for (; t < nextFigure && (t == i || ticks[t].lines.front().kind != "KillTimer"); ++t) {
            if (t > i) {
                ASSERT_EQ(ticks[t].lines.size(), 1u);
                ASSERT_EQ(ticks[t].ms, ticks[t - 1].ms + 5);
            }
            figure.push_back(Coordinates(ticks[t].lines.back()));
            colours.push_back(ticks[t].lines.back().color);
        }
        const int segments = int(figure.size());
        int sides = 2;
        while (sides * (sides - 1) / 2 < segments) ++sides;
        ASSERT_EQ(sides * (sides - 1) / 2, segments);
        ASSERT_EQ(ticks[t].ms, ticks[t - 1].ms + 5) << "the red flash comes one segment period later";

        if (sides >= 17) {
            ASSERT_EQ(std::set<std::string>(colours.begin(), colours.end()).size(), 1u);
        } else {
            // The colours of the cycle after the last one drawn, in
            // construction order, which a presorted figure shuffles.
            std::vector<std::string> expected;
            for (int k = 0; k < segments; ++k) expected.push_back(rotation[(currentColor + k) % 14]);
            if (colours != expected) ++presortedLooking;
            std::multiset<std::string> want(expected.begin(), expected.end());
            ASSERT_EQ(std::multiset<std::string>(colours.begin(), colours.end()), want);
            currentColor = 1 + int(std::find(rotation.begin(), rotation.end(), colours.back()) - rotation.begin());
        }

        // Three flashes 150 ms apart over exactly the drawn lines.
        const char* flashColours[] = {"ff0000", "ffff00", "ffffff"};
        for (int f = 0; f < 3; ++f, ++t) {
            if (f > 0) {
                ASSERT_EQ(ticks[t].ms, ticks[t - 1].ms + 150);
            }
            std::vector<std::string> lines;
            for (const TraceLine& line : ticks[t].lines) {
                if (line.kind == "LineTo") {
                    ASSERT_EQ(line.color, flashColours[f]);
                    lines.push_back(Coordinates(line));
                }
            }
            ASSERT_EQ(lines, figure);
        }

        // Explosion steps 150 ms apart; the next figure 150 ms after the last.
        ASSERT_LT(t, nextFigure);
        for (; t <= nextFigure; ++t) {
            ASSERT_EQ(ticks[t].ms, ticks[t - 1].ms + 150);
            if (t < nextFigure) {
                ASSERT_EQ(LineText(ticks[t].lines.back()), "SetTimer 200 150");
            }
        }
        ++figures;
        i = nextFigure;
    }
    EXPECT_GE(figures, 15);
    EXPECT_GT(presortedLooking, 0) << "no shuffled figure in the run";
}

// Steps an explosion can take in a width x height client area at most.
//
// Let rmax be the largest radius. Corners lie within rmax of the centre, so
// a fragment's midpoint lies within D = rmax + 1 of it (the split moves an
// end by at most a pixel): its distance d is at most D, and its half-length
// is at most rmax / 2 + 1. The centre lies in [-rmax, width + rmax] x
// [0, height], so every point of the screen, bounds included, is within
// R = sqrt((width + rmax)^2 + height^2) of it.
//
// Step k multiplies the midpoint's offset o from the centre by 1 + 30k/d.
// As o never falls below d, that adds at least 30k; as d <= D, it also
// multiplies o by at least 1 + 30k/D. Storing whole pixels then shifts the
// midpoint by less than sqrt(2), and each end by less than sqrt(2) more
// relative to the midpoint. Starting from o >= 1 (a fragment with distance 0
// leaves on its first step):
//     o_k >= max(o_{k-1} + 30k, o_{k-1} * (1 + 30k / D)) - sqrt(2),
// and the fragment is off screen for good once
//     o_k - (rmax / 2 + 1 + k * sqrt(2)) > R.
// A fragment whose coordinates would leave 32 bits is off screen earlier.
int ExplosionStepBound(int width, int height) {
    const double rmax = FigureRadius(height, 32767);
    const double D = rmax + 1;
    const double R = std::sqrt((width + rmax) * (width + rmax) + double(height) * height);
    const double jitter = std::sqrt(2.0);
    double o = 1;
    for (int k = 1;; ++k) {
        o = std::max(o + 30.0 * k, o * (1 + 30.0 * k / D)) - jitter;
        if (o - (rmax / 2 + 1 + k * jitter) > R) return k;
    }
}

struct ExplosionWatch {
    int previousTick = 0;
    std::vector<int> steps;  // explosion steps of every finished figure
};

// Between two ticks: a tick counter that has just gone back to 0 marks the
// end of an explosion.
void WatchExplosions(void* context, uint64_t, uint64_t) {
    auto& watch = *static_cast<ExplosionWatch*>(context);
    if (animationState.tick == 0 && watch.previousTick != 0) watch.steps.push_back(animationState.explosionStep);
    watch.previousTick = animationState.tick;
}

struct Size {
    int width, height;
};

std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << "x" << s.height; }

class TerminationTest : public HeadlessTest, public ::testing::WithParamInterface<Size> {};

TEST_P(TerminationTest, EveryExplosionEndsWithinTheGeometricBound) {
    const Size size = GetParam();
    const int bound = ExplosionStepBound(size.width, size.height);
    WriteSettingsFile("Speed=30\n");
    ExplosionWatch watch;
    int longest = 0;
    for (uint32_t seed = 0; seed < 60; ++seed) {
        UseDisplay(size.width, size.height, int64_t(seed) * 1000003);
        ASSERT_NE(CreateSaverWindow(size.width, size.height), nullptr);
        kestrane::platform::StartTrace(nullptr);
        watch.previousTick = 0;
        Display().SetClockHook(WatchExplosions, &watch);
        RunUntil(8000);
        // The figure in hand when the run ended is held to the bound as well.
        EXPECT_LE(animationState.explosionStep, bound) << "seed " << seed << " unfinished";
    }
    for (int steps : watch.steps) {
        EXPECT_GE(steps, 1);
        longest = std::max(longest, steps);
    }
    EXPECT_LE(longest, bound);
    EXPECT_GE(watch.steps.size(), 100u);
    RecordProperty("figures", int(watch.steps.size()));
    RecordProperty("longestExplosion", longest);
    RecordProperty("bound", bound);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminationTest,
                         ::testing::Values(Size{1024, 768}, Size{1920, 1080}, Size{2000, 300}, Size{600, 800},
                                           Size{12, 12}, Size{5, 5}, Size{1, 1}, Size{0, 0}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

class NoAllocationTest : public HeadlessTest {};

TEST_F(NoAllocationTest, AnHourOfTicksAllocatesNothing) {
    UseDisplay(1920, 1080, 1700000000);
    WriteSettingsFile("Speed=30\n");
    ASSERT_NE(CreateSaverWindow(1920, 1080), nullptr);
    // The trace's formatting may allocate; the stand-in framework's record of
    // calls is emptied between ticks so that it keeps its first buffer.
    kestrane::platform::StartTrace(nullptr);
    frameworkCalls.reserve(64);
    struct Counter {
        long ticks = 0;
        int figures = 0;
        int previousTick = 0;
    } counter;
    Display().SetClockHook(
        [](void* context, uint64_t, uint64_t) {
            auto& c = *static_cast<Counter*>(context);
            frameworkCalls.clear();
            ++c.ticks;
            if (animationState.tick == 0 && c.previousTick != 0) ++c.figures;
            c.previousTick = animationState.tick;
        },
        &counter);
    // Closing the window at the end is not part of the measured run.
    Display().SetCloseHook([](void*) { allocationsArmed = false; }, nullptr);
    armedAllocations = 0;
    allocationsArmed = true;
    RunUntil(3600 * 1000);
    allocationsArmed = false;
    EXPECT_EQ(armedAllocations, 0);
    EXPECT_GT(counter.figures, 500);
    EXPECT_GT(counter.ticks, 50000);
}

// The counter itself: an allocation while armed is seen.
TEST(AllocationCounter, CountsWhileArmed) {
    armedAllocations = 0;
    allocationsArmed = true;
    std::vector<int>* v = new std::vector<int>(10);
    allocationsArmed = false;
    delete v;
    EXPECT_EQ(armedAllocations, 2);
}

}  // namespace
