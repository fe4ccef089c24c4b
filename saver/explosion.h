// The end of a figure: three flashes, then the fragments fly apart.
#ifndef KESTRANE_SAVER_EXPLOSION_H
#define KESTRANE_SAVER_EXPLOSION_H

#include <windows.h>

#include "saver/animation_state.h"

void FlashFigure(HWND window, int penIndex);
void ExplodeStep(HWND window, int tick);
int32_t CompareFragmentDistances(const Fragment& a, const Fragment& b);
bool FragmentOnScreen(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// One explosion move: the fragment's midpoint goes `travel / distance` of
// its offset further from the centre, keeping length and direction. A
// fragment that sat on the centre (distance 0) or whose new coordinates do
// not fit 32 bits is parked far off screen for good; false then.
bool MoveFragment(Fragment& fragment, int32_t travel, int32_t centerX, int32_t centerY);

#endif
