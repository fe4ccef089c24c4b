// Pens, brushes and the bookkeeping of device contexts.
#include "gdi/objects.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "core/diagnostics.h"

namespace kestrane::gdi {
namespace {

std::unordered_map<const void*, std::unique_ptr<GdiObject>>& LiveObjects() {
    static auto* objects = new std::unordered_map<const void*, std::unique_ptr<GdiObject>>();
    return *objects;
}

std::unordered_set<const void*>& LiveDCs() {
    static auto* dcs = new std::unordered_set<const void*>();
    return *dcs;
}

GdiObject* StockObjects() {
    static GdiObject stock[] = {
        {ObjectKind::Brush, RGB(255, 255, 255), false, true, 0},  // WHITE_BRUSH
        {ObjectKind::Brush, RGB(192, 192, 192), false, true, 0},  // LTGRAY_BRUSH
        {ObjectKind::Brush, RGB(128, 128, 128), false, true, 0},  // GRAY_BRUSH
        {ObjectKind::Brush, RGB(64, 64, 64), false, true, 0},     // DKGRAY_BRUSH
        {ObjectKind::Brush, RGB(0, 0, 0), false, true, 0},        // BLACK_BRUSH
        {ObjectKind::Brush, 0, true, true, 0},                    // NULL_BRUSH
        {ObjectKind::Pen, RGB(255, 255, 255), false, true, 0},    // WHITE_PEN
        {ObjectKind::Pen, RGB(0, 0, 0), false, true, 0},          // BLACK_PEN
        {ObjectKind::Pen, 0, true, true, 0},                      // NULL_PEN
    };
    return stock;
}
constexpr int kStockCount = 9;

GdiObject* NewObject(ObjectKind kind, COLORREF color) {
    auto object = std::make_unique<GdiObject>();
    object->kind = kind;
    object->color = color & 0x00FFFFFFu;
    GdiObject* raw = object.get();
    LiveObjects().emplace(raw, std::move(object));
    return raw;
}

void Select(GdiObject*& slot, GdiObject* object) {
    if (slot) --slot->selectedCount;
    slot = object;
    if (slot) ++slot->selectedCount;
}

}  // namespace

GdiObject* FindObject(HGDIOBJ handle) {
    if (!handle) return nullptr;
    GdiObject* stock = StockObjects();
    for (int i = 0; i < kStockCount; ++i) {
        if (handle == &stock[i]) return &stock[i];
    }
    auto it = LiveObjects().find(handle);
    return it == LiveObjects().end() ? nullptr : it->second.get();
}

DeviceContext* FindDC(HDC handle) {
    if (!handle || LiveDCs().count(handle) == 0) return nullptr;
    return reinterpret_cast<DeviceContext*>(handle);
}

void RegisterDC(DeviceContext* dc) { LiveDCs().insert(dc); }
void UnregisterDC(DeviceContext* dc) {
    ReleaseSelections(*dc);
    LiveDCs().erase(dc);
}

void ResetDeviceContext(DeviceContext& dc) {
    Select(dc.pen, &StockObjects()[BLACK_PEN]);
    Select(dc.brush, &StockObjects()[WHITE_BRUSH]);
    dc.position = POINT{0, 0};
}

void ReleaseSelections(DeviceContext& dc) {
    Select(dc.pen, nullptr);
    Select(dc.brush, nullptr);
}

}  // namespace kestrane::gdi

using kestrane::gdi::DeviceContext;
using kestrane::gdi::FindDC;
using kestrane::gdi::FindObject;
using kestrane::gdi::GdiObject;
using kestrane::gdi::ObjectKind;

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    if (style != PS_SOLID || width > 1) {
        // Only the cosmetic solid pen is part of the subset; wide or styled
        // pens would need their own raster rules.
        kestrane::platform::Unsupported("CreatePen", "only PS_SOLID pens of width 0 or 1");
    }
    return reinterpret_cast<HPEN>(kestrane::gdi::NewObject(ObjectKind::Pen, color));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    return reinterpret_cast<HBRUSH>(kestrane::gdi::NewObject(ObjectKind::Brush, color));
}

HGDIOBJ WINAPI GetStockObject(int object) {
    if (object < 0 || object >= kestrane::gdi::kStockCount) return nullptr;
    return &kestrane::gdi::StockObjects()[object];
}

HGDIOBJ WINAPI SelectObject(HDC dcHandle, HGDIOBJ objectHandle) {
    DeviceContext* dc = FindDC(dcHandle);
    GdiObject* object = FindObject(objectHandle);
    if (!dc || !object) return nullptr;
    GdiObject*& slot = object->kind == ObjectKind::Pen ? dc->pen : dc->brush;
    GdiObject* previous = slot;
    kestrane::gdi::Select(slot, object);
    return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    GdiObject* object = FindObject(handle);
    if (!object) return FALSE;
    if (object->stock) return TRUE;
    // An object still selected into a device context stays alive: deleting
    // it would leave the context drawing with a dangling pen.
    if (object->selectedCount > 0) return FALSE;
    kestrane::gdi::LiveObjects().erase(object);
    return TRUE;
}
