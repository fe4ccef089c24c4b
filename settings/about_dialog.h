// The About box: the product's name, version and credits.
#ifndef KESTRANE_SETTINGS_ABOUT_DIALOG_H
#define KESTRANE_SETTINGS_ABOUT_DIALOG_H

#include <windows.h>

BOOL WINAPI AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// AboutDialogProc with the dialog manager's signature.
INT_PTR CALLBACK AboutDialogThunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif
