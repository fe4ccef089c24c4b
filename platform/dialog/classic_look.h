// The classic look of dialogs and controls: grey faces, raised and sunken
// edges, a dark blue caption. Everything is drawn straight into a window's
// surface through a Canvas.
#ifndef KESTRANE_PLATFORM_CLASSIC_LOOK_H
#define KESTRANE_PLATFORM_CLASSIC_LOOK_H

#include <windows.h>

#include <memory>
#include <string_view>

#include "gdi/raster.h"
#include "gdi/text.h"

namespace kestrane::platform {
struct WindowRecord;
}

namespace kestrane::dialog {

constexpr uint32_t kFace = 0xC0C0C0;
constexpr uint32_t kHighlight = 0xFFFFFF;
constexpr uint32_t kShadow = 0x808080;
constexpr uint32_t kDarkShadow = 0x000000;
constexpr uint32_t kText = 0x000000;
constexpr uint32_t kGrayText = 0x808080;
constexpr uint32_t kActiveCaption = 0x000080;
constexpr uint32_t kInactiveCaption = 0x808080;
constexpr uint32_t kCaptionText = 0xFFFFFF;
constexpr uint32_t kInactiveCaptionText = 0xC0C0C0;

// Drawing on one window. Coordinates are the window's client coordinates,
// or, for a canvas of the whole window, coordinates from its top-left
// corner. Whatever is drawn is reported to the display when the canvas ends.
class Canvas {
public:
    static bool ForClient(platform::WindowRecord& window, Canvas* canvas);
    static bool ForWholeWindow(platform::WindowRecord& window, Canvas* canvas);
    ~Canvas();

    void Fill(int left, int top, int right, int bottom, uint32_t color);
    void Fill(const RECT& r, uint32_t color) { Fill(r.left, r.top, r.right, r.bottom, color); }
    void Pixel(int x, int y, uint32_t color) { Fill(x, y, x + 1, y + 1, color); }
    // A frame one pixel wide: top and left edges in one colour, bottom and
    // right in another.
    void Frame(const RECT& r, uint32_t topLeft, uint32_t bottomRight);
    // Two-pixel edges: a raised button or a sunken well.
    void RaisedEdge(const RECT& r);
    void SunkenEdge(const RECT& r);
    void DottedFrame(const RECT& r, uint32_t color);
    void Text(const gdi::Font& font, int x, int baseline, std::string_view text, uint32_t color);
    // Grey text with a white shadow, for disabled controls.
    void DisabledText(const gdi::Font& font, int x, int baseline, std::string_view text);
    // A solid triangle pointing left or right, centred in r.
    void Arrow(const RECT& r, bool right, uint32_t color);

private:
    platform::WindowRecord* owner_ = nullptr;
    gdi::Surface surface_{0, 0, nullptr, 0};
    gdi::ClipRect clip_{0, 0, 0, 0};
    int ox_ = 0;
    int oy_ = 0;
    bool drew_ = false;
};

// The font a dialog and its controls use: the dialog's (its template's);
// the 8-point dialog font outside a dialog.
std::shared_ptr<gdi::Font> WindowFont(HWND window);

// Hands the window side this look's painter of window frames. Called at
// start-up.
void StartClassicLook();

}  // namespace kestrane::dialog

#endif
