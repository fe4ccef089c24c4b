// One segment per tick, and its two halves kept for the explosion.
#include "saver/segment_drawing.h"

#include <cmath>

#include "saver/animation_state.h"
#include "saver/arithmetic.h"

namespace {

// Half a span, rounded up for positive spans and toward zero for negative
// ones: (d + 1) / 2 in truncating division.
int32_t Half(int32_t d) { return Trunc(d * 0.5 + 0.5); }

// The midpoint comes from 32-bit sums; distance is its distance from the centre truncated to whole
// pixels, so a midpoint at (13, 4) with centre (10, 0) gives 5.
void CompleteFragment(Fragment& f, uint8_t color, int32_t centerX, int32_t centerY) {
    f.color = color;
    double mx = int32_t(f.x1 + f.x2) * 0.5;
    double my = int32_t(f.y1 + f.y2) * 0.5;
    double dx = mx - centerX;
    double dy = my - centerY;
    f.distance = Trunc(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

// For x from 0 to 5, hx is 3, so the first half runs 0 to 2 and the second 3 to 5; for 0 to 4, hx
// is 2 and both halves share x = 2.
void SplitSegment(const Segment& seg, uint8_t color, int32_t centerX, int32_t centerY, Fragment* first,
                  Fragment* second) {
    const int32_t hx = Half(seg.x2 - seg.x1);
    const int32_t hy = Half(seg.y2 - seg.y1);
    first->x1 = seg.x1;
    first->y1 = seg.y1;
    first->x2 = seg.x2 - hx;
    first->y2 = seg.y2 - hy;
    second->x1 = seg.x1 + hx;
    second->y1 = seg.y1 + hy;
    second->x2 = seg.x2;
    second->y2 = seg.y2;
    CompleteFragment(*first, color, centerX, centerY);
    CompleteFragment(*second, color, centerX, centerY);
}

void DrawNextSegment(HWND window) {
    AnimationState& s = animationState;
    // OnTimer has already incremented tick, so tick 1 draws segments[0].
    const Segment& seg = s.segments[s.tick - 1];
    HDC dc = GetDC(window);
    // The first segment of a figure clears what the last figure's explosion left.
    if (s.tick == 1) {
        RECT rc;
        GetClientRect(window, &rc);
        FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    HPEN pen;
    if (s.sides >= SINGLE_COLOR_SIDES) {
        pen = s.pens[s.singleColor];
    } else {
        // currentColor ends on the last drawn segment's colour, and the next figure's colour cycle
        // continues from there.
        s.currentColor = seg.color;
        pen = s.pens[s.currentColor];
    }
    SelectObject(dc, pen);
    MoveToEx(dc, seg.x1, seg.y1, nullptr);
    LineTo(dc, seg.x2, seg.y2);
    ReleaseDC(window, dc);

    const uint8_t color = s.sides >= SINGLE_COLOR_SIDES ? s.singleColor : uint8_t(s.currentColor);
    // Two fragments per drawn segment, so fragmentCount reaches twice segmentCount.
    SplitSegment(seg, color, s.centerX, s.centerY, &s.fragments[s.fragmentCount], &s.fragments[s.fragmentCount + 1]);
    s.fragmentCount += 2;
}
