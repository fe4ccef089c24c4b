// The contract between the screen-saver framework in host/ and the program:
// what the program supplies and what the framework provides it.
#ifndef KESTRANE_HOST_SCREEN_SAVER_H
#define KESTRANE_HOST_SCREEN_SAVER_H

#include <windows.h>

// Supplied by the program.
LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI RegisterDialogClasses(HANDLE instance);

// Provided by the framework.
LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern HINSTANCE hMainInstance;

#endif
