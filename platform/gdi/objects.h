// GDI objects of the Win32 subset: pens and brushes, and what a device
// context holds of them.
#ifndef KESTRANE_PLATFORM_GDI_OBJECTS_H
#define KESTRANE_PLATFORM_GDI_OBJECTS_H

#include <windows.h>

#include <cstdint>
#include <memory>

#include "core/device_context.h"

namespace kestrane::gdi {

enum class ObjectKind { Pen, Brush };

struct GdiObject {
    ObjectKind kind;
    COLORREF color = 0;
    bool null = false;   // NULL_PEN, NULL_BRUSH: draw nothing
    bool stock = false;  // never deleted
    int selectedCount = 0;
};

// A look up that accepts any value and gives nullptr for what is not a live
// object.
GdiObject* FindObject(HGDIOBJ handle);

// What the drawing calls keep in a DC: the selected pen and brush and the
// current position. A DC starts with the black pen, the white brush and
// position 0,0; a selection holds its object alive until the DC goes.
struct DcState : platform::DrawingState {
    GdiObject* pen = nullptr;
    GdiObject* brush = nullptr;
    POINT position{0, 0};
    ~DcState() override;
};

// A DC's state as it starts; the window side makes one with every DC.
std::unique_ptr<platform::DrawingState> NewDcState();

// The drawing state of a live DC; nullptr for any other value.
DcState* StateOf(HDC handle);

// Forget every pen and brush the program made (between tests; the DCs that
// selected them must be gone first).
void ResetObjects();

// 0x00BBGGRR -> 0x00RRGGBB
inline uint32_t PixelFromColorref(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace kestrane::gdi

#endif
