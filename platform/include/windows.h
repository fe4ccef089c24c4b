// Kestrane's Win32 subset for non-Windows builds.
//
// Only what the program uses is declared here, with the documented Win32
// meanings. Anything the program calls that is not implemented must fail
// loudly at run time (Unsupported, in platform/core/diagnostics.cpp), never
// do nothing; where Windows itself fails softly, the subset returns what
// Windows documents.
//
// The resource compiler includes this file too (RC_INVOKED is defined then):
// it only sees the numeric constants, never a declaration.
#ifndef KESTRANE_WINDOWS_H
#define KESTRANE_WINDOWS_H

#include "winconst.h"

#ifndef RC_INVOKED
#include "windef.h"
#include "winbase.h"
#include "wingdi.h"
#include "winuser.h"
#endif

#endif
