// Dialog templates as the resource compiler writes a DIALOG statement: the
// classic DLGTEMPLATE header with its menu, class, title and (with
// DS_SETFONT) font, then one DLGITEMTEMPLATE per control, each on a
// four-byte boundary.
#ifndef KESTRANE_PLATFORM_DIALOG_DIALOG_TEMPLATE_H
#define KESTRANE_PLATFORM_DIALOG_DIALOG_TEMPLATE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/resources.h"

namespace kestrane::platform {

// Ordinals of the predefined control classes in a template's class field.
constexpr WORD kDialogClassButton = 0x0080;
constexpr WORD kDialogClassEdit = 0x0081;
constexpr WORD kDialogClassStatic = 0x0082;
constexpr WORD kDialogClassScrollBar = 0x0084;

struct DialogItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    WORD id = 0;                           // 0xFFFF for the "-1" of controls without one
    NameOrOrdinal windowClass;             // ordinal kDialogClass..., or a class name
    NameOrOrdinal title;                   // text, or an ordinal such as an icon's id
    std::vector<unsigned char> creationData;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    NameOrOrdinal menu;                    // empty text: no menu
    NameOrOrdinal windowClass;             // empty text: the dialog class
    std::u16string title;
    bool hasFont = false;                  // DS_SETFONT: the two fields below are set
    WORD pointSize = 0;
    std::u16string faceName;
    std::vector<DialogItemTemplate> items;
};

// Reads a template from a dialog resource's bytes; std::nullopt when they
// are cut short or malformed, and for a DIALOGEX template, which this
// parser does not read (see IsExtendedDialogTemplate).
std::optional<DialogTemplate> ParseDialogTemplate(const void* data, size_t size);

// Whether the bytes start like a DIALOGEX template (DLGTEMPLATEEX).
bool IsExtendedDialogTemplate(const void* data, size_t size);

}  // namespace kestrane::platform

#endif
