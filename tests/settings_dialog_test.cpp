// The settings dialog and the About box, driven by messages and by a
// scripted user on the headless display.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/profile.h"
#include "core/window.h"
#include "gdi/text.h"
#include "host/screen_saver.h"
#include "resources/resource.h"
#include "settings/about_dialog.h"
#include "settings/settings_store.h"
#include "support/headless_test.h"
#include "support/scripted_user.h"
#include "tools/png_writer.h"

namespace {

// Adapts ScreenSaverConfigureDialog to the dialog-procedure signature so that Run can pass it to
// DialogBoxParamA; every message goes straight through and its return value comes back unchanged.
INT_PTR CALLBACK Settings(HWND d, UINT m, WPARAM w, LPARAM l) { return ScreenSaverConfigureDialog(d, m, w, l); }

// Each test queues steps on a ScriptedUser with Then or ThenAfter before calling Run. The steps
// then act on the dialog while its modal loop is running, because the dialog exists only during
// Run.
class SettingsDialogTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // The dialog template is loaded from this module's resources, so the global instance must
        // name the test executable before Run uses it.
        hMainInstance = GetModuleHandleA(nullptr);
        user = std::make_unique<ScriptedUser>(Display());
    }
    void TearDown() override {
        // The scripted user was built on the fixture's display, so it is released before the base
        // TearDown takes that display down.
        user.reset();
        HeadlessTest::TearDown();
    }
    // Runs the settings dialog as a settings run does; its result.
    INT_PTR Run() {
        // The dialog has no owner, and the layout test depends on that when it measures the
        // dialog's position from the screen corner. The return value is what the dialog ended
        // with: the tests expect 1 after OK and 0 after any cancel.
        return DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(DLG_SETTINGS), nullptr, Settings, 0);
    }
    // The window is looked up by title on every call and never cached, so it gives null once the
    // dialog has closed. Tests rely on that to check whether the dialog is still open.
    static HWND Dialog() { return ScriptedUser::WindowTitled("Kestrane Screen Saver"); }
    static HWND Item(int id) { return GetDlgItem(Dialog(), id); }
    // The thumb position of the speed scroll bar is the speed the dialog is showing.
    static int Thumb() { return GetScrollPos(Item(IDC_SPEED_SCROLLBAR), SB_CTL); }
    void SavePicture(const std::string& name) {
        // Pictures are written only when the environment variable names a folder; otherwise this
        // does nothing.
        if (const char* folder = std::getenv("KESTRANE_TEST_PICTURES")) {
            WritePng(std::string(folder) + "/" + name + ".png", Display().ScreenWidth(), Display().ScreenHeight(),
                     Display().Snapshot());
        }
    }
    std::unique_ptr<ScriptedUser> user;
};

// A stored speed inside 10..30 is shown and kept. An out-of-range value or a missing file falls
// back to 26. Enter presses OK, and OK rewrites the file with the shown speed.
TEST_F(SettingsDialogTest, OpensAtTheStoredSpeedAndOkStoresIt) {
    struct Case {
        const char* file;
        int shown;
        const char* stored;
    };
    // For example, "Speed=31" is above the top of the range, so the dialog opens at 26 and OK
    // stores "Speed=26".
    const Case cases[] = {{"Speed=12\n", 12, "Speed=12\n"},
                          {"Speed=5\n", 26, "Speed=26\n"},
                          {"Speed=31\n", 26, "Speed=26\n"},
                          {nullptr, 26, "Speed=26\n"}};
    for (const Case& c : cases) {
        // Deleting the file first means each case starts from only what c.file writes; a null file
        // leaves no settings file at all.
        std::remove(SettingsPath().c_str());
        if (c.file) WriteSettingsFile(c.file);
        int shown = -1;
        int minimum = -1, maximum = -1;
        user->Then([&] {
            shown = Thumb();
            GetScrollRange(Item(IDC_SPEED_SCROLLBAR), SB_CTL, &minimum, &maximum);
            ScriptedUser::PressKey(VK_RETURN);
        });
        // A result of 1 confirms that Enter ended the dialog through OK.
        EXPECT_EQ(Run(), 1) << (c.file ? c.file : "no file");
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(minimum, 10);
        EXPECT_EQ(maximum, 30);
        EXPECT_EQ(ReadSettingsFile(), c.stored);
    }
}

// Sends WM_HSCROLL codes straight to the procedure. Line and page requests both move the speed by
// one, and every move is clamped to 10..30. SB_THUMBPOSITION jumps to the given position, while
// SB_THUMBTRACK changes nothing. Handled codes return FALSE; tracking, end-scroll and unknown
// codes return TRUE.
TEST_F(SettingsDialogTest, ScrollRequestsMoveTheSpeedByOneAndStopAtTheEnds) {
    struct Case {
        int start;
        int code;
        int position;  // high word, for SB_THUMBPOSITION and SB_THUMBTRACK
        int speed;
        int thumb;
        BOOL result;
    };
    // For example, {11, SB_LINELEFT} goes to 10, and {10, SB_LINELEFT} stays at 10. {20,
    // SB_PAGELEFT} gives 19, not a larger jump.
    const Case cases[] = {
        {10, SB_LINELEFT, 0, 10, 10, FALSE},      {11, SB_LINELEFT, 0, 10, 10, FALSE},
        {30, SB_LINERIGHT, 0, 30, 30, FALSE},     {29, SB_LINERIGHT, 0, 30, 30, FALSE},
        {20, SB_PAGELEFT, 0, 19, 19, FALSE},      {20, SB_PAGERIGHT, 0, 21, 21, FALSE},
        {10, SB_PAGELEFT, 0, 10, 10, FALSE},      {30, SB_PAGERIGHT, 0, 30, 30, FALSE},
        {20, SB_THUMBPOSITION, 27, 27, 27, FALSE}, {20, SB_THUMBTRACK, 27, 20, 20, TRUE},
        {20, SB_LEFT, 0, 10, 10, FALSE},          {20, SB_RIGHT, 0, 30, 30, FALSE},
        {20, SB_ENDSCROLL, 0, 20, 20, TRUE},      {20, 9, 0, 20, 20, TRUE},
    };
    user->Then([&] {
        HWND dialog = Dialog();
        HWND bar = Item(IDC_SPEED_SCROLLBAR);
        for (const Case& c : cases) {
            // Both the stored speed and the thumb are reset, so each case starts from c.start
            // whatever the previous case left behind.
            settings.speed = uint16_t(c.start);
            SetScrollPos(bar, SB_CTL, c.start, FALSE);
            // The procedure is called directly so that its return value can be checked. The
            // position goes in the high word of wParam and the bar handle in lParam.
            BOOL result = ScreenSaverConfigureDialog(dialog, WM_HSCROLL, MAKEWPARAM(c.code, c.position),
                                                     reinterpret_cast<LPARAM>(bar));
            EXPECT_EQ(result, c.result) << "code " << c.code << " from " << c.start;
            EXPECT_EQ(settings.speed, c.speed) << "code " << c.code << " from " << c.start;
            EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.thumb) << "code " << c.code << " from " << c.start;
        }
        ScriptedUser::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(Run(), 0);
}

// The file holds a comment line, CRLF line ends, a second section and no final newline. After a
// change is made in the dialog, each of the three ways of dismissing it must leave those bytes
// exactly as they were.
TEST_F(SettingsDialogTest, CancelEscapeAndTheCloseBoxLeaveTheFileAsItWas) {
    const std::string original = "; mine\r\nSpeed=12\r\n[Other]\r\nx=1";
    for (int way = 0; way < 3; ++way) {
        WriteSettingsFile(original);
        // A click in the middle of the bar changes the speed, so the check below shows that the
        // change is thrown away and not written.
        user->Then([] { ScriptedUser::ClickCenter(GetDlgItem(Dialog(), IDC_SPEED_SCROLLBAR)); });  // a change
        user->Then([way] {
            if (way == 0) ScriptedUser::ClickCenter(GetDlgItem(Dialog(), IDCANCEL));
            if (way == 1) ScriptedUser::PressKey(VK_ESCAPE);
            // Posting SC_CLOSE does what clicking the title bar's close box does.
            if (way == 2) PostMessageA(Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(Run(), 0) << way;
        EXPECT_EQ(ReadSettingsFile(), original) << way;
    }
}

// The dialog opens at 26. Three clicks on the right arrow move the speed one step each, to 29, and
// Enter stores that value.
TEST_F(SettingsDialogTest, ClickingTheRightArrowThreeTimesAndEnterStores29) {
    int before = -1, after = -1;
    user->Then([&] { before = Thumb(); });
    for (int i = 0; i < 3; ++i) {
        user->Then([] {
            HWND bar = GetDlgItem(Dialog(), IDC_SPEED_SCROLLBAR);
            RECT rc;
            GetClientRect(bar, &rc);
            // An x four pixels in from the bar's right edge falls on the right arrow button.
            ScriptedUser::Click(bar, rc.right - 4, rc.bottom / 2);
        });
    }
    user->Then([&] {
        after = Thumb();
        SavePicture("settings-dialog");
        ScriptedUser::PressKey(VK_RETURN);
    });
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(before, 26);
    EXPECT_EQ(after, 29);
    EXPECT_EQ(ReadSettingsFile(), "Speed=29\n");
}

// Starting at 10 leaves room for the repeats before the range ends at 30. ThenAfter waits the
// given number of milliseconds after the previous step, so the reads come about 700 ms and 1000 ms
// after the button is pressed.
TEST_F(SettingsDialogTest, HoldingAnArrowRepeatsUntilLetGo) {
    WriteSettingsFile("Speed=10\n");
    auto arrow = [] {
        HWND bar = GetDlgItem(Dialog(), IDC_SPEED_SCROLLBAR);
        RECT rc;
        GetClientRect(bar, &rc);
        return std::make_pair(bar, POINT{rc.right - 4, rc.bottom / 2});
    };
    int afterDown = -1, whileHeld = -1, atRelease = -1, later = -1;
    user->Then([&] {
        auto [bar, p] = arrow();
        ScriptedUser::MouseDown(bar, p.x, p.y);
    });
    user->Then([&] { afterDown = settings.speed; });
    // Held for a second: a first repeat after 400 ms, then one every 50 ms.
    user->ThenAfter(700, [&] { whileHeld = settings.speed; });
    user->ThenAfter(300, [&] {
        atRelease = settings.speed;
        auto [bar, p] = arrow();
        ScriptedUser::MouseUp(bar, p.x, p.y);
    });
    user->ThenAfter(500, [&] {
        later = settings.speed;
        ScriptedUser::PressKey(VK_ESCAPE);
    });
    Run();
    EXPECT_EQ(afterDown, 11);
    // The press itself steps 10 to 11. By 700 ms, (700 - 400) / 50 = 6 repeats have followed, and
    // by 1000 ms there are 12. GE allows for timers that fire late.
    EXPECT_GE(whileHeld, 11 + 6);
    EXPECT_GE(atRelease, 11 + 12);
    EXPECT_EQ(later, atRelease) << "repeats went on after the button was let go";
}

// While the thumb is dragged, only tracking requests arrive, and they leave the speed at 26.
// Letting go at the left end sends the final position, which sets the speed to 10.
TEST_F(SettingsDialogTest, DraggingTheThumbChangesTheSpeedOnlyWhenLetGo) {
    int duringDrag = -1;
    user->Then([] {
        HWND bar = GetDlgItem(Dialog(), IDC_SPEED_SCROLLBAR);
        RECT rc;
        GetClientRect(bar, &rc);
        // The thumb of 26 on 10..30 sits at 16/20 of the track.
        const int track = rc.right - 3 * 16;
        // The track is the bar width less the two 16-pixel arrows and a 16-pixel thumb. The
        // thumb's left edge is 16 + track * 16 / 20, and the +8 presses its middle.
        ScriptedUser::MouseDown(bar, 16 + track * 16 / 20 + 8, rc.bottom / 2);
    });
    user->Then([] { ScriptedUser::MouseMove(GetDlgItem(Dialog(), IDC_SPEED_SCROLLBAR), 16 + 4, 5); });
    user->Then([&] {
        duringDrag = settings.speed;
        ScriptedUser::MouseUp(GetDlgItem(Dialog(), IDC_SPEED_SCROLLBAR), 16 + 4, 5);
    });
    int released = -1;
    user->Then([&] {
        released = settings.speed;
        ScriptedUser::PressKey(VK_ESCAPE);
    });
    Run();
    EXPECT_EQ(duringDrag, 26);
    EXPECT_EQ(released, 10);
}

// For each of four ways of closing, the About box must appear with the settings dialog disabled
// beneath it. Once the box closes, the settings dialog must be open and enabled again.
TEST_F(SettingsDialogTest, AboutBoxClosesWithOneOnEveryWayAndTheDialogStaysOpen) {
    for (int way = 0; way < 4; ++way) {
        bool aboutShown = false, settingsDisabled = false, aboutGone = false, settingsOpen = false;
        std::string aboutText;
        user->Then([] { ScriptedUser::ClickCenter(GetDlgItem(Dialog(), IDC_ABOUT)); });
        user->Then([&, way] {
            HWND about = ScriptedUser::WindowTitled("Kestrane");
            aboutShown = about != nullptr;
            settingsDisabled = !IsWindowEnabled(Dialog());
            // The box's text lives in the titles of its child windows, so the children are
            // searched for the one carrying the version line.
            for (kestrane::platform::WindowRecord* c : kestrane::platform::FindWindowRecord(about)->children) {
                if (c->title.find("Version 3.32") != std::string::npos) aboutText = c->title;
            }
            if (way == 0) ScriptedUser::ClickCenter(GetDlgItem(about, IDOK));
            if (way == 1) ScriptedUser::PressKey(VK_RETURN);
            if (way == 2) ScriptedUser::PressKey(VK_ESCAPE);
            if (way == 3) PostMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0);
            if (way == 0) SavePicture("about-box");
        });
        user->Then([&] {
            aboutGone = ScriptedUser::WindowTitled("Kestrane") == nullptr;
            settingsOpen = Dialog() != nullptr && IsWindowEnabled(Dialog());
            ScriptedUser::PressKey(VK_ESCAPE);
        });
        EXPECT_EQ(Run(), 0);
        EXPECT_TRUE(aboutShown) << way;
        EXPECT_TRUE(settingsDisabled) << way;
        EXPECT_TRUE(aboutGone) << way;
        EXPECT_TRUE(settingsOpen) << way;
        // rfind with a start position of 0 is a starts-with check, so text after the prefix is
        // allowed.
        EXPECT_EQ(aboutText.rfind("Kestrane\nScreen Saver\n\nVersion 3.32\n", 0), 0u) << aboutText;
    }
}

// WM_INITDIALOG returns TRUE. A command id other than OK or Cancel, and an unrelated message, both
// return FALSE. The settings dialog's handle stands in for the box because it is the window open
// at that point.
TEST_F(SettingsDialogTest, AboutDialogProcEndsWithOne) {
    // The procedure alone, for each way the box can end.
    user->Then([] {
        HWND dialog = Dialog();
        EXPECT_TRUE(AboutDialogProc(dialog, WM_INITDIALOG, 0, 0));
        EXPECT_FALSE(AboutDialogProc(dialog, WM_COMMAND, IDC_ABOUT, 0));
        EXPECT_FALSE(AboutDialogProc(dialog, WM_PAINT, 0, 0));
        ScriptedUser::PressKey(VK_ESCAPE);
    });
    Run();
    INT_PTR result = -1;
    // The step is queued before the second modal box starts and runs inside that box's loop, where
    // Escape must end it with 1.
    user->Then([] { ScriptedUser::PressKey(VK_ESCAPE); });
    result = DialogBoxParamA(GetModuleHandleA(nullptr), "about", nullptr, AboutDialogThunk, 0);
    EXPECT_EQ(result, 1);
}

// F1 with no help engine available shows a message box and leaves the settings dialog open after
// that box is dismissed.
TEST_F(SettingsDialogTest, HelpWithoutAHelpEngineShowsTheMessageAndTheDialogStaysOpen) {
    std::string caption, text;
    bool open = false;
    user->Then([] { ScriptedUser::PressKey(VK_F1); });
    user->Then([&] {
        HWND box = ScriptedUser::WindowTitled("Kestrane");
        ASSERT_NE(box, nullptr);
        caption = ScriptedUser::TextOf(box);
        // Every child other than the OK button carries the message text.
        for (kestrane::platform::WindowRecord* c : kestrane::platform::FindWindowRecord(box)->children) {
            if (c->title != "OK") text = c->title;
        }
        SavePicture("help-message");
        ScriptedUser::PressKey(VK_RETURN);
    });
    user->Then([&] {
        open = Dialog() != nullptr && ScriptedUser::WindowTitled("Kestrane") == nullptr;
        ScriptedUser::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(caption, "Kestrane");
    EXPECT_EQ(text,
              "Not enough memory to start Help.\n\nQuit one or more applications to increase available memory, and "
              "then try again.");
    EXPECT_TRUE(open);
}

TEST_F(SettingsDialogTest, AFailedWriteSaysSoAndKeepsTheDialogOpen) {
    // A plain file is created, and the profile directory is then pointed beneath it as if it were
    // a folder. That makes the save fail, so OK has to report the full path and leave the dialog
    // open.
    const std::string blocker = SettingsPath() + ".file";
    std::ofstream(blocker) << "x";
    kestrane::platform::SetProfileDirectory((blocker + "/kestrane").c_str());
    std::string text;
    bool stillOpen = false;
    user->Then([] { ScriptedUser::PressKey(VK_RETURN); });
    user->Then([&] {
        HWND box = ScriptedUser::WindowTitled("Kestrane");
        ASSERT_NE(box, nullptr);
        for (kestrane::platform::WindowRecord* c : kestrane::platform::FindWindowRecord(box)->children) {
            if (c->title != "OK") text = c->title;
        }
        ScriptedUser::PressKey(VK_RETURN);
    });
    user->Then([&] {
        stillOpen = Dialog() != nullptr;
        ScriptedUser::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(stillOpen);
    EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
    EXPECT_NE(text.find(blocker + "/kestrane"), std::string::npos) << text;
}

// Tab cycles OK, Cancel, About and back to OK, skipping the scroll bar. Shift+Tab walks the same
// cycle backwards. Space presses the focused Cancel button, so Run returns 0.
TEST_F(SettingsDialogTest, TabMovesTheFocusOverTheButtonsAndSpacePressesOne) {
    std::vector<int> focus;
    user->Then([&] {
        focus.push_back(GetDlgCtrlID(GetFocus()));
        ScriptedUser::PressKey(VK_TAB);
    });
    user->Then([&] {
        focus.push_back(GetDlgCtrlID(GetFocus()));
        ScriptedUser::PressKey(VK_TAB);
    });
    user->Then([&] {
        focus.push_back(GetDlgCtrlID(GetFocus()));
        ScriptedUser::PressKey(VK_TAB);
    });
    user->Then([&] {
        focus.push_back(GetDlgCtrlID(GetFocus()));
        ScriptedUser::KeyDown(VK_SHIFT);
        ScriptedUser::PressKey(VK_TAB);
        ScriptedUser::KeyUp(VK_SHIFT);
    });
    user->Then([&] {
        focus.push_back(GetDlgCtrlID(GetFocus()));  // back on About
        ScriptedUser::KeyDown(VK_SHIFT);
        ScriptedUser::PressKey(VK_TAB);
        ScriptedUser::KeyUp(VK_SHIFT);
    });
    user->Then([&] {
        focus.push_back(GetDlgCtrlID(GetFocus()));  // Cancel
        ScriptedUser::PressKey(VK_SPACE);           // presses Cancel
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(focus, (std::vector<int>{IDOK, IDCANCEL, IDC_ABOUT, IDOK, IDC_ABOUT, IDCANCEL}));
}

TEST_F(SettingsDialogTest, ControlsStandWhereTheTemplatePutsThem) {
    struct Expected {
        int id;
        int x, y, cx, cy;  // dialog units
    };
    const Expected items[] = {{IDC_SPEED_GROUP, 41, 9, 147, 34}, {IDC_SPEED_SCROLLBAR, 46, 31, 137, 8},
                              {IDC_SLOW_LABEL, 46, 20, 20, 8},   {IDC_FAST_LABEL, 164, 20, 19, 8},
                              {IDOK, 9, 54, 50, 12},             {IDCANCEL, 74, 54, 50, 12},
                              {IDC_ABOUT, 138, 54, 50, 12}};
    user->Then([&] {
        auto font = kestrane::gdi::Font::Open("MS Sans Serif", 8);
        const auto units = kestrane::gdi::DialogBaseUnits(*font);
        // Dialog units become pixels as v * base / div, rounded to the nearest whole pixel by
        // adding div / 2 first. Horizontal values use div 4 and vertical values use div 8. With a
        // base width of 6, the 212-unit width gives (1272 + 2) / 4 = 318 pixels.
        auto px = [](int v, int base, int div) { return (v * base + div / 2) / div; };
        kestrane::platform::WindowRecord* dialog = kestrane::platform::FindWindowRecord(Dialog());
        EXPECT_EQ(dialog->ClientWidth(), px(212, units.cx, 4));
        EXPECT_EQ(dialog->ClientHeight(), px(76, units.cy, 8));
        EXPECT_EQ(dialog->x, px(6, units.cx, 4));  // no owner: from the screen's corner
        EXPECT_EQ(dialog->y, px(18, units.cy, 8));
        for (const Expected& e : items) {
            kestrane::platform::WindowRecord* w = kestrane::platform::FindWindowRecord(Item(e.id));
            ASSERT_NE(w, nullptr) << e.id;
            EXPECT_EQ(w->x, px(e.x, units.cx, 4)) << e.id;
            EXPECT_EQ(w->y, px(e.y, units.cy, 8)) << e.id;
            EXPECT_EQ(w->width, px(e.cx, units.cx, 4)) << e.id;
            EXPECT_EQ(w->height, px(e.cy, units.cy, 8)) << e.id;
        }
        // OK holds the focus when the dialog opens, which matches the first entry in the Tab test.
        EXPECT_EQ(GetFocus(), Item(IDOK));
        ScriptedUser::PressKey(VK_ESCAPE);
    });
    Run();
}

}  // namespace
