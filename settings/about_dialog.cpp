/*
 * Closes the About box with result 1 on OK or Cancel and leaves every other message to the dialog
 * manager; the thunk only adapts the return type.
 */
#include "settings/about_dialog.h"

BOOL WINAPI AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 1);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

INT_PTR CALLBACK AboutDialogThunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return AboutDialogProc(dialog, message, wParam, lParam);
}
