/*
 * Draws the classic look straight into a window's pixels. Canvas::ForClient or
 * Canvas::ForWholeWindow binds a canvas to the surface of the window that holds those pixels,
 * along with an offset and a clip rectangle. Every drawing call shifts its coordinates by that
 * offset and is cut to the clip, and the destructor reports the clip to the backend as damage once
 * anything has been drawn. Frame, RaisedEdge and SunkenEdge build edges out of one-pixel fills.
 * PaintFrame uses them for borders, the caption, the title and the close box, and StartClassicLook
 * installs it as the window layer's frame painter.
 */
#include "dialog/classic_look.h"

#include <algorithm>

#include "core/backend.h"
#include "core/frame.h"
#include "core/window.h"
#include "dialog/dialog_manager.h"
#include "dialog/control_state.h"

namespace kestrane::dialog {

using platform::WindowRecord;

// Finds the window whose surface holds this one's pixels, along with the offset of this window's
// client origin in it, and clips to the visible client area. It returns false without binding when
// there is no owner.
bool Canvas::ForClient(WindowRecord& window, Canvas* canvas) {
    int ox, oy;
    WindowRecord* owner = platform::SurfaceOwner(window, &ox, &oy);
    if (!owner) return false;
    canvas->owner_ = owner;
    canvas->surface_ = owner->surface->View();
    canvas->clip_ = platform::VisibleClip(window);
    canvas->ox_ = ox;
    canvas->oy_ = oy;
    // A clip with no width or height gives false even though the canvas is already bound. Nothing
    // was drawn, so the destructor reports no damage.
    return canvas->clip_.left < canvas->clip_.right && canvas->clip_.top < canvas->clip_.bottom;
}

bool Canvas::ForWholeWindow(WindowRecord& window, Canvas* canvas) {
    int ox, oy;
    WindowRecord* owner = platform::SurfaceOwner(window, &ox, &oy);
    if (!owner || !window.visible) return false;
    canvas->owner_ = owner;
    canvas->surface_ = owner->surface->View();
    // ox and oy locate the client origin, and subtracting the non-client insets moves 0,0 to the
    // outer corner. For example, ox 10 with ncLeft 3 gives ox_ 7.
    canvas->ox_ = ox - window.ncLeft;
    canvas->oy_ = oy - window.ncTop;
    platform::ClipRect clip{canvas->ox_, canvas->oy_, canvas->ox_ + window.width, canvas->oy_ + window.height};
    // A child without a surface of its own draws into an ancestor's surface, so its frame is cut
    // to the parent's visible clip.
    if (window.parent && !window.surface) {
        platform::ClipRect parent = platform::VisibleClip(*window.parent);
        clip.left = std::max(clip.left, parent.left);
        clip.top = std::max(clip.top, parent.top);
        clip.right = std::min(clip.right, parent.right);
        clip.bottom = std::min(clip.bottom, parent.bottom);
    }
    // The window's rectangle can start at negative coordinates or run past the surface, so it is
    // clamped to the surface bounds last.
    clip.left = std::max(clip.left, 0);
    clip.top = std::max(clip.top, 0);
    clip.right = std::min(clip.right, owner->surface->width);
    clip.bottom = std::min(clip.bottom, owner->surface->height);
    canvas->clip_ = clip;
    return clip.left < clip.right && clip.top < clip.bottom;
}

// Damage covers the whole clip rectangle, not just the filled parts. It is only reported when a
// Fill or Text reached the pixels.
Canvas::~Canvas() {
    if (drew_ && owner_) {
        platform::CurrentBackend().Damage(*owner_, clip_.left, clip_.top, clip_.right, clip_.bottom);
    }
}

void Canvas::Fill(int left, int top, int right, int bottom, uint32_t color) {
    // A canvas that was never bound keeps null pixels, so drawing does nothing and drew_ stays
    // false.
    if (!surface_.pixels) return;
    gdi::RasterFillRect(surface_, clip_, left + ox_, top + oy_, right + ox_, bottom + oy_, color);
    drew_ = true;
}

void Canvas::Frame(const RECT& r, uint32_t topLeft, uint32_t bottomRight) {
    // The top and left strips stop one pixel short, and the bottom and right strips are drawn last
    // at full length, so the top-right and bottom-left corners take the bottomRight colour. With r
    // = {0,0,10,5}, the top strip covers x 0..8 and the right strip covers x 9, y 0..4.
    Fill(r.left, r.top, r.right - 1, r.top + 1, topLeft);
    Fill(r.left, r.top, r.left + 1, r.bottom - 1, topLeft);
    Fill(r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    Fill(r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

void Canvas::RaisedEdge(const RECT& r) {
    // The outer ring is light at top-left and dark at bottom-right, and the inner ring repeats
    // this with face and shadow. The edge is therefore two pixels thick, and the inside from
    // r.left + 2 is left untouched.
    Frame(r, kHighlight, kDarkShadow);
    Frame(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kFace, kShadow);
}

void Canvas::SunkenEdge(const RECT& r) {
    // This is the same two rings with the colours swapped, so the top-left reads as the dark side.
    Frame(r, kShadow, kHighlight);
    Frame(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kDarkShadow, kFace);
}

void Canvas::DottedFrame(const RECT& r, uint32_t color) {
    // Dots fall on every other pixel counted from r.left and r.top, so the top-left corner is
    // always dotted.
    for (int x = r.left; x < r.right; x += 2) {
        Pixel(x, r.top, color);
        Pixel(x, r.bottom - 1, color);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        Pixel(r.left, y, color);
        Pixel(r.right - 1, y, color);
    }
}

void Canvas::Text(const gdi::Font& font, int x, int baseline, std::string_view text, uint32_t color) {
    if (!surface_.pixels) return;
    // x and baseline are shifted by the canvas offset, just like Fill.
    font.Draw(surface_, clip_, x + ox_, baseline + oy_, text, color);
    drew_ = true;
}

void Canvas::DisabledText(const gdi::Font& font, int x, int baseline, std::string_view text) {
    // The highlight copy goes first, one pixel right and down, so the grey text drawn over it
    // leaves a white edge only at the bottom right.
    Text(font, x + 1, baseline + 1, text, kHighlight);
    Text(font, x, baseline, text, kGrayText);
}

void Canvas::Arrow(const RECT& r, bool right, uint32_t color) {
    // A triangle four pixels deep: 7, 5, 3, 1 pixels tall.
    const int depth = 4;
    // cx centres the four columns horizontally: for r from 0 to 10, cx = 5 - 2 = 3, giving columns
    // 3 to 6.
    const int cx = (r.left + r.right) / 2 - depth / 2;
    const int cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < depth; ++i) {
        // half is the column's reach above and below cy. For a right arrow the first column gets 3
        // (7 pixels) and the last gets 0 (1 pixel); a left arrow reverses this.
        const int half = right ? depth - 1 - i : i;
        const int x = cx + i;
        Fill(x, cy - half, x + 1, cy + half + 1, color);
    }
}

std::shared_ptr<gdi::Font> WindowFont(HWND window) {
    // Walks from the window up through its parents and takes the first DialogState that has a
    // font, so controls inherit their dialog's font. An unknown handle, or no such ancestor, falls
    // back to the 8-point face.
    for (WindowRecord* w = platform::FindWindowRecord(window); w; w = w->parent) {
        if (const DialogState* dialog = FindState<DialogState>(*w); dialog && dialog->font) return dialog->font;
    }
    return gdi::Font::Open("MS Sans Serif", 8);
}

namespace {

// The frame: a raised edge, or a black line for a plain border; the
// caption in the active or inactive colour with the title and the close
// box.
void PaintFrame(WindowRecord& window) {
    // If the window is hidden, has no owning surface or is clipped away entirely, nothing is
    // painted.
    Canvas canvas;
    if (!Canvas::ForWholeWindow(window, &canvas)) return;
    const int w = window.width, h = window.height;
    // A dialog frame is three nested one-pixel frames, so its border is three pixels thick; any
    // other window gets a single dark line.
    if (platform::HasDialogFrame(window)) {
        // The dialog frame: a raised edge and a ring of face colour.
        canvas.Frame(RECT{0, 0, w, h}, kFace, kDarkShadow);
        canvas.Frame(RECT{1, 1, w - 1, h - 1}, kHighlight, kShadow);
        canvas.Frame(RECT{2, 2, w - 2, h - 2}, kFace, kFace);
    } else {
        canvas.Frame(RECT{0, 0, w, h}, kDarkShadow, kDarkShadow);
    }
    RECT caption;
    // Windows without a caption stop here, after the border.
    if (!platform::CaptionRect(window, &caption)) return;
    // The colour follows the foreground window. DefDlgProcA marks the frame dirty on WM_ACTIVATE
    // so that it is repainted when this changes.
    const bool active = GetForegroundWindow() == window.handle;
    // The caption's last row is a line of face colour above the client area.
    const RECT bar{caption.left, caption.top, caption.right, caption.bottom - 1};
    canvas.Fill(bar, active ? kActiveCaption : kInactiveCaption);
    canvas.Fill(bar.left, bar.bottom, bar.right, bar.bottom + 1, kFace);
    auto font = gdi::Font::Open("MS Sans Serif", 8, true);
    // Centres the line height in the bar, then adds the ascent to get the baseline. For example, a
    // bar 18 high with height 13 and ascent 11 gives top + 2 + 11.
    const int baseline = bar.top + (bar.bottom - bar.top - font->Metrics().height) / 2 + font->Metrics().ascent;
    canvas.Text(*font, bar.left + 3, baseline, window.title, active ? kCaptionText : kInactiveCaptionText);
    RECT box;
    if (platform::CloseBoxRect(window, &box)) {
        canvas.Fill(box, kFace);
        canvas.RaisedEdge(box);
        // The cross: two diagonals two pixels thick.
        const int size = 6;
        // The start sits one pixel up and left of centre because each row fills two pixels across;
        // the loop's seven rows, i = 0 to 6, draw both diagonals.
        const int x0 = (box.left + box.right) / 2 - size / 2 - 1, y0 = (box.top + box.bottom) / 2 - size / 2 - 1;
        for (int i = 0; i <= size; ++i) {
            canvas.Fill(x0 + i, y0 + i, x0 + i + 2, y0 + i + 1, kText);
            canvas.Fill(x0 + size - i, y0 + i, x0 + size - i + 2, y0 + i + 1, kText);
        }
    }
}

}  // namespace

// Hands PaintFrame to the window layer, which then calls it to paint window frames.
void StartClassicLook() { platform::SetFramePainter(PaintFrame); }

}  // namespace kestrane::dialog
