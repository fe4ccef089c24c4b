// The control classes dialogs are made of: push buttons and group boxes
// ("Button"), static text and icons ("Static"), and the scroll bar
// ("ScrollBar"), each in a file of its own.
#ifndef KESTRANE_PLATFORM_CONTROLS_H
#define KESTRANE_PLATFORM_CONTROLS_H

#include <windows.h>

namespace kestrane::dialog {

// The low bits of a control's style that say which kind of its class it is.
constexpr DWORD kButtonTypeMask = 0x0F;  // BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_GROUPBOX
constexpr DWORD kStaticTypeMask = 0x1F;  // SS_LEFT, SS_CENTER, SS_RIGHT, SS_ICON

// Registers the control classes (again after the registry was reset).
void RegisterControlClasses(HINSTANCE instance);

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The icon a static control with SS_ICON shows.
void SetStaticIcon(HWND control, HICON icon);

// True for a push button (not a group box).
bool IsPushButton(HWND window);
// Whether a scroll bar control takes arrow keys when focused.
bool IsScrollBar(HWND window);

}  // namespace kestrane::dialog

#endif
