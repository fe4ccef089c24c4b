// The sixteen colours the saver draws with.
#ifndef KESTRANE_SAVER_PALETTE_H
#define KESTRANE_SAVER_PALETTE_H

#include <windows.h>

#include "saver/animation_state.h"

struct PaletteEntry {
    BYTE red;
    BYTE green;
    BYTE blue;
};

// 0 erases; 1..14 colour segments; 12, 14 and 15 are the three flashes.
extern const PaletteEntry PALETTE[PALETTE_SIZE];

constexpr int PEN_BLACK = 0;
constexpr int PEN_FLASH_RED = 12;
constexpr int PEN_FLASH_YELLOW = 14;
constexpr int PEN_FLASH_WHITE = 15;

COLORREF ColorForIndex(int index);

#endif
