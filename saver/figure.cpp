// A new figure: a regular polygon of 2 to 20 corners at a random size and
// place, and the list of every pair of its corners. Every random value is
// drawn in a fixed order, so a seed always gives the same figures.
#include "saver/figure.h"

#include <cmath>

#include "saver/arithmetic.h"
#include "saver/random.h"
#include "saver/sort_records.h"

namespace {

constexpr double HEIGHT_FACTOR = 0.49;
// The double nearest to 1 / (3 * 32767).
constexpr double RADIUS_SPREAD = 1.0172836491999064e-05;
// The single-precision value nearest to 1 / 32767, widened: slightly less
// than 1 / 32767, so the largest random value never reaches the full span.
constexpr double CENTER_SPREAD = double(3.0518509e-05f);
static_assert(CENTER_SPREAD == 1.0 / 32768.0 + 1.0 / 1073741824.0, "centre spread is 2^-15 + 2^-30");
// The double nearest to 1 / 32767.
constexpr double ANGLE_SPREAD = 3.051850947599719e-05;

}  // namespace

int FigureRadius(int screenHeight, int r1) {
    const int heightLimit = Trunc(screenHeight * HEIGHT_FACTOR);
    // r1 * heightLimit is exact in double; only the factor rounds.
    return (2 * heightLimit) / 3 + Trunc(double(r1) * heightLimit * RADIUS_SPREAD);
}

int FigureCenter(int extent, int radius, int r) {
    // Integer halving truncates toward zero, also for a negative span.
    const int span = extent - 2 * radius;
    return extent / 2 - span / 2 + Trunc(double(r) * span * CENTER_SPREAD);
}

void BuildCornerRing(AnimationState& s, int radius, double angleStep, double startAngle, int startCorner) {
    const double fullTurn = s.pi + s.pi;
    for (int i = 0; i < s.sides; ++i) {
        double angle = i * angleStep + startAngle;
        while (angle > fullTurn) angle = angle - fullTurn;
        Vertex v;
        v.x = Trunc(radius * std::cos(angle)) + s.centerX;
        v.y = s.centerY - Trunc(radius * std::sin(angle));
        s.vertexRing[i] = v;
        s.vertexRing[i + s.sides] = v;
    }
    // The second copy of the ring lets the rotation copy upward in place.
    for (int j = 0; j < s.sides; ++j) s.vertexRing[j] = s.vertexRing[startCorner + j];
}

namespace {

void AddSegment(AnimationState& s, const Vertex& from, const Vertex& to) {
    Segment& seg = s.segments[s.segmentCount];
    seg.x1 = from.x;
    seg.y1 = from.y;
    seg.x2 = to.x;
    seg.y2 = to.y;
    seg.sortKey = NextRandom();
    if (s.sides >= SINGLE_COLOR_SIDES) {
        seg.color = s.singleColor;
    } else {
        if (++s.currentColor == 15) s.currentColor = 1;
        seg.color = uint8_t(s.currentColor);
    }
    ++s.segmentCount;
}

}  // namespace

int32_t CompareSegmentKeys(const Segment& a, const Segment& b) { return a.sortKey - b.sortKey; }

void GenerateFigure(HWND window) {
    AnimationState& s = animationState;
    if (s.timerActive) {
        KillTimer(window, ANIMATION_TIMER_ID);
        s.timerActive = 0;
    }
    const int radius = FigureRadius(s.screenHeight, NextRandom());
    s.centerX = FigureCenter(s.screenWidth, radius, NextRandom());
    s.centerY = FigureCenter(s.screenHeight, radius, NextRandom());
    s.sides = NextRandom() % 19 + 2;
    if (s.sides >= SINGLE_COLOR_SIDES) s.singleColor = uint8_t(NextRandom() % 14 + 1);
    const double angleStep = (s.pi + s.pi) / s.sides;
    const double startAngle = (NextRandom() * angleStep) * ANGLE_SPREAD;
    const int startCorner = NextRandom() % s.sides;
    s.fragmentCount = 0;
    s.explosionStep = 0;

    BuildCornerRing(s, radius, angleStep, startAngle, startCorner);

    s.segmentCount = 0;
    s.presorted = NextRandom() % 10 >= 8 ? 1 : 0;
    if (NextRandom() % 2 == 1) {
        for (int i = 0; i <= s.sides - 2; ++i) {
            for (int k = i + 1; k <= s.sides - 1; ++k) AddSegment(s, s.vertexRing[i], s.vertexRing[k]);
        }
    } else {
        for (int m = s.sides - 1; m >= 1; --m) {
            for (int k = m - 1; k >= 0; --k) AddSegment(s, s.vertexRing[m], s.vertexRing[k]);
        }
    }
    if (s.presorted) SortRecords(s.segments, s.segmentCount, CompareSegmentKeys);
    s.timerActive = uint32_t(SetTimer(window, ANIMATION_TIMER_ID, UINT(s.drawInterval), nullptr));
}
