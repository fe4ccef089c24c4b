/*
 * Opens the settings dialog on a headless display and copies out its picture and two click points.
 * HeadlessSettingsDialog writes a speed into control.ini in a temporary profile folder, installs
 * the display with an idle hook, and runs the modal dialog. On its first idle call, TakePicture
 * copies the dialog window's rectangle and pixels into the DialogPicture that g_picture points at.
 * It also records where the speed scroll bar's right arrow and the About button sit. Afterwards
 * the platform, backend and profile folder are reset and the temporary files removed.
 */
#include "support/e2e/headless_dialog.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/profile.h"
#include "core/window.h"
#include "headless/headless_display.h"
#include "host/screen_saver.h"
#include "resources/resource.h"
#include "subset/subset.h"

namespace e2e {
namespace {

// Set only while HeadlessSettingsDialog runs. g_taken limits the copy to the first idle call.
DialogPicture* g_picture = nullptr;
bool g_taken = false;

INT_PTR CALLBACK Settings(HWND d, UINT m, WPARAM w, LPARAM l) { return ScreenSaverConfigureDialog(d, m, w, l); }

uint64_t TakePicture(void*) {
    if (g_taken) return kestrane::platform::kNoDeadline;  // then the run ends
    g_taken = true;
    using kestrane::platform::WindowRecord;
    for (WindowRecord* w : kestrane::platform::TopLevelWindows()) {
        // The dialog is found by its title, and windows with no surface to copy are skipped.
        if (w->title != "Kestrane Screen Saver" || !w->surface) continue;
        g_picture->x = w->x;
        g_picture->y = w->y;
        g_picture->width = w->width;
        g_picture->height = w->height;
        g_picture->pixels = w->surface->pixels;
        HWND bar = GetDlgItem(w->handle, IDC_SPEED_SCROLLBAR);
        WindowRecord* b = kestrane::platform::FindWindowRecord(bar);
        if (b) {
            kestrane::platform::ClipRect r = kestrane::platform::ClientRectInSurface(*b);
            // Five pixels in from the bar's right edge, at its vertical middle.
            g_picture->rightArrowX = r.right - 5;
            g_picture->rightArrowY = (r.top + r.bottom) / 2;
        }
        if (WindowRecord* about = kestrane::platform::FindWindowRecord(GetDlgItem(w->handle, IDC_ABOUT))) {
            kestrane::platform::ClipRect r = kestrane::platform::ClientRectInSurface(*about);
            g_picture->aboutX = (r.left + r.right) / 2;
            g_picture->aboutY = (r.top + r.bottom) / 2;
        }
    }
    return kestrane::platform::kNoDeadline;
}

}  // namespace

DialogPicture HeadlessSettingsDialog(int screenWidth, int screenHeight, int speed) {
    DialogPicture picture;
    char folder[] = "/tmp/kestrane-dialog-XXXXXX";
    // If no folder can be made, the picture comes back empty, with every size zero.
    if (!mkdtemp(folder)) return picture;
    // The profile is written and its folder set before the dialog starts.
    std::ofstream(std::string(folder) + "/control.ini") << "Speed=" << speed << "\n";
    kestrane::platform::SetProfileDirectory(folder);
    kestrane::platform::HeadlessDisplay display(screenWidth, screenHeight, 0);
    kestrane::platform::InstallBackend(&display);
    g_picture = &picture;
    g_taken = false;
    display.SetIdleHook(TakePicture, nullptr);
    // The dialog template and its resources are looked up in the running module.
    hMainInstance = GetModuleHandleA(nullptr);
    DialogBoxParamA(hMainInstance, MAKEINTRESOURCEA(DLG_SETTINGS), nullptr, Settings, 0);
    kestrane::platform::ResetPlatform();
    kestrane::platform::InstallBackend(nullptr);
    kestrane::platform::SetProfileDirectory(nullptr);
    std::remove((std::string(folder) + "/control.ini").c_str());
    rmdir(folder);
    return picture;
}

}  // namespace e2e
