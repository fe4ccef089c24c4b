// Message boxes, built in code: the text wrapped to a comfortable width,
// one OK button under it, the caption given. And the help engine, which this
// build does not have.
#include <algorithm>

#include "core/diagnostics.h"
#include "core/frame.h"
#include "core/window.h"
#include "dialog/classic_look.h"
#include "dialog/dialog_manager.h"

namespace kestrane::dialog {
namespace {

constexpr int kMargin = 12;
constexpr int kMaxTextWidth = 360;

INT_PTR CALLBACK MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

}  // namespace
}  // namespace kestrane::dialog

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    using namespace kestrane::dialog;
    // One OK button and nothing else: another set of buttons, an icon, a
    // default button or a modality would all be dropped without a word.
    if (type != MB_OK) {
        kestrane::platform::Unsupported("MessageBoxA", "only MB_OK, without icon, default-button or other flags");
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterDialogClasses(instance);
    auto font = kestrane::gdi::Font::Open("MS Sans Serif", 8);
    const kestrane::gdi::BaseUnits units = kestrane::gdi::DialogBaseUnits(*font);
    const std::string body = text ? text : "";
    const auto lines = kestrane::gdi::WrapText(*font, body, kMaxTextWidth);
    int textWidth = 0;
    for (const std::string& line : lines) textWidth = std::max(textWidth, font->Width(line));
    const int textHeight = std::max<int>(1, int(lines.size())) * font->Metrics().height;
    const int buttonWidth = units.cx * 50 / 4, buttonHeight = units.cy * 14 / 8;
    const int clientWidth = std::max(textWidth, buttonWidth) + 2 * kMargin;
    const int clientHeight = kMargin + textHeight + kMargin + buttonHeight + kMargin;

    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    int left, top, right, bottom;
    kestrane::platform::NonClientInsets(style, false, &left, &top, &right, &bottom);
    const int width = clientWidth + left + right, height = clientHeight + top + bottom;
    // Centred on the owner, or on the screen.
    int cx = GetSystemMetrics(SM_CXSCREEN) / 2, cy = GetSystemMetrics(SM_CYSCREEN) / 2;
    if (kestrane::platform::WindowRecord* o = kestrane::platform::FindWindowRecord(owner); o && !o->parent) {
        cx = o->x + o->width / 2;
        cy = o->y + o->height / 2;
    }
    HWND box = CreateWindowExA(0, kDialogClassName, caption ? caption : "Error", style, std::max(0, cx - width / 2),
                               std::max(0, cy - height / 2), width, height, owner, nullptr, instance, nullptr);
    if (!box) return 0;
    AttachDialog(box, MessageBoxProc, font);
    // One pixel to spare, so the control wraps the text exactly as measured.
    CreateWindowExA(0, "Static", body.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, kMargin, kMargin, textWidth + 1,
                    textHeight, box, reinterpret_cast<HMENU>(uintptr_t(0xFFFF)), instance, nullptr);
    HWND ok = CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                              (clientWidth - buttonWidth) / 2, kMargin + textHeight + kMargin, buttonWidth,
                              buttonHeight, box, reinterpret_cast<HMENU>(uintptr_t(IDOK)), instance, nullptr);
    kestrane::platform::FindWindowRecord(box)->style |= WS_VISIBLE;
    SetFocus(ok);
    return int(RunModal(box, owner));
}

BOOL WINAPI WinHelpA(HWND, LPCSTR, UINT, ULONG_PTR) {
    // No help engine here. WinHelpA fails with FALSE, as it does on Windows
    // where the help program is missing, and the caller tells the user so.
    return FALSE;
}
