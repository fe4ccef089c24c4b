// Building the next figure: a random regular polygon and all its segments.
#ifndef KESTRANE_SAVER_FIGURE_H
#define KESTRANE_SAVER_FIGURE_H

#include <windows.h>

#include "saver/animation_state.h"

void GenerateFigure(HWND window);
int32_t CompareSegmentKeys(const Segment& a, const Segment& b);

#endif
