// Dialogs are not part of the subset yet: a settings run says so loudly.
#include <windows.h>

#include "core/diagnostics.h"

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) {
    kestrane::platform::Unsupported("DialogBoxParamA", "the dialog manager");
}

BOOL WINAPI EndDialog(HWND, INT_PTR) { kestrane::platform::Unsupported("EndDialog", "the dialog manager"); }
