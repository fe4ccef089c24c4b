// The drawing calls on device contexts: FillRect, MoveToEx, LineTo.
#ifndef KESTRANE_PLATFORM_GDI_DRAWING_H
#define KESTRANE_PLATFORM_GDI_DRAWING_H

namespace kestrane::gdi {

// Hands the window side what it needs of this layer: the drawing state
// every new DC starts with, and filling with a class background brush for
// DefWindowProcA's WM_ERASEBKGND. Called at start-up.
void StartDrawingLayer();

}  // namespace kestrane::gdi

#endif
