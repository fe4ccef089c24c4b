/*
 * Computes a window's non-client frame from its style, and places the caption and close box from
 * the insets stored on the window. Painting is forwarded to the painter registered by the dialog
 * layer, and only when the frame is marked dirty.
 */
#include "core/frame.h"

#include "core/diagnostics.h"
#include "core/window.h"

namespace kestrane::platform {
namespace {

// The classic dialog frame and the plain border, in pixels.
constexpr int kDialogFrame = 3;
constexpr int kBorder = 1;
constexpr int kCaptionHeight = 18;
// The close box: a button at the caption's right end, inset from its edges.
constexpr int kCloseBoxInset = 2;
constexpr int kCloseBoxWidth = 16;
constexpr int kCloseBoxHeight = 14;

FramePainter g_painter = nullptr;

// Both bits of WS_CAPTION must be set; WS_BORDER or WS_DLGFRAME alone is not a caption.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

}  // namespace

void NonClientInsets(DWORD style, bool child, int* left, int* top, int* right, int* bottom) {
    *left = *top = *right = *bottom = 0;
    const bool caption = HasCaption(style);
    // DS_MODALFRAME gives the dialog frame only to a top-level window, and a plain border likewise
    // applies only to a non-child.
    if (caption || (style & WS_DLGFRAME) || (!child && (style & DS_MODALFRAME))) {
        *left = *top = *right = *bottom = kDialogFrame;
    } else if ((style & WS_BORDER) && !child) {
        *left = *top = *right = *bottom = kBorder;
    }
    // For example, a captioned window gets insets of left 3, top 21, right 3, bottom 3.
    if (caption) *top += kCaptionHeight;
}

// True only when the stored left inset equals the dialog frame's 3 pixels, which NonClientInsets
// gives to no other frame.
bool HasDialogFrame(const WindowRecord& window) { return window.ncLeft == kDialogFrame; }

bool CaptionRect(const WindowRecord& window, RECT* caption) {
    if (!HasCaption(window.style)) return false;
    *caption = RECT{window.ncLeft, window.ncTop - kCaptionHeight, window.width - window.ncRight, window.ncTop};
    return true;
}

bool CloseBoxRect(const WindowRecord& window, RECT* box) {
    RECT caption;
    if (!(window.style & WS_SYSMENU) || !CaptionRect(window, &caption)) return false;
    const int right = caption.right - kCloseBoxInset;
    const int top = caption.top + kCloseBoxInset;
    *box = RECT{right - kCloseBoxWidth, top, right, top + kCloseBoxHeight};
    return true;
}

void SetFramePainter(FramePainter painter) { g_painter = painter; }

void PaintFrameIfChanged(WindowRecord& window) {
    if (!window.ncDirty) return;
    window.ncDirty = false;
    // A frameless window is marked clean without needing a painter.
    if (!window.ncLeft && !window.ncTop) return;
    if (!g_painter) BrokenInvariant("BeginPaint", "a window frame, and no dialog layer's look to paint it");
    g_painter(window);
}

}  // namespace kestrane::platform
