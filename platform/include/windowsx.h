// Message crackers of the Win32 subset.
#ifndef KESTRANE_WINDOWSX_H
#define KESTRANE_WINDOWSX_H

#include "windef.h"

#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

#endif
