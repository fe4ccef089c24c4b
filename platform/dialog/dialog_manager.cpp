// The dialog manager: DialogBoxParamA and the modal loop, the dialog
// class's procedure, and the keyboard interface of dialogs (Tab and
// Shift+Tab, arrows within a group, Enter, Escape, F1).
#include "dialog/dialog_manager.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/diagnostics.h"
#include "core/frame.h"
#include "core/window.h"
#include "dialog/classic_look.h"
#include "dialog/controls.h"
#include "dialog/dialog_template.h"
#include "dialog/control_state.h"

namespace kestrane::dialog {

// The class name that both DialogBoxParamA and MessageBoxA create their dialog windows under.
const char kDialogClassName[] = "#32770";

namespace {

// Each code unit up to 0xFF becomes one byte, and every other unit, including each half of a
// surrogate pair, becomes '?'. The output therefore has exactly one byte per code unit.
std::string Narrow(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out.push_back(c <= 0xFF ? char(c) : '?');
    return out;
}

int Scale(int value, int numerator, int denominator) {
    // MulDiv: rounded, also for negative values.
    const int64_t product = int64_t(value) * numerator;
    // Rounds half away from zero by working on the magnitude. For example, Scale(-5, 3, 2) has
    // product -15, giving -((15 + 1) / 2) = -8. The 64-bit product keeps value * numerator from
    // overflowing.
    return int(product >= 0 ? (product + denominator / 2) / denominator : -((-product + denominator / 2) / denominator));
}

// The class a template's control names; a predefined class outside the
// subset (an edit box, a list box, a combo box) fails loudly.
std::string ControlClass(const platform::NameOrOrdinal& name) {
    // A class given by name is taken as it stands; ordinals map onto the three control classes
    // registered here.
    if (!name.isOrdinal) return Narrow(name.text);
    switch (name.ordinal) {
        case platform::kDialogClassButton: return "Button";
        case platform::kDialogClassStatic: return "Static";
        case platform::kDialogClassScrollBar: return "ScrollBar";
        default: {
            char detail[96];
            std::snprintf(detail, sizeof detail, "controls of predefined class 0x%04X (only Button, Static, ScrollBar)",
                          unsigned(name.ordinal));
            platform::Unsupported("DialogBoxParamA", detail);
        }
    }
}

// Only visible, enabled push buttons, and scroll bars with WS_TABSTOP, can take the focus; static
// controls and group boxes never can.
bool Focusable(platform::WindowRecord* w) {
    if (!w->visible || !w->enabled) return false;
    if (IsPushButton(w->handle)) return true;
    return IsScrollBar(w->handle) && (w->style & WS_TABSTOP);
}

// The next (or previous) control with a tab stop, going round.
HWND NextTabStop(HWND dialog, HWND from, bool backward) {
    platform::WindowRecord* d = platform::FindWindowRecord(dialog);
    if (!d || d->children.empty()) return nullptr;
    const auto& list = d->children;
    const int n = int(list.size());
    // If from is not among the children, start stays -1, so a forward search begins at child 0 and
    // a backward one at the last child.
    int start = -1;
    for (int i = 0; i < n; ++i) {
        if (list[i]->handle == from) start = i;
    }
    for (int step = 1; step <= n; ++step) {
        // The double modulo keeps the index in range in both directions: with n = 4, start 0 and a
        // backward step of 1 give ((-1) % 4 + 4) % 4 = 3. Steps run up to n, so the last one lands
        // on from itself and a lone tab stop keeps the focus.
        const int i = ((start + (backward ? -step : step)) % n + n) % n;
        if ((list[i]->style & WS_TABSTOP) && Focusable(list[i])) return list[i]->handle;
    }
    return nullptr;
}

// The next (or previous) focusable control of the same group: a group runs
// from a control with WS_GROUP to the one before the next WS_GROUP.
HWND NextInGroup(HWND dialog, HWND from, bool backward) {
    platform::WindowRecord* d = platform::FindWindowRecord(dialog);
    if (!d) return nullptr;
    const auto& list = d->children;
    const int n = int(list.size());
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (list[i]->handle == from) at = i;
    }
    if (at < 0) return nullptr;
    // first walks back to the nearest child with WS_GROUP, or to child 0. last walks forward to
    // the next WS_GROUP, exclusive, so the group is [first, last).
    int first = at;
    while (first > 0 && !(list[first]->style & WS_GROUP)) --first;
    int last = at + 1;
    while (last < n && !(list[last]->style & WS_GROUP)) ++last;
    const int size = last - first;
    for (int step = 1; step < size; ++step) {
        // Offsets are taken relative to first, so the wrap stays inside the group. For example,
        // first 2, size 3 and at 2 stepping back once gives 2 + 2 = 4. Steps stop below size, so
        // from itself is never returned and a group of one yields nullptr.
        const int i = first + ((at - first + (backward ? -step : step)) % size + size) % size;
        if (Focusable(list[i])) return list[i]->handle;
    }
    return nullptr;
}

// Takes this dialog's focused push button first, then the first child push button styled
// BS_DEFPUSHBUTTON, and finally the IDOK control, which may be nullptr.
HWND DefaultButton(HWND dialog) {
    HWND focus = GetFocus();
    if (focus && GetParent(focus) == dialog && IsPushButton(focus)) return focus;
    platform::WindowRecord* d = platform::FindWindowRecord(dialog);
    if (d) {
        for (platform::WindowRecord* c : d->children) {
            if (IsPushButton(c->handle) && (c->style & kButtonTypeMask) == BS_DEFPUSHBUTTON) return c->handle;
        }
    }
    return GetDlgItem(dialog, IDOK);
}

void Command(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    // A disabled control swallows the command. A missing control still sends WM_COMMAND with a
    // null lParam, so Escape reaches a dialog that has no Cancel button.
    if (control && !IsWindowEnabled(control)) return;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Returns the nearest window, starting with this one and going up through its parents, that holds
// a DialogState; otherwise nullptr.
HWND DialogOf(HWND window) {
    for (platform::WindowRecord* w = platform::FindWindowRecord(window); w; w = w->parent) {
        if (FindState<DialogState>(*w)) return w->handle;
    }
    return nullptr;
}

}  // namespace

// DefDlgProcA is the class procedure, so every dialog message passes through it, and it hands each
// message to the dialog's own DLGPROC first.
void RegisterDialogClasses(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefDlgProcA;
    wc.hInstance = instance;
    wc.lpszClassName = kDialogClassName;
    RegisterClassA(&wc);  // fails harmlessly when registered already
    RegisterControlClasses(instance);
}

// StateOf creates the DialogState on the first call. A later call replaces the procedure and font
// but keeps ended and result.
void AttachDialog(HWND window, DLGPROC procedure, std::shared_ptr<gdi::Font> font) {
    platform::WindowRecord* w = platform::FindWindowRecord(window);
    if (!w) return;
    DialogState& state = StateOf<DialogState>(*w);
    state.procedure = procedure;
    state.font = std::move(font);
}

INT_PTR RunModal(HWND dialog, HWND owner) {
    // The owner is re-enabled at the end only if this call disabled it, so an owner that was
    // already disabled stays disabled.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    // Both creators set WS_VISIBLE on the record only after their controls exist, and that bit
    // decides whether the dialog is shown.
    if (platform::WindowRecord* d = platform::FindWindowRecord(dialog); d && (d->style & WS_VISIBLE)) {
        ShowWindow(dialog, SW_SHOW);
    }
    bool quit = false;
    int quitCode = 0;
    for (;;) {
        // The state is looked up on every round because a handler may destroy the dialog. Either a
        // missing state or the flag set by EndDialog ends the loop.
        const DialogState* state = FindState<DialogState>(dialog);
        if (!state || state->ended) break;
        MSG msg;
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        // GetMessageA's error result, -1, is handled like WM_QUIT, with msg.wParam taken as the
        // exit code.
        if (got == 0 || got == -1) {
            // WM_QUIT ends the dialog and goes on to the loop outside.
            quit = true;
            quitCode = int(msg.wParam);
            break;
        }
        // IsDialogMessageA dispatches messages for this dialog's windows itself; everything else
        // is dispatched here.
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    const DialogState* state = FindState<DialogState>(dialog);
    // The state lives in the window record, so the result has to be read before DestroyWindow. It
    // is 0 if the dialog is already gone.
    const INT_PTR result = state ? state->result : 0;
    // Cleanup runs in order: enable the owner, destroy the dialog, raise the owner, and only then
    // repost WM_QUIT, so the outer message loop still receives it.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (owner && IsWindow(owner)) SetForegroundWindow(owner);
    if (quit) PostQuitMessage(quitCode);
    return result;
}

}  // namespace kestrane::dialog

using kestrane::dialog::DialogState;
using kestrane::dialog::FindState;
using kestrane::platform::FindWindowRecord;

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                               LPARAM initParam) {
    // Any failure to find, parse or build the dialog returns -1 before the modal loop starts.
    HRSRC resource = FindResourceA(instance, templateName, MAKEINTRESOURCEA(RT_DIALOG));
    if (!resource) return -1;
    HGLOBAL loaded = LoadResource(instance, resource);
    const void* data = LockResource(loaded);
    auto parsed = kestrane::platform::ParseDialogTemplate(data, SizeofResource(instance, resource));
    if (!parsed) return -1;
    const kestrane::platform::DialogTemplate& t = *parsed;
    kestrane::dialog::RegisterDialogClasses(instance);

    // Without DS_SETFONT the 8-point face is used, and the dialog units scale from this font's
    // base units.
    auto font = kestrane::gdi::Font::Open(t.hasFont ? kestrane::dialog::Narrow(t.faceName) : "MS Sans Serif",
                                          t.hasFont ? t.pointSize : 8);
    const kestrane::gdi::BaseUnits units = kestrane::gdi::DialogBaseUnits(*font);
    // One x unit is a quarter of the base width and one y unit an eighth of the base height,
    // rounded by Scale. For example, with cx 6, 50 units give 75 pixels.
    auto toX = [&](int v) { return kestrane::dialog::Scale(v, units.cx, 4); };
    auto toY = [&](int v) { return kestrane::dialog::Scale(v, units.cy, 8); };

    // The template places the dialog relative to its owner's client area.
    int originX = 0, originY = 0;
    // Only a top-level owner moves the origin to its client corner; with a child owner or no
    // owner, the template's position is used unchanged.
    if (kestrane::platform::WindowRecord* o = kestrane::platform::ResolveWindow(owner); o && !o->parent) {
        originX = o->x + o->ncLeft;
        originY = o->y + o->ncTop;
    }
    int left, top, right, bottom;
    // WS_VISIBLE is dropped so the dialog is created hidden while its controls are added. The bit
    // is put back on the record afterwards for RunModal to act on.
    const DWORD style = (t.style & ~DWORD(WS_VISIBLE)) | WS_POPUP;
    // The template gives the client size, and the insets for this style grow it to the outer
    // window size.
    kestrane::platform::NonClientInsets(style, false, &left, &top, &right, &bottom);
    HWND dialog = CreateWindowExA(t.exStyle, kestrane::dialog::kDialogClassName, kestrane::dialog::Narrow(t.title).c_str(),
                                  style, originX + toX(t.x), originY + toY(t.y), toX(t.cx) + left + right,
                                  toY(t.cy) + top + bottom, owner, nullptr, instance, nullptr);
    if (!dialog) return -1;
    FindWindowRecord(dialog)->style |= t.style & WS_VISIBLE;
    kestrane::dialog::AttachDialog(dialog, procedure, font);

    HWND firstTabStop = nullptr;
    for (const kestrane::platform::DialogItemTemplate& item : t.items) {
        const std::string className = kestrane::dialog::ControlClass(item.windowClass);
        std::string title = item.title.isOrdinal ? std::string() : kestrane::dialog::Narrow(item.title.text);
        // Icon statics ignore the template size and are always 32 by 32 pixels.
        const bool icon = className == "Static" && (item.style & kestrane::dialog::kStaticTypeMask) == SS_ICON;
        const int width = icon ? 32 : toX(item.cx), height = icon ? 32 : toY(item.cy);
        HWND control = CreateWindowExA(item.exStyle, className.c_str(), title.c_str(), item.style | WS_CHILD,
                                       toX(item.x), toY(item.y), width, height, dialog,
                                       reinterpret_cast<HMENU>(uintptr_t(item.id)), instance, nullptr);
        if (!control) {
            // A control that cannot be made (a class nobody registered, a
            // procedure that refuses WM_CREATE) fails the whole dialog, and
            // DialogBoxParamA then returns -1.
            DestroyWindow(dialog);
            return -1;
        }
        // An ordinal title on an icon static names an icon resource of this instance.
        if (icon && item.title.isOrdinal) {
            kestrane::dialog::SetStaticIcon(control, LoadIconA(instance, MAKEINTRESOURCEA(item.title.ordinal)));
        }
        // This is the first control with WS_TABSTOP in template order, whether or not it can take
        // the focus.
        if (!firstTabStop && (item.style & WS_TABSTOP)) firstTabStop = control;
    }
    // WM_INITDIALOG receives that control as wParam, and a nonzero return asks for it to get the
    // focus.
    if (procedure(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), initParam) && firstTabStop) {
        SetFocus(firstTabStop);
    }
    return kestrane::dialog::RunModal(dialog, owner);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    DialogState* state = FindState<DialogState>(dialog);
    if (!state) return FALSE;
    // EndDialog only marks the state. The loop notices on its next round, so a second EndDialog
    // before then overwrites the result.
    state->ended = true;
    state->result = result;
    // Hidden at once, destroyed when the modal loop ends.
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    kestrane::platform::WindowRecord* d = FindWindowRecord(dialog);
    if (!d) return nullptr;
    for (kestrane::platform::WindowRecord* c : d->children) {
        // Only the low 16 bits of id are compared, so -1 matches a child whose id is 0xFFFF. The
        // first match in child order wins.
        if (c->controlId == (id & 0xFFFF)) return c->handle;
    }
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND control) {
    kestrane::platform::WindowRecord* w = FindWindowRecord(control);
    // A top-level window has no control id, so the result is 0.
    return w && w->parent ? w->controlId : 0;
}

LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const DialogState* state = FindState<DialogState>(dialog);
    // The dialog's procedure sees every message except WM_NCDESTROY first, and a TRUE return from
    // it skips the default handling below.
    if (state && state->procedure && message != WM_NCDESTROY) {
        if (state->procedure(dialog, message, wParam, lParam)) return TRUE;
    }
    switch (message) {
        case WM_ERASEBKGND: {
            kestrane::dialog::Canvas canvas;
            if (kestrane::platform::WindowRecord* w = FindWindowRecord(dialog);
                w && kestrane::dialog::Canvas::ForClient(*w, &canvas)) {
                // Fills the whole client area with the face colour; returning 1 marks the
                // background as erased.
                canvas.Fill(0, 0, w->ClientWidth(), w->ClientHeight(), kestrane::dialog::kFace);
            }
            return 1;
        }
        case WM_CLOSE:
            // The close box and Alt+F4 mean Cancel.
            kestrane::dialog::Command(dialog, IDCANCEL);
            return 0;
        case WM_ACTIVATE: {
            if (kestrane::platform::WindowRecord* w = FindWindowRecord(dialog)) {
                // PaintFrame picks the caption colour from activation, so both the frame and the
                // client area are marked for repaint.
                w->ncDirty = true;
                w->needsPaint = true;
            }
            return 0;
        }
        default:
            return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
    // Messages for windows outside this dialog return FALSE, leaving them to the caller. Every
    // other message is dispatched here and returns TRUE.
    if (!msg || !dialog || kestrane::dialog::DialogOf(msg->hwnd) != dialog) return FALSE;
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        HWND focus = GetFocus();
        const bool focusInDialog = focus && kestrane::dialog::DialogOf(focus) == dialog;
        switch (msg->wParam) {
            case VK_TAB: {
                HWND next = kestrane::dialog::NextTabStop(dialog, focusInDialog ? focus : nullptr,
                                                          GetKeyState(VK_SHIFT) < 0);
                if (next) SetFocus(next);
                return TRUE;
            }
            case VK_RETURN: {
                HWND button = kestrane::dialog::DefaultButton(dialog);
                // With no default button at all, the command still goes out as IDOK.
                kestrane::dialog::Command(dialog, button ? GetDlgCtrlID(button) : IDOK);
                return TRUE;
            }
            case VK_ESCAPE:
                kestrane::dialog::Command(dialog, IDCANCEL);
                return TRUE;
            case VK_F1:
                SendMessageA(dialog, WM_HELP, 0, 0);
                return TRUE;
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
                // A focused scroll bar keeps its arrow keys, because the key falls through to
                // dispatch and reaches the control.
                if (focusInDialog && !kestrane::dialog::IsScrollBar(focus)) {
                    const bool backward = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                    if (HWND next = kestrane::dialog::NextInGroup(dialog, focus, backward)) SetFocus(next);
                    return TRUE;
                }
                break;
            default:
                break;
        }
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}
