/*
 * Registers the Button, Static and ScrollBar classes with their procedures under the given
 * instance; only the procedure, instance and name are set in each class.
 */
#include "dialog/controls.h"

namespace kestrane::dialog {

void RegisterControlClasses(HINSTANCE instance) {
    struct {
        const char* name;
        WNDPROC proc;
    } const classes[] = {{"Button", ButtonProc}, {"Static", StaticProc}, {"ScrollBar", ScrollBarProc}};
    for (const auto& c : classes) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = c.proc;
        wc.hInstance = instance;
        wc.lpszClassName = c.name;
        RegisterClassA(&wc);  // fails harmlessly when registered already
    }
}

}  // namespace kestrane::dialog
