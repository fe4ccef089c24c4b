// Basic Win32 types with the sizes the Windows ABI gives them: LONG and
// DWORD are 32-bit, WPARAM and LPARAM are pointer-sized.
#ifndef KESTRANE_WINDEF_H
#define KESTRANE_WINDEF_H

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef int* LPINT;
typedef unsigned int UINT;
typedef char CHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef uint16_t WCHAR;  // UTF-16 code unit, as stored in resources

typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;

// Handles are opaque values checked against the platform's tables, never
// dereferenced by the program. A value from the command line can be tested
// with IsWindow without any risk.
#define KESTRANE_DECLARE_HANDLE(name) \
    struct name##__ {                  \
        int unused;                    \
    };                                 \
    typedef struct name##__* name
KESTRANE_DECLARE_HANDLE(HWND);
KESTRANE_DECLARE_HANDLE(HINSTANCE);
KESTRANE_DECLARE_HANDLE(HDC);
KESTRANE_DECLARE_HANDLE(HPEN);
KESTRANE_DECLARE_HANDLE(HBRUSH);
KESTRANE_DECLARE_HANDLE(HICON);
KESTRANE_DECLARE_HANDLE(HMENU);
KESTRANE_DECLARE_HANDLE(HFONT);
KESTRANE_DECLARE_HANDLE(HRSRC);
KESTRANE_DECLARE_HANDLE(HMONITOR);
#undef KESTRANE_DECLARE_HANDLE
typedef void* HANDLE;
typedef void* HGDIOBJ;
typedef void* HGLOBAL;
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
typedef ULONG_PTR DWORD_PTR;
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))

#endif
