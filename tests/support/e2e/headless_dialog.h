// The settings dialog as the headless display draws it, for holding the
// picture that X11 or Wayland shows against. Kept apart from the displays'
// own headers: this side speaks Win32.
#ifndef KESTRANE_TESTS_E2E_HEADLESS_DIALOG_H
#define KESTRANE_TESTS_E2E_HEADLESS_DIALOG_H

#include <cstdint>
#include <vector>

namespace e2e {

struct DialogPicture {
    int x = 0, y = 0, width = 0, height = 0;  // the dialog's window rectangle on the screen
    std::vector<uint32_t> pixels;             // its picture, 0x00RRGGBB
    // The scroll bar's right arrow and the About button's middle, from the
    // window's top-left corner.
    int rightArrowX = 0, rightArrowY = 0;
    int aboutX = 0, aboutY = 0;
};

// The settings dialog showing `speed`, on a headless screen of this size.
DialogPicture HeadlessSettingsDialog(int screenWidth, int screenHeight, int speed);

}  // namespace e2e

#endif
