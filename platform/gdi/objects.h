// GDI objects of the Win32 subset: pens, brushes, device contexts.
#ifndef KESTRANE_PLATFORM_GDI_OBJECTS_H
#define KESTRANE_PLATFORM_GDI_OBJECTS_H

#include <windows.h>

#include <cstdint>

namespace kestrane::platform {
struct Window;
}

namespace kestrane::gdi {

enum class ObjectKind { Pen, Brush };

struct GdiObject {
    ObjectKind kind;
    COLORREF color = 0;
    bool null = false;   // NULL_PEN, NULL_BRUSH: draw nothing
    bool stock = false;  // never deleted
    int selectedCount = 0;
};

struct DeviceContext {
    platform::Window* window = nullptr;  // nullptr once released
    GdiObject* pen = nullptr;
    GdiObject* brush = nullptr;
    POINT position{0, 0};
    bool own = false;  // a class DC: lives with its window, state persists
};

// Look ups that accept any value and give nullptr for what is not a live
// object of that kind.
GdiObject* FindObject(HGDIOBJ handle);
DeviceContext* FindDC(HDC handle);

// A device context in its initial state (black pen, white brush, position 0,0).
void ResetDeviceContext(DeviceContext& dc);
// Drop the DC's selections (when it is released or its window dies).
void ReleaseSelections(DeviceContext& dc);
void RegisterDC(DeviceContext* dc);
void UnregisterDC(DeviceContext* dc);

// 0x00BBGGRR -> 0x00RRGGBB
inline uint32_t PixelFromColorref(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace kestrane::gdi

#endif
