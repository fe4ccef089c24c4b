// kernel32 part of the Win32 subset: modules, resources, private profiles, time.
#ifndef KESTRANE_WINBASE_H
#define KESTRANE_WINBASE_H

#include "windef.h"

#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL resourceData);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                      DWORD size, LPCSTR fileName);
BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// The folder where private-profile files named without a folder live.
UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size);

// Calendar time in 100-nanosecond units since 1601-01-01 UTC.
void WINAPI GetSystemTimeAsFileTime(LPFILETIME fileTime);
// Milliseconds since the platform started; wraps after 49.7 days.
DWORD WINAPI GetTickCount(void);

// The program's entry point, called by the platform's start-up code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

#endif
