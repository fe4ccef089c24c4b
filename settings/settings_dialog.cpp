// The settings dialog: the speed on a scroll bar from Slow to Fast, stored
// on OK, dropped on Cancel; the About box; help on F1.
#include <cstdio>

#include "host/screen_saver.h"
#include "resources/resource.h"
#include "settings/about_dialog.h"
#include "settings/settings_store.h"

namespace {

const char MESSAGE_CAPTION[] = "Kestrane";

// Set on WM_INITDIALOG; MoveThumb uses it for every later scroll message.
HWND speedScrollBar = nullptr;

void MoveThumb() { SetScrollPos(speedScrollBar, SB_CTL, settings.speed, TRUE); }

// Returns FALSE for the requests it handles and TRUE for thumb tracking and unknown codes. Line
// and page steps both move the speed by one and stop at SPEED_MIN or SPEED_MAX, where the thumb is
// not moved again.
BOOL OnScroll(int request, int position) {
    switch (request) {
        case SB_LINELEFT:
        case SB_PAGELEFT:
            if (settings.speed - 1 < SPEED_MIN) {
                settings.speed = SPEED_MIN;
            } else {
                settings.speed = uint16_t(settings.speed - 1);
                MoveThumb();
            }
            return FALSE;
        case SB_LINERIGHT:
        case SB_PAGERIGHT:
            if (settings.speed + 1 > SPEED_MAX) {
                settings.speed = SPEED_MAX;
            } else {
                settings.speed = uint16_t(settings.speed + 1);
                MoveThumb();
            }
            return FALSE;
        case SB_THUMBPOSITION:
            // The thumb's place on release, taken from the high word of wParam.
            settings.speed = uint16_t(position);
            MoveThumb();
            return FALSE;
        case SB_THUMBTRACK:
            return TRUE;  // the speed changes when the thumb is let go
        case SB_LEFT:
            settings.speed = SPEED_MIN;
            MoveThumb();
            return FALSE;
        case SB_RIGHT:
            settings.speed = SPEED_MAX;
            MoveThumb();
            return FALSE;
        default:
            return TRUE;
    }
}

// The user's choice must not vanish silently: say that it was not stored,
// and where, and keep the dialog open to try again or cancel.
void ReportSaveFailure(HWND dialog) {
    // Starts empty so that the message still prints a terminated string if the call writes
    // nothing.
    char folder[260] = "";
    GetWindowsDirectoryA(folder, sizeof folder);
    char text[512];
    // snprintf cuts a long message to fit the 512-byte buffer.
    std::snprintf(text, sizeof text,
                  "The speed could not be saved.\n\nKestrane could not write %s in the folder %s. "
                  "Check that the folder exists and can be written to, then press OK again, or press Cancel.",
                  settings.iniFileName, folder);
    MessageBoxA(dialog, text, MESSAGE_CAPTION, MB_OK);
}

}  // namespace

BOOL WINAPI ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            LoadSaverStrings();
            ReadSettings();
            // A stored speed outside the range is replaced by SPEED_DEFAULT before it places the
            // thumb.
            if (settings.speed > SPEED_MAX || settings.speed < SPEED_MIN) settings.speed = SPEED_DEFAULT;
            speedScrollBar = GetDlgItem(dialog, IDC_SPEED_SCROLLBAR);
            // The range is set first, so the position that follows falls inside it.
            SetScrollRange(speedScrollBar, SB_CTL, SPEED_MIN, SPEED_MAX, FALSE);
            SetScrollPos(speedScrollBar, SB_CTL, settings.speed, TRUE);
            return TRUE;
        case WM_HSCROLL:
            return OnScroll(LOWORD(wParam), HIWORD(wParam));
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    // On failure the dialog stays open with the chosen speed still in memory, so
                    // OK can be pressed again.
                    if (!WriteSettings()) {
                        ReportSaveFailure(dialog);
                        return TRUE;
                    }
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL:
                    // Cancel ends with 0 and writes nothing; scroll changes remain only in the
                    // in-memory settings.
                    EndDialog(dialog, 0);
                    return TRUE;
                case IDC_ABOUT:
                    // The About template is named, so it is passed by name; the settings dialog is
                    // its owner while it is open.
                    DialogBoxParamA(hMainInstance, "About", dialog, AboutDialogThunk, 0);
                    return FALSE;
                default:
                    return FALSE;
            }
        case WM_HELP:
            // When WinHelpA returns zero, the loaded helpFailedText is shown instead.
            if (!WinHelpA(dialog, settings.helpFileName, HELP_CONTENTS, 0)) {
                MessageBoxA(dialog, settings.helpFailedText, MESSAGE_CAPTION, MB_OK);
            }
            return FALSE;
        default:
            return FALSE;
    }
}

// No extra window classes are registered, so this only reports success.
BOOL WINAPI RegisterDialogClasses(HANDLE) { return TRUE; }
