// The "Button" class: push buttons (with the default button's frame) and
// group boxes.
#include "core/diagnostics.h"
#include "core/window.h"
#include "dialog/classic_look.h"
#include "dialog/controls.h"
#include "dialog/control_state.h"

namespace kestrane::dialog {
namespace {

// Kept as the window's extension, so it lives and dies with the button's record.
struct ButtonState : platform::WindowExtension {
    bool pressed = false;   // drawn pushed in
    bool tracking = false;  // the left button went down on it
    bool spaceDown = false;
};

// Unknown handles read as type 0.
DWORD Type(HWND window) {
    platform::WindowRecord* w = platform::FindWindowRecord(window);
    return w ? (w->style & kButtonTypeMask) : 0;
}

// The default frame goes to the focused push button, else to the one
// declared default, as long as no other push button has the focus.
bool DrawsAsDefault(HWND window) {
    // A focused push button always draws as default. The declared default gives up the frame while
    // a sibling push button holds the focus.
    HWND focus = GetFocus();
    if (focus == window) return true;
    if (Type(window) != BS_DEFPUSHBUTTON) return false;
    return !(focus && GetParent(focus) == GetParent(window) && IsPushButton(focus));
}

void Click(HWND window) {
    // The parent hears the click as WM_COMMAND with the control id and BN_CLICKED packed in
    // wParam, and the button's handle in lParam.
    SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                 reinterpret_cast<LPARAM>(window));
}

void PaintPushButton(platform::WindowRecord& w, const ButtonState& state) {
    Canvas canvas;
    if (!Canvas::ForClient(w, &canvas)) return;
    RECT r{0, 0, w.ClientWidth(), w.ClientHeight()};
    canvas.Fill(r, kFace);
    // The default frame takes one pixel on each side, so the raised or pressed edge is drawn
    // inside it.
    if (DrawsAsDefault(w.handle)) {
        canvas.Frame(r, kDarkShadow, kDarkShadow);
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    int shift = 0;
    if (state.pressed) {
        canvas.Frame(r, kShadow, kShadow);
        shift = 1;
    } else {
        canvas.RaisedEdge(r);
    }
    auto font = WindowFont(w.handle);
    const auto& m = font->Metrics();
    // Text is centred in the client area and moved one pixel right and down while pressed. For
    // example, a 75-wide button with 35-wide text starts at x 20, or 21 when pressed.
    const int x = (w.ClientWidth() - font->Width(w.title)) / 2 + shift;
    const int baseline = (w.ClientHeight() - m.height) / 2 + m.ascent + shift;
    if (w.enabled) {
        canvas.Text(*font, x, baseline, w.title, kText);
    } else {
        canvas.DisabledText(*font, x, baseline, w.title);
    }
    if (GetFocus() == w.handle) canvas.DottedFrame(RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, kText);
}

void PaintGroupBox(platform::WindowRecord& w) {
    Canvas canvas;
    if (!Canvas::ForClient(w, &canvas)) return;
    auto font = WindowFont(w.handle);
    const auto& m = font->Metrics();
    // The frame starts half a line down, so the caption sits across its top edge.
    const int top = m.height / 2;
    const int width = w.ClientWidth(), height = w.ClientHeight();
    // An etched frame: a grey line with a white one beside it.
    canvas.Frame(RECT{0, top, width - 1, height - 1}, kShadow, kShadow);
    canvas.Frame(RECT{1, top + 1, width, height}, kHighlight, kHighlight);
    canvas.Fill(2, top + 2, width - 2, top + 3, kFace);
    if (!w.title.empty()) {
        const int x = 8;
        // Clears two pixels either side of the caption so the frame line does not run through the
        // text.
        canvas.Fill(x - 2, 0, x + font->Width(w.title) + 2, m.height, kFace);
        canvas.Text(*font, x, m.ascent, w.title, w.enabled ? kText : kGrayText);
    }
}

bool Inside(HWND window, LPARAM position) {
    RECT rc;
    GetClientRect(window, &rc);
    // Coordinates are read as signed 16-bit values, so a drag to the left of or above the button
    // gives negative numbers and counts as outside.
    const int x = short(LOWORD(position)), y = short(HIWORD(position));
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

}  // namespace

bool IsPushButton(HWND window) {
    platform::WindowRecord* w = platform::FindWindowRecord(window);
    // Checking the procedure keeps windows of other classes with matching style bits from counting
    // as push buttons.
    if (!w || w->proc != ButtonProc) return false;
    const DWORD type = w->style & kButtonTypeMask;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    platform::WindowRecord* w = platform::FindWindowRecord(window);
    if (!w) return 0;
    const DWORD type = w->style & kButtonTypeMask;
    const bool group = type == BS_GROUPBOX;
    ButtonState& state = StateOf<ButtonState>(*w);
    switch (message) {
        case WM_NCCREATE:
            // Check boxes, radio buttons and owner-drawn buttons would be
            // drawn as push buttons.
            if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX) {
                platform::Unsupported("Button", "only push buttons, default push buttons and group boxes");
            }
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            if (group) {
                PaintGroupBox(*w);
            } else {
                PaintPushButton(*w, state);
            }
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // painting covers it
        case WM_LBUTTONDOWN:
            // Group boxes do not take focus or capture on a click.
            if (group) return 0;
            SetFocus(window);
            SetCapture(window);
            state.tracking = state.pressed = true;
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_MOUSEMOVE:
            // While tracking, the pressed look follows the cursor in and out of the button.
            if (state.tracking && state.pressed != Inside(window, lParam)) {
                state.pressed = !state.pressed;
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONUP:
            if (state.tracking) {
                ReleaseCapture();
                // Only a release while still drawn pressed, meaning over the button, counts as a
                // click.
                const bool clicked = state.pressed;
                state.tracking = state.pressed = false;
                InvalidateRect(window, nullptr, FALSE);
                if (clicked) Click(window);
            }
            return 0;
        case WM_KEYDOWN:
            // spaceDown ignores auto-repeated key-downs, so holding space gives one press and one
            // click on release.
            if (!group && wParam == VK_SPACE && !state.spaceDown) {
                state.spaceDown = state.pressed = true;
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        case WM_KEYUP:
            if (!group && wParam == VK_SPACE && state.spaceDown) {
                state.spaceDown = state.pressed = false;
                InvalidateRect(window, nullptr, FALSE);
                Click(window);
            }
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Losing focus cancels a press made with the space key, without a click.
            if (message == WM_KILLFOCUS) state.spaceDown = state.pressed = false;
            // The default frame may move between buttons.
            InvalidateRect(GetParent(window), nullptr, FALSE);
            return 0;
        case WM_GETDLGCODE:
            return group ? 0 : 1;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace kestrane::dialog
