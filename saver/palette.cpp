/*
 * Holds the sixteen drawing colours as red, green and blue bytes, indexed 0 to 15.
 */
#include "saver/palette.h"

const PaletteEntry PALETTE[PALETTE_SIZE] = {
    {0, 0, 0},        {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},     {128, 0, 128},
    {128, 128, 0},    {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},      {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
};

// The index must be 0 to 15; OnCreate calls this once per pen.
COLORREF ColorForIndex(int index) {
    const PaletteEntry& e = PALETTE[index];
    return RGB(e.red, e.green, e.blue);
}
