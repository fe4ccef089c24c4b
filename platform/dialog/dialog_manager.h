// Modal dialogs: created from compiled templates or built in code (message
// boxes), run in a modal loop with their owner disabled.
#ifndef KESTRANE_PLATFORM_DIALOG_MANAGER_H
#define KESTRANE_PLATFORM_DIALOG_MANAGER_H

#include <windows.h>

#include <memory>

#include "core/window.h"
#include "gdi/text.h"

namespace kestrane::dialog {

extern const char kDialogClassName[];

// A dialog's part of its window record.
struct DialogState : platform::WindowExtension {
    DLGPROC procedure = nullptr;
    std::shared_ptr<gdi::Font> font;  // the dialog's and its controls'
    bool ended = false;
    INT_PTR result = 0;
};

// Registers the dialog class and the control classes.
void RegisterDialogClasses(HINSTANCE instance);
// Makes `window` (of kDialogClassName) a dialog run by `procedure`.
void AttachDialog(HWND window, DLGPROC procedure, std::shared_ptr<gdi::Font> font);
// Shows the dialog, disables the owner, runs messages until EndDialog and
// returns its result; the dialog is destroyed then.
INT_PTR RunModal(HWND dialog, HWND owner);

}  // namespace kestrane::dialog

#endif
