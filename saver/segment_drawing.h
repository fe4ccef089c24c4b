// Drawing a figure one segment per tick, splitting each into two fragments.
#ifndef KESTRANE_SAVER_SEGMENT_DRAWING_H
#define KESTRANE_SAVER_SEGMENT_DRAWING_H

#include <windows.h>

void DrawNextSegment(HWND window);

#endif
