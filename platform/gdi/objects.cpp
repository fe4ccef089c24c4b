// Pens, brushes, and what device contexts hold of them.
#include "gdi/objects.h"

#include <memory>
#include <unordered_map>

#include "core/diagnostics.h"

namespace kestrane::gdi {
namespace {

std::unordered_map<const void*, std::unique_ptr<GdiObject>>& LiveObjects() {
    static auto* objects = new std::unordered_map<const void*, std::unique_ptr<GdiObject>>();
    return *objects;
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
// The subset's stock objects are Windows' first nine, the brushes and pens.
// Windows goes on past a gap at 9 with its fonts, the default palette and
// the DC brush and pen, up to DC_PEN at 19.
constexpr int kStockCount = 9;
constexpr int kUnnumberedStockObject = 9;
constexpr int kLastWindowsStockObject = 19;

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

DcState::~DcState() {
    Select(pen, nullptr);
    Select(brush, nullptr);
}

std::unique_ptr<platform::DrawingState> NewDcState() {
    auto state = std::make_unique<DcState>();
    Select(state->pen, &StockObjects()[BLACK_PEN]);
    Select(state->brush, &StockObjects()[WHITE_BRUSH]);
    return state;
}

DcState* StateOf(HDC handle) {
    platform::DeviceContext* dc = platform::FindDC(handle);
    return dc ? static_cast<DcState*>(dc->drawing.get()) : nullptr;
}

void ResetObjects() {
    LiveObjects().clear();
    for (int i = 0; i < kStockCount; ++i) StockObjects()[i].selectedCount = 0;
}

}  // namespace kestrane::gdi

using kestrane::gdi::DcState;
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
    if (object > kestrane::gdi::kUnnumberedStockObject && object <= kestrane::gdi::kLastWindowsStockObject) {
        kestrane::platform::Unsupported("GetStockObject", "stock fonts, the default palette, DC_PEN and DC_BRUSH");
    }
    // A number that names no stock object: GetStockObject fails with NULL.
    if (object < 0 || object >= kestrane::gdi::kStockCount) return nullptr;
    return &kestrane::gdi::StockObjects()[object];
}

HGDIOBJ WINAPI SelectObject(HDC dcHandle, HGDIOBJ objectHandle) {
    DcState* dc = kestrane::gdi::StateOf(dcHandle);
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
