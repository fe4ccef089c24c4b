// Where the subset ends. A call, style, flag or message it lacks stops the
// program with one message instead of quietly drawing or storing the wrong
// thing; where Windows itself fails softly, the subset returns what Windows
// documents.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/input.h"
#include "core/window.h"
#include "dialog/dialog_manager.h"
#include "dialog/dialog_template.h"
#include "support/headless_test.h"
#include "support/res_file.h"

namespace {

using namespace kestrane::testing;

// Values of Windows' own headers that the subset does not declare, since
// the program never uses them.
constexpr int kPsDash = 1;
// kDefaultGuiFont, kScMinimize, the MB_ values, the control styles and kSwMinimize are each
// accepted by Windows but refused by the subset. Each one is used once in the death test below.
constexpr int kDefaultGuiFont = 17;
constexpr WPARAM kScMinimize = 0xF020;
constexpr UINT kMbOkCancel = 0x1;
constexpr UINT kMbDefButton2 = 0x100;
constexpr DWORD kBsCheckBox = 0x2;
constexpr DWORD kSsBlackRect = 0x4;
constexpr int kSbHorz = 0;
constexpr int kSwMinimize = 6;
constexpr int kSmCxVirtualScreen = 78;
constexpr WORD kIdiApplication = 32512;
// This is the resource id that DialogResource files its one dialog under. The tests ask for it
// with MAKEINTRESOURCEA.
constexpr WORD kDialogId = 1;

// It handles no message, so every message takes the dialog manager's default path. The tests only
// need the dialog to be built, or to fail to be built.
INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A module with one dialog, id kDialogId, holding one control of the given
// class and style.
Bytes DialogResource(const NameOrOrdinal& controlClass, DWORD controlStyle) {
    // The fields follow the DLGTEMPLATE layout in order: style, extended style, item count, then
    // x, y, cx and cy in dialog units.
    Bytes dialog;
    PutU32(dialog, WS_POPUP | WS_CAPTION);
    PutU32(dialog, 0);
    PutU16(dialog, 1);  // one control
    for (int v : {10, 10, 100, 50}) PutU16(dialog, static_cast<unsigned>(v));
    PutName(dialog, Text(u""));  // no menu
    PutName(dialog, Text(u""));  // the dialog class
    PutName(dialog, Text(u"Limits"));
    // A dialog item template must start on a four-byte boundary, so the header's variable-length
    // strings are padded first.
    PadTo4(dialog);
    // The control's DLGITEMTEMPLATE holds style, extended style, x, y, cx, cy, id 100, class and
    // text, then a zero word for no creation data.
    PutU32(dialog, WS_CHILD | WS_VISIBLE | controlStyle);
    PutU32(dialog, 0);
    for (int v : {5, 5, 40, 12}) PutU16(dialog, static_cast<unsigned>(v));
    PutU16(dialog, 100);
    PutName(dialog, controlClass);
    PutName(dialog, Text(u"x"));
    PutU16(dialog, 0);
    // Returns the bytes of a resource file whose only entry is this dialog.
    return ResFile().Add(Ordinal(RT_DIALOG), Ordinal(kDialogId), dialog).bytes();
}

class SubsetLimitsTest : public HeadlessTest {
public:
    // RegisterClassA's result is not checked, so calling this again just registers the same class
    // again and makes another top-level window of it.
    HWND MakeWindow(DWORD style) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "LimitsWindow";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "LimitsWindow", "Limits", style, 10, 10, 200, 120, nullptr, nullptr, nullptr,
                               nullptr);
    }
    // A control of one of the dialog manager's classes on a plain window.
    HWND MakeControl(const char* className, DWORD style) {
        // The dialog manager's classes must be registered before CreateWindowExA can find
        // "Button", "Static" or "ScrollBar". Each control gets a fresh popup as its parent.
        kestrane::dialog::RegisterDialogClasses(nullptr);
        return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 60, 20,
                               MakeWindow(WS_POPUP), nullptr, nullptr, nullptr);
    }
};

using SubsetLimitsDeathTest = SubsetLimitsTest;

// EXPECT_DEATH runs each case in a child process, so one case ending the program does not stop the
// cases after it.
TEST_F(SubsetLimitsDeathTest, WhatTheSubsetLacksStopsTheProgramSayingWhat) {
    struct Case {
        const char* function;  // what the message names
        std::function<void(SubsetLimitsTest&)> call;
    };
    const std::vector<Case> cases = {
        {"GetDC", [](SubsetLimitsTest&) { GetDC(nullptr); }},
        {"GetStockObject", [](SubsetLimitsTest&) { GetStockObject(kDefaultGuiFont); }},
        {"CreatePen", [](SubsetLimitsTest&) { CreatePen(kPsDash, 1, 0); }},
        {"DefWindowProcA",
         [](SubsetLimitsTest& t) { SendMessageA(t.MakeWindow(WS_POPUP), WM_SYSCOMMAND, kScMinimize, 0); }},
        {"MessageBoxA", [](SubsetLimitsTest&) { MessageBoxA(nullptr, "text", "caption", MB_ICONEXCLAMATION); }},
        {"MessageBoxA", [](SubsetLimitsTest&) { MessageBoxA(nullptr, "text", "caption", kMbDefButton2); }},
        {"MessageBoxA", [](SubsetLimitsTest&) { MessageBoxA(nullptr, "text", "caption", kMbOkCancel); }},
        {"Button", [](SubsetLimitsTest& t) { t.MakeControl("Button", kBsCheckBox); }},
        {"Static", [](SubsetLimitsTest& t) { t.MakeControl("Static", kSsBlackRect); }},
        {"ScrollBar", [](SubsetLimitsTest& t) { t.MakeControl("ScrollBar", SBS_VERT); }},
        {"ShowWindow", [](SubsetLimitsTest& t) { ShowWindow(t.MakeWindow(WS_POPUP), kSwMinimize); }},
        {"SetScrollPos", [](SubsetLimitsTest& t) { SetScrollPos(t.MakeWindow(WS_POPUP), kSbHorz, 1, TRUE); }},
        {"DialogBoxParamA",
         [](SubsetLimitsTest&) {
             // The dialog's one control has the ordinal class kDialogClassEdit. The expected
             // message names DialogBoxParamA, not the control class.
             ScopedModule module(DialogResource(Ordinal(kestrane::platform::kDialogClassEdit), 0));
             DialogBoxParamA(module.get(), MAKEINTRESOURCEA(kDialogId), nullptr, QuietDialog, 0);
         }},
        {"GetSystemMetrics", [](SubsetLimitsTest&) { GetSystemMetrics(kSmCxVirtualScreen); }},
        {"LoadIconA", [](SubsetLimitsTest&) { LoadIconA(nullptr, MAKEINTRESOURCEA(kIdiApplication)); }},
        {"RegisterClassA",
         [](SubsetLimitsTest&) {
             WNDCLASSA wc{};
             wc.lpfnWndProc = DefWindowProcA;
             // The class name here is an integer made with MAKEINTRESOURCEA, not a string.
             wc.lpszClassName = MAKEINTRESOURCEA(0xC123);
             RegisterClassA(&wc);
         }},
        {"SetTimer", [](SubsetLimitsTest&) { SetTimer(nullptr, 1, 10, nullptr); }},
        {"EnumDisplayMonitors",
         [](SubsetLimitsTest&) {
             RECT clip{0, 0, 10, 10};
             // A clip rectangle is passed rather than null. The callback would accept every
             // monitor.
             EnumDisplayMonitors(nullptr, &clip, [](HMONITOR, HDC, LPRECT, LPARAM) { return TRUE; }, 0);
         }},
    };
    for (const Case& c : cases) {
        // The pattern is matched against what the dying child writes to stderr. Streaming the
        // function name makes a failed expectation show which case it was.
        EXPECT_DEATH(c.call(*this), std::string(c.function) + ": not implemented in this build's Win32 subset")
            << c.function;
    }
}

// Here the same calls fail the way Windows does, returning null, zero or FALSE instead of stopping
// the program.
TEST_F(SubsetLimitsTest, SoftFailuresGiveWhatWindowsDocuments) {
    HWND window = MakeWindow(WS_POPUP);
    HDC dc = GetDC(window);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    // Selecting the pen into a DC is what makes the first DeleteObject below fail.
    SelectObject(dc, pen);
    // A made-up handle value that GetDC and ReleaseDC are expected to refuse.
    const HWND notAWindow = reinterpret_cast<HWND>(uintptr_t(0x1234));
    EXPECT_EQ(GetStockObject(9), nullptr) << "Windows has no stock object 9";
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(GetStockObject(20), nullptr) << "past DC_PEN";
    EXPECT_EQ(GetDC(notAWindow), nullptr);
    // ReleaseDC given a DC that GetDC did not hand out returns 0, Windows' failure value.
    EXPECT_EQ(ReleaseDC(window, reinterpret_cast<HDC>(uintptr_t(0x1234))), 0);
    EXPECT_FALSE(DeleteObject(pen)) << "still selected";
    EXPECT_FALSE(WinHelpA(window, "kestrane.hlp", HELP_CONTENTS, 0)) << "no help program";
    // Once the DC is released the pen is no longer selected, so the second DeleteObject succeeds.
    ReleaseDC(window, dc);
    EXPECT_TRUE(DeleteObject(pen));
}

// -1 is DialogBoxParamA's failure result. The test also requires that no window the dialog made
// along the way is left behind.
TEST_F(SubsetLimitsTest, ADialogWhoseControlCannotBeMadeFailsWhole) {
    ScopedModule module(DialogResource(Text(u"NoSuchClass"), 0));
    EXPECT_EQ(DialogBoxParamA(module.get(), MAKEINTRESOURCEA(kDialogId), nullptr, QuietDialog, 0), -1);
    EXPECT_TRUE(kestrane::platform::AllWindows().empty()) << "the half-made dialog is gone";
}

// The close box and Alt+F4 reach a plain window as WM_SYSCOMMAND, which the
// default procedure turns into WM_CLOSE: the window closes, as a dialog does.
TEST_F(SubsetLimitsTest, TheCloseBoxClosesAPlainWindow) {
    HWND window = MakeWindow(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    kestrane::platform::WindowRecord* record = kestrane::platform::FindWindowRecord(window);
    RECT box;
    ASSERT_TRUE(kestrane::platform::CloseBoxRect(*record, &box));
    // A left button press three pixels inside the box's top-left corner, fed straight into the
    // window record's pointer input.
    kestrane::platform::PointerInput(*record, WM_LBUTTONDOWN, box.left + 3, box.top + 3);
    MSG msg;
    while (IsWindow(window) && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
