#include "gdi/text.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "core/diagnostics.h"
#include "gdi/font_libraries.h"

// A font here is a finished table: every one of the 256 byte values is
// rendered once, when the font is opened, and the FreeType face is closed
// again. Drawing and measuring then only read that table: no FreeType call,
// no allocation and no lock on a redraw, and a Font can be shared freely.
// A dialog font at 8 points costs a few kilobytes of bitmaps.

namespace kestrane::gdi {

namespace {

constexpr int kMinPoints = 1;
// Large enough for any caption or label; small enough that a table of 256
// byte-per-pixel bitmaps stays a few megabytes at worst.
constexpr int kMaxPoints = 72;
constexpr int kDotsPerInch = 96;
// Glyph bitmaps larger than this are not from a sane font at these sizes.
constexpr int kMaxGlyphSide = 1024;

// The built-in font's cell: every byte advances 6 pixels, and all but the
// blanks show the same 5 x 8 box standing on the baseline.
constexpr int kFallbackHeight = 13;
constexpr int kFallbackAscent = 10;
constexpr int kFallbackAdvance = 6;
constexpr int kBoxWidth = 5;
constexpr int kBoxRows = 8;

void ReportFallback(const char* what) {
    platform::WarnOnce("text fallback", std::string(what) +
                                            "; dialog text is drawn as boxes. Install a font, for example "
                                            "with: apt-get install fonts-dejavu-core");
}

int64_t CeilPixels(FT_Pos v26_6) { return (static_cast<int64_t>(v26_6) + 63) / 64; }
int64_t RoundPixels(FT_Pos v26_6) { return (static_cast<int64_t>(v26_6) + 32) / 64; }

// Owns a FreeType library and face for the time it takes to fill the table.
struct FaceHandle {
    const FontLibraries& lib;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit FaceHandle(const FontLibraries& l) : lib(l) {}
    FaceHandle(const FaceHandle&) = delete;
    FaceHandle& operator=(const FaceHandle&) = delete;
    ~FaceHandle() {
        if (face) lib.FT_Done_Face(face);
        if (library) lib.FT_Done_FreeType(library);
    }
};

struct Candidate {
    std::string file;
    int index;
};

// The system's sans-serif fonts, best first, as fontconfig ranks them.
//
// The search loads a configuration of its own and destroys it again rather
// than keep fontconfig's process-wide one: that one stays allocated to the
// end in a form leak checkers cannot follow, and a search happens once per
// size and weight anyway.
std::vector<Candidate> SansSerifCandidates(bool bold) {
    std::vector<Candidate> out;
    const FontLibraries* libraries = LoadFontLibraries();
    if (!libraries) return out;
    const FontLibraries& lib = *libraries;
    FcConfig* config = lib.FcInitLoadConfigAndFonts();
    if (!config) return out;
    FcPattern* pattern = lib.FcPatternCreate();
    if (!pattern) {
        lib.FcConfigDestroy(config);
        return out;
    }
    lib.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    lib.FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    lib.FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    lib.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (lib.FcConfigSubstitute(config, pattern, FcMatchPattern)) {
        lib.FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcFontSet* set = lib.FcFontSort(config, pattern, FcTrue, nullptr, &result)) {
            // The first few are enough: past them fontconfig is offering
            // fonts that only cover other scripts.
            for (int i = 0; i < set->nfont && out.size() < 8; ++i) {
                FcChar8* file = nullptr;
                int index = 0;
                int slant = FC_SLANT_ROMAN;
                if (lib.FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
                    continue;
                lib.FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                lib.FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
                if (slant != FC_SLANT_ROMAN) continue;
                out.push_back({reinterpret_cast<const char*>(file), index});
            }
            lib.FcFontSetDestroy(set);
        }
    }
    lib.FcPatternDestroy(pattern);
    lib.FcConfigDestroy(config);
    return out;
}

}  // namespace

// Fills Font's table, from a font file or as the built-in font.
class FontLoader {
public:
    static std::shared_ptr<Font> Fallback() {
        std::shared_ptr<Font> font(new Font());
        font->fallback_ = true;
        font->metrics_ = TextMetrics{kFallbackHeight, kFallbackAscent, kFallbackHeight - kFallbackAscent,
                                     kFallbackAdvance};
        // One box bitmap, shared by every glyph that shows it.
        font->ink_.assign(static_cast<size_t>(kBoxWidth) * kBoxRows, 0);
        for (int r = 0; r < kBoxRows; ++r)
            for (int c = 0; c < kBoxWidth; ++c)
                if (r == 0 || r == kBoxRows - 1 || c == 0 || c == kBoxWidth - 1)
                    font->ink_[static_cast<size_t>(r) * kBoxWidth + c] = 1;
        for (int code = 0; code < 256; ++code) {
            Font::Glyph& g = font->glyphs_[code];
            g.advance = kFallbackAdvance;
            if (code == 0x20 || code == 0xA0) continue;  // blanks stay blank
            g.top = kBoxRows;
            g.width = kBoxWidth;
            g.rows = kBoxRows;
            g.offset = 0;
        }
        return font;
    }

    // nullptr when the file is not a scalable font with Latin letters.
    static std::shared_ptr<Font> FromFile(const std::string& path, int index, int points, bool bold) {
        const FontLibraries* libraries = LoadFontLibraries();
        if (!libraries) return nullptr;
        const FontLibraries& lib = *libraries;
        FaceHandle h(lib);
        if (lib.FT_Init_FreeType(&h.library) != 0) return nullptr;
        if (lib.FT_New_Face(h.library, path.c_str(), index, &h.face) != 0) return nullptr;
        FT_Face face = h.face;
        if (!FT_IS_SCALABLE(face)) return nullptr;
        if (lib.FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return nullptr;
        // A symbol font cannot stand in for a dialog font.
        if (lib.FT_Get_Char_Index(face, 'A') == 0 || lib.FT_Get_Char_Index(face, 'a') == 0) return nullptr;
        if (lib.FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(points) * 64, kDotsPerInch, kDotsPerInch) != 0)
            return nullptr;

        std::shared_ptr<Font> font(new Font());
        font->file_ = path;
        // GDI's simulated bold: each glyph is drawn again one pixel to the
        // right and advances one pixel more.
        const bool embolden = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
        const int extra = embolden ? 1 : 0;

        for (int code = 0; code < 256; ++code) {
            // Bytes are Latin-1, whose code points are Unicode's first 256.
            const FT_UInt glyphIndex = lib.FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
            if (!RenderGlyph(lib, face, glyphIndex, extra, *font, font->glyphs_[code]) &&
                !RenderGlyph(lib, face, 0, extra, *font, font->glyphs_[code]))
                font->glyphs_[code] = Font::Glyph{};
        }
        for (const Font::Glyph& g : font->glyphs_) font->minLeft_ = std::min(font->minLeft_, g.left);

        font->metrics_ = MetricsOf(lib, face, *font, extra);
        return font;
    }

private:
    // Renders one glyph into the table; false if FreeType cannot.
    static bool RenderGlyph(const FontLibraries& lib, FT_Face face, FT_UInt glyphIndex, int extra, Font& font,
                            Font::Glyph& g) {
        if (lib.FT_Load_Glyph(face, glyphIndex, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return false;
        FT_GlyphSlot slot = face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && lib.FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
            return false;
        const FT_Bitmap& bm = slot->bitmap;
        const int width = static_cast<int>(bm.width);
        const int rows = static_cast<int>(bm.rows);
        if (width > kMaxGlyphSide || rows > kMaxGlyphSide) return false;
        const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
        const bool gray = bm.pixel_mode == FT_PIXEL_MODE_GRAY;
        if (width > 0 && rows > 0 && !mono && !gray) return false;

        g = Font::Glyph{};
        g.advance = static_cast<int32_t>(std::max<int64_t>(0, RoundPixels(slot->advance.x))) + extra;
        if (width == 0 || rows == 0 || !bm.buffer) return true;

        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = width + extra;
        g.rows = rows;
        g.offset = static_cast<uint32_t>(font.ink_.size());
        font.ink_.resize(font.ink_.size() + static_cast<size_t>(g.width) * rows, 0);
        uint8_t* out = font.ink_.data() + g.offset;
        // A negative pitch means the rows are stored bottom-up.
        const int pitch = bm.pitch;
        const unsigned char* top = pitch >= 0 ? bm.buffer : bm.buffer + static_cast<ptrdiff_t>(rows - 1) * -pitch;
        for (int r = 0; r < rows; ++r) {
            const unsigned char* row = top + static_cast<ptrdiff_t>(r) * pitch;
            for (int c = 0; c < width; ++c) {
                const bool on = mono ? (row[c >> 3] >> (7 - (c & 7))) & 1 : row[c] >= 128;
                if (!on) continue;
                out[static_cast<size_t>(r) * g.width + c] = 1;
                if (extra) out[static_cast<size_t>(r) * g.width + c + 1] = 1;
            }
        }
        return true;
    }

    // GDI takes a TrueType font's ascent and descent from the OS/2 table's
    // Windows values, and its average width from the same table.
    static TextMetrics MetricsOf(const FontLibraries& lib, FT_Face face, const Font& font, int extra) {
        const FT_Size_Metrics& sm = face->size->metrics;
        int64_t ascent = CeilPixels(sm.ascender);
        int64_t descent = CeilPixels(-sm.descender);
        int64_t average = 0;
        const auto* os2 = static_cast<const TT_OS2*>(lib.FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF) {
            if (os2->usWinAscent + os2->usWinDescent > 0) {
                ascent = CeilPixels(lib.FT_MulFix(os2->usWinAscent, sm.y_scale));
                descent = CeilPixels(lib.FT_MulFix(os2->usWinDescent, sm.y_scale));
            }
            if (os2->xAvgCharWidth > 0)
                average = RoundPixels(lib.FT_MulFix(os2->xAvgCharWidth, sm.x_scale)) + extra;
        }
        if (average <= 0) {
            // No usable table: the letters' own average.
            int64_t sum = 0;
            for (int c = 'a'; c <= 'z'; ++c) sum += font.glyphs_[c].advance + font.glyphs_[c - 'a' + 'A'].advance;
            average = (sum + 26) / 52;
        }
        ascent = std::clamp<int64_t>(ascent, 1, 4 * kMaxGlyphSide);
        descent = std::clamp<int64_t>(descent, 0, 4 * kMaxGlyphSide);
        average = std::clamp<int64_t>(average, 1, 4 * kMaxGlyphSide);
        return TextMetrics{static_cast<int>(ascent + descent), static_cast<int>(ascent), static_cast<int>(descent),
                           static_cast<int>(average)};
    }
};

namespace {

std::mutex registryMutex;
// Fonts live for the whole run: a program opens a handful, and a dialog
// opened again finds its font ready.
std::map<std::string, std::shared_ptr<Font>>& Registry() {
    static auto* fonts = new std::map<std::string, std::shared_ptr<Font>>();
    return *fonts;
}

}  // namespace

std::shared_ptr<Font> Font::Open(const std::string& faceName, int pointSize, bool bold) {
    // Every face name gets the same font: see the header.
    (void)faceName;
    const int points = std::clamp(pointSize, kMinPoints, kMaxPoints);
    const std::string key = "sans:" + std::to_string(points) + (bold ? ":bold" : ":regular");
    std::lock_guard<std::mutex> lock(registryMutex);
    std::shared_ptr<Font>& slot = Registry()[key];
    if (slot) return slot;
    for (const Candidate& c : SansSerifCandidates(bold))
        if ((slot = FontLoader::FromFile(c.file, c.index, points, bold))) return slot;
    ReportFallback("no usable sans-serif font found through fontconfig");
    slot = FontLoader::Fallback();
    return slot;
}

std::shared_ptr<Font> Font::OpenFile(const std::string& path, int pointSize, bool bold) {
    const int points = std::clamp(pointSize, kMinPoints, kMaxPoints);
    const std::string key = "file:" + std::to_string(points) + (bold ? ":bold:" : ":regular:") + path;
    std::lock_guard<std::mutex> lock(registryMutex);
    std::shared_ptr<Font>& slot = Registry()[key];
    if (slot) return slot;
    if ((slot = FontLoader::FromFile(path, 0, points, bold))) return slot;
    const std::string what = "cannot load the font file \"" + path + "\"";
    ReportFallback(what.c_str());
    slot = FontLoader::Fallback();
    return slot;
}

int Font::Width(std::string_view text) const {
    int64_t width = 0;
    for (const char c : text) {
        width += glyphs_[static_cast<unsigned char>(c)].advance;
        if (width >= INT_MAX) return INT_MAX;
    }
    return static_cast<int>(width);
}

void Font::Draw(const Surface& s, const ClipRect& clip, int x, int baselineY, std::string_view text,
                uint32_t color) const {
    if (text.empty() || !s.pixels || s.width <= 0 || s.height <= 0 || s.stride < s.width) return;

    // The visible window: the clip, the surface and the line's box.
    int64_t advance = 0;
    for (const char c : text) advance += glyphs_[static_cast<unsigned char>(c)].advance;
    const int64_t left = std::max<int64_t>({clip.left, 0, x});
    const int64_t right = std::min<int64_t>({clip.right, s.width, int64_t{x} + advance});
    const int64_t top = std::max<int64_t>({clip.top, 0, int64_t{baselineY} - metrics_.ascent});
    const int64_t bottom = std::min<int64_t>({clip.bottom, s.height, int64_t{baselineY} + metrics_.descent});
    if (left >= right || top >= bottom) return;

    int64_t pen = x;
    for (const char ch : text) {
        // No later glyph can reach into the window once this one starts
        // past it, however far left a glyph's ink hangs.
        if (pen + minLeft_ >= right) break;
        const Glyph& g = glyphs_[static_cast<unsigned char>(ch)];
        const int64_t gx = pen + g.left;
        const int64_t gy = int64_t{baselineY} - g.top;
        pen += g.advance;
        const int64_t c0 = std::max<int64_t>(0, left - gx);
        const int64_t c1 = std::min<int64_t>(g.width, right - gx);
        const int64_t r0 = std::max<int64_t>(0, top - gy);
        const int64_t r1 = std::min<int64_t>(g.rows, bottom - gy);
        if (c0 >= c1 || r0 >= r1) continue;
        for (int64_t r = r0; r < r1; ++r) {
            const uint8_t* ink = ink_.data() + g.offset + static_cast<size_t>(r) * g.width;
            uint32_t* row = s.pixels + static_cast<size_t>(gy + r) * s.stride + gx;
            for (int64_t c = c0; c < c1; ++c)
                if (ink[c]) row[c] = color;
        }
    }
}

BaseUnits DialogBaseUnits(const Font& font) {
    static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    return BaseUnits{(font.Width(kLetters) / 26 + 1) / 2, font.Metrics().height};
}

namespace {

bool IsBlank(char c) { return c == ' '; }

void WrapParagraph(const Font& font, std::string_view p, int maxWidth, std::vector<std::string>& lines) {
    size_t end = p.size();
    while (end > 0 && IsBlank(p[end - 1])) --end;
    if (end == 0) {
        lines.emplace_back();
        return;
    }
    const auto advance = [&font](char c) -> int64_t { return font.Width(std::string_view(&c, 1)); };

    size_t start = 0;
    while (start < end) {
        // Take whole words (with the blanks before them) while they fit.
        int64_t width = 0;
        size_t fit = start;
        for (size_t j = start; j < end;) {
            int64_t w = width;
            size_t k = j;
            while (k < end && IsBlank(p[k])) w += advance(p[k++]);
            while (k < end && !IsBlank(p[k])) w += advance(p[k++]);
            if (w > maxWidth) break;
            width = w;
            fit = j = k;
        }
        if (fit == start) {
            // Not even the first word fits: break it between characters,
            // keeping at least one so every line makes progress.
            int64_t w = advance(p[start]);
            fit = start + 1;
            while (fit < end && w + advance(p[fit]) <= maxWidth) w += advance(p[fit++]);
        }
        lines.emplace_back(p.substr(start, fit - start));
        start = fit;
        while (start < end && IsBlank(p[start])) ++start;
    }
}

}  // namespace

std::vector<std::string> WrapText(const Font& font, std::string_view text, int maxWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        WrapParagraph(font, text.substr(start, end - start), maxWidth, lines);
        if (end == text.size()) break;
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

}  // namespace kestrane::gdi
