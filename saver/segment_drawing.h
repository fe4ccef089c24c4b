// Drawing a figure one segment per tick, splitting each into two fragments.
#ifndef KESTRANE_SAVER_SEGMENT_DRAWING_H
#define KESTRANE_SAVER_SEGMENT_DRAWING_H

#include <windows.h>

#include "saver/animation_state.h"

void DrawNextSegment(HWND window);

// The two halves of a segment: the first starts at the segment's start, the
// second ends at its end; each gets `color` and its midpoint's whole-pixel
// distance from the centre.
void SplitSegment(const Segment& segment, uint8_t color, int32_t centerX, int32_t centerY, Fragment* first,
                  Fragment* second);

#endif
