// Building the next figure: a random regular polygon and all its segments.
#ifndef KESTRANE_SAVER_FIGURE_H
#define KESTRANE_SAVER_FIGURE_H

#include <windows.h>

#include "saver/animation_state.h"

void GenerateFigure(HWND window);
int32_t CompareSegmentKeys(const Segment& a, const Segment& b);

// The pieces of a figure, each from its random value.
// Radius of the circle through the corners, from the first random value.
int FigureRadius(int screenHeight, int r1);
// Centre coordinate along an extent (width or height) for a radius.
int FigureCenter(int extent, int radius, int r);
// Corners of a `sides`-gon around (centerX, centerY) into vertexRing,
// rotated so that corner `startCorner` comes first.
void BuildCornerRing(AnimationState& s, int radius, double angleStep, double startAngle, int startCorner);

#endif
