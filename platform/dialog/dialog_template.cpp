#include "dialog/dialog_template.h"

namespace kestrane::platform {

namespace {

bool ReadItem(ByteReader& reader, DialogItemTemplate& item) {
    // Each item starts on a four-byte boundary of the template.
    reader.AlignTo4();
    reader.U32(item.style);
    reader.U32(item.exStyle);
    reader.I16(item.x);
    reader.I16(item.y);
    reader.I16(item.cx);
    reader.I16(item.cy);
    reader.U16(item.id);
    reader.Name(item.windowClass);
    reader.Name(item.title);
    // The creation data: a byte count, then that many bytes.
    uint16_t extra = 0;
    if (!reader.U16(extra)) return false;
    const unsigned char* bytes = reader.here();
    if (!reader.Skip(extra)) return false;
    item.creationData.assign(bytes, bytes + extra);
    return true;
}

}  // namespace

bool IsExtendedDialogTemplate(const void* data, size_t size) {
    ByteReader reader(static_cast<const unsigned char*>(data), data ? size : 0);
    uint16_t version = 0;
    uint16_t signature = 0;
    return reader.U16(version) && reader.U16(signature) && version == 1 && signature == 0xFFFF;
}

std::optional<DialogTemplate> ParseDialogTemplate(const void* data, size_t size) {
    if (data == nullptr || IsExtendedDialogTemplate(data, size)) return std::nullopt;
    ByteReader reader(static_cast<const unsigned char*>(data), size);
    DialogTemplate dialog;
    uint16_t itemCount = 0;
    reader.U32(dialog.style);
    reader.U32(dialog.exStyle);
    reader.U16(itemCount);
    reader.I16(dialog.x);
    reader.I16(dialog.y);
    reader.I16(dialog.cx);
    reader.I16(dialog.cy);
    reader.Name(dialog.menu);
    reader.Name(dialog.windowClass);
    reader.Text(dialog.title);
    if (dialog.style & DS_SETFONT) {
        dialog.hasFont = true;
        reader.U16(dialog.pointSize);
        reader.Text(dialog.faceName);
    }
    if (!reader.ok()) return std::nullopt;
    // Every item takes at least 24 bytes: a count past what the bytes could
    // hold is damage, not a reason to reserve memory.
    if (itemCount > reader.remaining() / 24) return std::nullopt;
    dialog.items.resize(itemCount);
    for (DialogItemTemplate& item : dialog.items) {
        if (!ReadItem(reader, item)) return std::nullopt;
    }
    return dialog;
}

}  // namespace kestrane::platform
