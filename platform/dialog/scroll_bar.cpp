// The "ScrollBar" class, horizontal: arrows that send line requests and
// repeat while held, a trough that sends page requests, and a thumb that
// sends SB_THUMBTRACK while dragged and SB_THUMBPOSITION when let go. Every
// gesture ends with SB_ENDSCROLL. The owner moves the thumb with
// SetScrollPos; the control never moves it on its own, except to follow a
// drag while it lasts.
#include <algorithm>

#include "core/diagnostics.h"
#include "core/window.h"
#include "dialog/classic_look.h"
#include "dialog/controls.h"
#include "dialog/control_state.h"

namespace kestrane::dialog {
namespace {

// The only timer id this control sets. A held arrow or trough first repeats after kFirstRepeatMs,
// then every kRepeatMs, because WM_TIMER re-arms the same id with the shorter period.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 50;
constexpr int kArrowWidth = 16;
constexpr int kThumbWidth = 16;

// None means no mouse gesture is under way. PartAt never returns it.
enum class Part { None, LeftArrow, RightArrow, PageLeft, PageRight, Thumb };

// Per-window state reached through StateOf. SetScrollRange keeps minimum <= maximum, and both
// setters clamp position into that range.
struct ScrollState : platform::WindowExtension {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    // Non-None from WM_LBUTTONDOWN until WM_LBUTTONUP. While it is Thumb, painting uses
    // dragPosition instead of position.
    Part tracking = Part::None;
    bool pointerOver = false;  // the pointer is still over the part being held
    // The last pointer x seen. The repeat timer tests it to stop a page request once the thumb has
    // reached the pointer.
    int pointerX = 0;
    int dragPosition = 0;  // where the thumb is drawn while dragged
    int grabOffset = 0;    // pointer x minus thumb left when the drag began
    // Set by a recognised key press so that the key's release sends exactly one SB_ENDSCROLL.
    bool keyHeld = false;
};

struct Layout {
    int width;
    int height;
    int arrow;       // width of each arrow button
    int thumb;       // width of the thumb
    int track;       // room the thumb's left edge moves in
    int thumbLeft;
};

// Arrows shrink to half the width when the bar is narrow, and the thumb takes what is left, up to
// 16. For width 100: arrow 16, thumb 16, track 52. With range 0..100 and position 50, thumbLeft =
// 16 + 50*52/100 = 42. The 64-bit product avoids overflow on large ranges.
Layout LayOut(platform::WindowRecord& w, const ScrollState& s, int position) {
    Layout l{};
    l.width = w.ClientWidth();
    l.height = w.ClientHeight();
    l.arrow = std::min(kArrowWidth, l.width / 2);
    l.thumb = std::min(kThumbWidth, std::max(0, l.width - 2 * l.arrow));
    l.track = std::max(0, l.width - 2 * l.arrow - l.thumb);
    const int range = s.maximum - s.minimum;
    l.thumbLeft = l.arrow + (range > 0 ? int(int64_t(position - s.minimum) * l.track / range) : 0);
    return l;
}

// Arrows are tested first, so they win over the trough. With a zero-width thumb, Thumb is never
// returned.
Part PartAt(const Layout& l, int x) {
    if (x < l.arrow) return Part::LeftArrow;
    if (x >= l.width - l.arrow) return Part::RightArrow;
    if (x < l.thumbLeft) return Part::PageLeft;
    if (x >= l.thumbLeft + l.thumb) return Part::PageRight;
    return Part::Thumb;
}

// Sends synchronously to the parent. The code goes in the low word and the position in the high
// word, which MAKEWPARAM cuts to 16 bits. The control's own handle goes in lParam.
void Notify(HWND window, int code, int position) {
    SendMessageA(GetParent(window), WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(window));
}

// The request that holding `part` repeats.
int RequestFor(Part part) {
    switch (part) {
        case Part::LeftArrow: return SB_LINELEFT;
        case Part::RightArrow: return SB_LINERIGHT;
        case Part::PageLeft: return SB_PAGELEFT;
        case Part::PageRight: return SB_PAGERIGHT;
        // Thumb has no repeated request. The callers here never pass Thumb or None.
        default: return -1;
    }
}

// Inverts LayOut's mapping, rounding to the nearest position. With track 52 and range 100,
// thumbLeft 42 gives offset 26 and (2600 + 26) / 52 = 50. The clamp pins drags past either end to
// minimum or maximum.
int PositionForThumbLeft(const ScrollState& s, const Layout& l, int thumbLeft) {
    if (l.track <= 0) return s.minimum;
    const int offset = std::clamp(thumbLeft - l.arrow, 0, l.track);
    const int range = s.maximum - s.minimum;
    return s.minimum + int((int64_t(offset) * range + l.track / 2) / l.track);
}

void Paint(platform::WindowRecord& w, const ScrollState& s) {
    Canvas canvas;
    if (!Canvas::ForClient(w, &canvas)) return;
    // During a drag the thumb is drawn at dragPosition, so it follows the pointer while the
    // owner's position stays untouched.
    const Layout l = LayOut(w, s, s.tracking == Part::Thumb ? s.dragPosition : s.position);
    // The trough: a fine checker of white and face.
    for (int y = 0; y < l.height; ++y) {
        // Alternates highlight and face on (x + y) parity. Together with the arrow buttons this
        // covers every client pixel.
        for (int x = l.arrow; x < l.width - l.arrow; ++x) canvas.Pixel(x, y, ((x + y) & 1) ? kHighlight : kFace);
    }
    auto button = [&](RECT r, bool pressed) {
        canvas.Fill(r, kFace);
        if (pressed) {
            canvas.Frame(r, kShadow, kShadow);
        } else {
            canvas.RaisedEdge(r);
        }
    };
    const bool leftDown = s.tracking == Part::LeftArrow && s.pointerOver;
    const bool rightDown = s.tracking == Part::RightArrow && s.pointerOver;
    button(RECT{0, 0, l.arrow, l.height}, leftDown);
    // The bool converts to 0 or 1, so a pressed arrow's glyph shifts one pixel right and down.
    canvas.Arrow(RECT{leftDown, leftDown, l.arrow + leftDown, l.height + leftDown}, false, w.enabled ? kText : kGrayText);
    button(RECT{l.width - l.arrow, 0, l.width, l.height}, rightDown);
    canvas.Arrow(RECT{l.width - l.arrow + rightDown, rightDown, l.width + rightDown, l.height + rightDown}, true,
                 w.enabled ? kText : kGrayText);
    // The thumb is hidden when there is no room for it or the range is empty.
    if (l.thumb > 0 && s.maximum > s.minimum) button(RECT{l.thumbLeft, 0, l.thumbLeft + l.thumb, l.height}, false);
}

// Bars other than SB_CTL are reported through platform::Unsupported. Null is returned for handles
// that are not scroll bar controls, so the API calls fail.
ScrollState* BarState(HWND window, int bar, const char* function) {
    if (bar != SB_CTL) platform::Unsupported(function, "only scroll bar controls (SB_CTL)");
    platform::WindowRecord* w = platform::FindWindowRecord(window);
    if (!w || w->proc != ScrollBarProc) return nullptr;
    return &StateOf<ScrollState>(*w);
}

}  // namespace

bool IsScrollBar(HWND window) {
    platform::WindowRecord* w = platform::FindWindowRecord(window);
    return w && w->proc == ScrollBarProc;
}

LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    platform::WindowRecord* w = platform::FindWindowRecord(window);
    if (!w) return 0;
    ScrollState& s = StateOf<ScrollState>(*w);
    switch (message) {
        case WM_NCCREATE:
            // A vertical bar would be laid out and driven as a horizontal one.
            if (w->style & SBS_VERT) platform::Unsupported("ScrollBar", "vertical scroll bars (SBS_VERT)");
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            Paint(*w, s);
            EndPaint(window, &ps);
            return 0;
        }
        // Nonzero tells BeginPaint the background is handled. Paint overwrites the whole client
        // area.
        case WM_ERASEBKGND:
            return 1;
        case WM_LBUTTONDOWN: {
            // With an empty range, clicks take no capture and send nothing.
            if (s.maximum <= s.minimum) return 0;
            // The short cast sign-extends, so points left of the client come out negative.
            const int x = short(LOWORD(lParam));
            const Layout l = LayOut(*w, s, s.position);
            s.tracking = PartAt(l, x);
            s.pointerOver = true;
            s.pointerX = x;
            // Capture keeps moves and the release arriving even when the pointer leaves the
            // control.
            SetCapture(window);
            if (s.tracking == Part::Thumb) {
                s.dragPosition = s.position;
                // Kept so the pointer stays on the same spot of the thumb as it drags.
                s.grabOffset = x - l.thumbLeft;
            } else {
                // One request right away; the timer supplies the repeats while the button is held.
                Notify(window, RequestFor(s.tracking), 0);
                SetTimer(window, kRepeatTimer, kFirstRepeatMs, nullptr);
            }
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (s.tracking == Part::None) return 0;
            const int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
            s.pointerX = x;
            // Laid out at the owner's position, not dragPosition, so hit tests follow where the
            // owner has actually moved the thumb.
            const Layout l = LayOut(*w, s, s.position);
            if (s.tracking == Part::Thumb) {
                const int position = PositionForThumbLeft(s, l, x - s.grabOffset);
                // Only a change of position notifies, so pointer moves within one position step
                // send nothing.
                if (position != s.dragPosition) {
                    s.dragPosition = position;
                    InvalidateRect(window, nullptr, FALSE);
                    Notify(window, SB_THUMBTRACK, position);
                }
            } else {
                // Sliding off the held part, or above or below the bar, un-presses it. Coming back
                // presses it again.
                const bool over = y >= 0 && y < l.height && PartAt(l, x) == s.tracking;
                if (over != s.pointerOver) {
                    s.pointerOver = over;
                    InvalidateRect(window, nullptr, FALSE);
                }
            }
            return 0;
        }
        case WM_TIMER:
            if (wParam == kRepeatTimer && s.tracking != Part::None && s.tracking != Part::Thumb) {
                // The owner's replies to earlier requests have moved position by now. So once the
                // thumb covers pointerX, PartAt no longer returns the trough part and requests
                // stop, while the timer keeps running.
                const Layout l = LayOut(*w, s, s.position);
                // A page request stops once the thumb reaches the pointer.
                if (s.pointerOver && PartAt(l, s.pointerX) == s.tracking) Notify(window, RequestFor(s.tracking), 0);
                // SetTimer with an existing id replaces that timer, switching it to the fast
                // period.
                SetTimer(window, kRepeatTimer, kRepeatMs, nullptr);
            }
            return 0;
        case WM_LBUTTONUP:
            if (s.tracking == Part::None) return 0;
            KillTimer(window, kRepeatTimer);
            ReleaseCapture();
            // The drag's final position is reported before SB_ENDSCROLL. The thumb then returns to
            // position unless the owner calls SetScrollPos.
            if (s.tracking == Part::Thumb) Notify(window, SB_THUMBPOSITION, s.dragPosition);
            // Cleared before SB_ENDSCROLL, so anything the parent does in response sees no gesture
            // under way.
            s.tracking = Part::None;
            Notify(window, SB_ENDSCROLL, 0);
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        // The control keeps no repeat timer for keys. Each auto-repeated key-down sends its
        // request again, and the release sends a single SB_ENDSCROLL.
        case WM_KEYDOWN: {
            int code = -1;
            switch (wParam) {
                case VK_LEFT: code = SB_LINELEFT; break;
                case VK_RIGHT: code = SB_LINERIGHT; break;
                case VK_PRIOR: code = SB_PAGELEFT; break;
                case VK_NEXT: code = SB_PAGERIGHT; break;
                case VK_HOME: code = SB_LEFT; break;
                case VK_END: code = SB_RIGHT; break;
                default: break;
            }
            if (code >= 0) {
                s.keyHeld = true;
                Notify(window, code, 0);
            }
            return 0;
        }
        case WM_KEYUP:
            if (s.keyHeld) {
                s.keyHeld = false;
                Notify(window, SB_ENDSCROLL, 0);
            }
            return 0;
        case WM_GETDLGCODE:
            // 1 is DLGC_WANTARROWS, so a dialog passes arrow keys to this control rather than
            // moving focus.
            return 1;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace kestrane::dialog

using kestrane::dialog::BarState;

// A maximum below minimum collapses to minimum. For example, (10, 5) becomes 10..10, an empty
// range that hides the thumb and ignores clicks.
BOOL WINAPI SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
    auto* s = BarState(window, bar, "SetScrollRange");
    if (!s) return FALSE;
    s->minimum = minimum;
    s->maximum = std::max(minimum, maximum);
    s->position = std::clamp(s->position, s->minimum, s->maximum);
    if (redraw) InvalidateRect(window, nullptr, FALSE);
    return TRUE;
}

// Returns the position before the call. The new value is clamped into the current range.
int WINAPI SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
    auto* s = BarState(window, bar, "SetScrollPos");
    if (!s) return 0;
    const int previous = s->position;
    s->position = std::clamp(position, s->minimum, s->maximum);
    if (redraw) InvalidateRect(window, nullptr, FALSE);
    return previous;
}

int WINAPI GetScrollPos(HWND window, int bar) {
    auto* s = BarState(window, bar, "GetScrollPos");
    return s ? s->position : 0;
}

// Fails without writing anything when either out pointer is null.
BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum) {
    auto* s = BarState(window, bar, "GetScrollRange");
    if (!s || !minimum || !maximum) return FALSE;
    *minimum = s->minimum;
    *maximum = s->maximum;
    return TRUE;
}
