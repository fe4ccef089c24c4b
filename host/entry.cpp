// The framework's entry point: one run is the settings dialog, a saver or a
// preview, chosen by the command line.
#include <windows.h>

#include "host/saver_window.h"
#include "host/screen_saver.h"
#include "host/start_mode.h"
#include "resources/resource.h"

HINSTANCE hMainInstance = nullptr;

namespace {

// The program's dialog procedure returns BOOL; the dialog manager wants
// INT_PTR. A thunk keeps both signatures honest.
INT_PTR CALLBACK ConfigureDialogThunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return ScreenSaverConfigureDialog(dialog, message, wParam, lParam);
}

int RunSettings(HWND owner) {
    if (!RegisterDialogClasses(hMainInstance)) return 0;
    DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(DLG_SETTINGS), owner, ConfigureDialogThunk, 0);
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    hMainInstance = instance;
    const StartRequest request = ParseStartMode(commandLine);
    switch (request.mode) {
        case StartMode::Configure:
            return RunSettings(request.ownedByForeground ? GetForegroundWindow() : nullptr);
        case StartMode::Saver:
            return RunFullScreenSaver();
        case StartMode::Preview:
            return RunPreviewSaver(reinterpret_cast<HWND>(request.window));
        case StartMode::ChangePassword:
        case StartMode::None:
            break;
    }
    return 0;
}
