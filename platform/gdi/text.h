// Text for the dialogs: control labels, the About text, message boxes and
// captions. Glyphs come from a sans-serif font found through fontconfig and
// rendered by FreeType as hinted monochrome bitmaps: a pixel is either the
// text colour or left alone, which is the classic dialog look and keeps every
// drawing exact and repeatable.
#ifndef KESTRANE_PLATFORM_GDI_TEXT_H
#define KESTRANE_PLATFORM_GDI_TEXT_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gdi/raster.h"

namespace kestrane::gdi {

// In pixels. height == ascent + descent, the distance between two lines.
struct TextMetrics {
    int height;
    int ascent;
    int descent;
    int averageCharWidth;
};

// Text is 8-bit: bytes 0x20..0x7E are ASCII and bytes 0x80..0xFF Latin-1.
// Bytes the font has no glyph for (control characters among them) draw as
// the font's missing-glyph box, as GDI's TextOut does.
class Font {
public:
    // The font that stands for `faceName` at `pointSize` at 96 dots per inch,
    // bold or not. Every face name ("MS Sans Serif", "MS Shell Dlg", "Tahoma",
    // "Arial", anything else) maps to the system's sans-serif font, so a
    // dialog looks the same whatever face its template names. Sizes are
    // clamped to 1..72 points. Fonts are shared: the same request returns the
    // same font.
    //
    // Never fails: when no usable font file is found, the result is the
    // built-in font (IsFallback()), and the first time that happens a line on
    // stderr says which package to install.
    static std::shared_ptr<Font> Open(const std::string& faceName, int pointSize, bool bold = false);

    // The same from one font file (face index 0), without asking fontconfig:
    // for a pinned font and for tests. A file that cannot be loaded as a
    // scalable font gives the built-in font, like Open.
    static std::shared_ptr<Font> OpenFile(const std::string& path, int pointSize, bool bold = false);

    const TextMetrics& Metrics() const { return metrics_; }

    // Advance width of one line, pixels: the sum of the characters' advances
    // (no kerning, so Width(a + b) == Width(a) + Width(b)). Saturates at
    // INT_MAX for absurdly long text.
    int Width(std::string_view text) const;

    // Draws one line with its baseline at y = baselineY, the first character's
    // origin at x. Ink lands only inside the line's box
    // [x, x + Width(text)) x [baselineY - ascent, baselineY + descent), the
    // clip and the surface: a control that erases its text box before
    // redrawing never leaves stray pixels behind. Any coordinates are fine.
    void Draw(const Surface& s, const ClipRect& clip, int x, int baselineY, std::string_view text,
              uint32_t color) const;

    // True for the built-in font: fixed metrics (height 13, ascent 10,
    // descent 3, every character 6 pixels wide), glyphs drawn as boxes.
    bool IsFallback() const { return fallback_; }

    // The font file the glyphs came from; empty for the built-in font.
    const std::string& File() const { return file_; }

private:
    friend class FontLoader;

    // A glyph's bitmap sits in ink_ at `offset`, `width` x `rows` bytes, one
    // byte (0 or 1) per pixel; its top-left pixel is at (left, -top) from the
    // pen position on the baseline.
    struct Glyph {
        int32_t advance = 0;
        int32_t left = 0;
        int32_t top = 0;
        int32_t width = 0;
        int32_t rows = 0;
        uint32_t offset = 0;
    };

    Font() = default;

    std::array<Glyph, 256> glyphs_{};
    std::vector<uint8_t> ink_;
    TextMetrics metrics_{};
    int32_t minLeft_ = 0;  // the most any glyph reaches left of its origin (<= 0)
    bool fallback_ = false;
    std::string file_;
};

// Windows' dialog base units for a font: cx = (width of "A..Za..z" / 26 + 1) / 2,
// cy = text height. Dialog units convert to pixels as x * cx / 4, y * cy / 8.
struct BaseUnits {
    int cx;
    int cy;
};
BaseUnits DialogBaseUnits(const Font& font);

// Splits text into lines that fit maxWidth pixels. "\n", "\r\n" and a lone
// "\r" always break, so n breaks give n + 1 lines and an empty line stays an
// empty line. Otherwise lines break at blanks (spaces); the blanks at a break
// are dropped, and so are blanks that end a paragraph, while blanks that
// start one are kept. A word wider than maxWidth is broken between
// characters, at least one character per line.
std::vector<std::string> WrapText(const Font& font, std::string_view text, int maxWidth);

}  // namespace kestrane::gdi

#endif
