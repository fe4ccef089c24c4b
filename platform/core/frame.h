// The non-client frame: the border and caption around a window's client
// area. Its measures live here and nowhere else: window creation sizes the
// client area by them, input finds the close box by them, and the look that
// paints them (the dialog layer's classic look, handed over at start-up)
// places its caption and close box by them.
#ifndef KESTRANE_PLATFORM_CORE_FRAME_H
#define KESTRANE_PLATFORM_CORE_FRAME_H

#include <windows.h>

namespace kestrane::platform {

struct WindowRecord;

// The frame a window of this style gets around its client area.
void NonClientInsets(DWORD style, bool child, int* left, int* top, int* right, int* bottom);

// Whether the window has the classic dialog frame (rather than a plain
// border or none).
bool HasDialogFrame(const WindowRecord& window);

// The caption bar of a window with WS_CAPTION, in coordinates from the
// window's top-left corner; its last row is the line between caption and
// client area.
bool CaptionRect(const WindowRecord& window, RECT* caption);

// The close box of a window with a caption and WS_SYSMENU, in the same
// coordinates (which are its surface's for a top-level window).
bool CloseBoxRect(const WindowRecord& window, RECT* box);

// Paints a window's frame, border and caption; set by the layer that owns
// the look.
using FramePainter = void (*)(WindowRecord& window);
void SetFramePainter(FramePainter painter);

// Paints the frame again if it changed since it was last painted. A window
// with a frame while no painter was set is outside the subset: the frame
// would stay unpainted.
void PaintFrameIfChanged(WindowRecord& window);

}  // namespace kestrane::platform

#endif
