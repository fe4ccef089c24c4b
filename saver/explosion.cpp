// The end of a figure's cycle: the flashes, and the explosion that sends
// every fragment away from the centre, faster on every step.
#include "saver/explosion.h"

#include <climits>

#include "saver/arithmetic.h"
#include "saver/palette.h"

namespace {

void DrawSegments(HDC dc, const AnimationState& s) {
    for (int i = 0; i < s.segmentCount; ++i) {
        const Segment& seg = s.segments[i];
        MoveToEx(dc, seg.x1, seg.y1, nullptr);
        LineTo(dc, seg.x2, seg.y2);
    }
}

void DrawFragment(HDC dc, HPEN pen, const Fragment& f) {
    SelectObject(dc, pen);
    MoveToEx(dc, f.x1, f.y1, nullptr);
    LineTo(dc, f.x2, f.y2);
}

// A fragment that has left the 32-bit plane, or that sat on the centre and
// so has no direction to fly in, is parked on this point: off screen for
// good, and every later move keeps it out of range.
void Park(Fragment& f) { f.x1 = f.y1 = f.x2 = f.y2 = INT32_MIN; }

}  // namespace

bool MoveFragment(Fragment& f, int32_t travel, int32_t centerX, int32_t centerY) {
    if (f.distance == 0) {
        Park(f);
        return false;
    }
    const double scale = double(travel) / double(f.distance);
    const double midX = (int64_t(f.x1) + f.x2) * 0.5;
    const double midY = (int64_t(f.y1) + f.y2) * 0.5;
    const double halfX = (int64_t(f.x1) - f.x2) * 0.5;
    const double halfY = (int64_t(f.y1) - f.y2) * 0.5;
    const double newMidX = midX + (midX - centerX) * scale;
    const double newMidY = midY + (midY - centerY) * scale;
    int32_t x1, y1, x2, y2;
    if (!TruncChecked(newMidX + halfX, &x1) || !TruncChecked(newMidY + halfY, &y1) ||
        !TruncChecked(newMidX - halfX, &x2) || !TruncChecked(newMidY - halfY, &y2)) {
        Park(f);
        return false;
    }
    f.x1 = x1;
    f.y1 = y1;
    f.x2 = x2;
    f.y2 = y2;
    return true;
}

int32_t CompareFragmentDistances(const Fragment& a, const Fragment& b) { return a.distance - b.distance; }

bool FragmentOnScreen(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const AnimationState& s = animationState;
    return (0 <= x1 && x1 <= s.screenWidth && 0 <= y1 && y1 <= s.screenHeight) ||
           (0 <= x2 && x2 <= s.screenWidth && 0 <= y2 && y2 <= s.screenHeight);
}

void FlashFigure(HWND window, int penIndex) {
    const AnimationState& s = animationState;
    HDC dc = GetDC(window);
    SelectObject(dc, s.pens[penIndex]);
    DrawSegments(dc, s);
    ReleaseDC(window, dc);
}

void ExplodeStep(HWND window, int tick) {
    AnimationState& s = animationState;
    if (s.timerActive) KillTimer(window, ANIMATION_TIMER_ID);
    s.timerActive = 0;
    HDC dc = GetDC(window);
    ++s.explosionStep;
    s.travel = s.explosionStep * s.stepDistance;
    int goneCount = 0;
    for (int i = 0; i < s.fragmentCount; ++i) {
        Fragment& f = s.fragments[i];
        if (FragmentOnScreen(f.x1, f.y1, f.x2, f.y2)) DrawFragment(dc, s.pens[PEN_BLACK], f);
        if (MoveFragment(f, s.travel, s.centerX, s.centerY) && FragmentOnScreen(f.x1, f.y1, f.x2, f.y2)) {
            DrawFragment(dc, s.pens[f.color], f);
        } else {
            ++goneCount;
        }
    }
    if (tick == s.segmentCount + 4) {
        SelectObject(dc, s.pens[PEN_BLACK]);
        DrawSegments(dc, s);
    }
    ReleaseDC(window, dc);
    if (goneCount == s.fragmentCount) s.tick = 0;
    s.timerActive = uint32_t(SetTimer(window, ANIMATION_TIMER_ID, PHASE_INTERVAL, nullptr));
}
