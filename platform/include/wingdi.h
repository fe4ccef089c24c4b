// gdi32 part of the Win32 subset: pens, brushes, stock objects, lines.
#ifndef KESTRANE_WINGDI_H
#define KESTRANE_WINGDI_H

#include "windef.h"

// Red goes in the low byte, then green, then blue: RGB(0x12, 0x34, 0x56) == 0x00563412. Each
// argument is cut to a byte first.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
// These undo RGB: GetGValue(0x00563412) reads bits 8..15 and gives 0x34.
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

// Pen styles.
#define PS_SOLID 0

// Stock objects.
#define WHITE_BRUSH 0
// These are indices for GetStockObject. Brushes and pens share one numbering, 0..8.
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8

HPEN WINAPI CreatePen(int style, int width, COLORREF color);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HGDIOBJ WINAPI GetStockObject(int object);
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);
BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL WINAPI LineTo(HDC dc, int x, int y);

#endif
