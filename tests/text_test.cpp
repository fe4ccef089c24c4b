/*
 * Tests the text module's fonts, drawing and wrapping by drawing into guarded surfaces. Font::Open
 * should map every dialog face name to one shared sans-serif font per size and weight, and
 * Font::OpenFile should give the built-in box font when a file cannot load. Drawing is checked for
 * ink colour, line-box bounds, clipping, translation and extreme coordinates, across three faces.
 * WrapText is checked with the box font, whose fixed 6-pixel cells turn the expected line breaks
 * into plain arithmetic. The tests of the real font need a system sans-serif font installed.
 */
#include "gdi/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gdi/raster.h"
#include "support/guarded_surface.h"

namespace {

using kestrane::gdi::BaseUnits;
using kestrane::gdi::ClipRect;
using kestrane::gdi::DialogBaseUnits;
using kestrane::gdi::Font;
using kestrane::gdi::Surface;
using kestrane::gdi::SurfaceBounds;
using kestrane::gdi::TextMetrics;
using kestrane::gdi::WrapText;

// Paper and ink differ, so any pixel that is not kPaper was drawn by text. The ink checks compare
// against kInk exactly, so any blended edge pixel fails them.
constexpr uint32_t kPaper = 0x00c0c0c0;
constexpr uint32_t kInk = 0x00000080;

const char kHelpText[] =
    "Not enough memory to start Help.\n\n"
    "Quit one or more applications to increase available memory, and then try again.";

// A paper-coloured surface in a guard frame.
class Canvas : public GuardedSurface {
public:
    // Uses GuardedSurface's default padding of 3, so the stride exceeds the width and stride
    // errors land in guard pixels.
    Canvas(int width, int height) : GuardedSurface(width, height, kPaper) {}

    bool inked(int x, int y) const { return at(x, y) != kPaper; }

    int InkCount() const {
        int n = 0;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) n += inked(x, y);
        return n;
    }
};

std::shared_ptr<Font> DialogFont() { return Font::Open("MS Sans Serif", 8); }

// The built-in font, reached the way a user reaches it: a font file that
// does not load. Its fixed 6-pixel cells make widths plain arithmetic.
std::shared_ptr<Font> BoxFont() { return Font::OpenFile("/nonexistent/kestrane-no-such-font.ttf", 8); }

// ---------------------------------------------------------------- opening

TEST(FontOpen, DialogFaceNamesShareOneRealSansSerifFont) {
    const std::shared_ptr<Font> font = DialogFont();
    ASSERT_NE(font, nullptr);
    ASSERT_FALSE(font->IsFallback()) << "no sans-serif font found: apt-get install fonts-dejavu-core";
    EXPECT_FALSE(font->File().empty());
    // Unknown and empty names are included. Each must give the very same shared object, since
    // shared_ptr equality compares pointers.
    for (const char* name : {"MS Sans Serif", "MS Shell Dlg", "Tahoma", "Arial", "No Such Face 12345", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Font::Open(name, 8), font);
    }
    const std::shared_ptr<Font> bold = Font::Open("MS Sans Serif", 8, true);
    EXPECT_NE(bold, font);
    EXPECT_EQ(Font::Open("Tahoma", 8, true), bold);
    // Bold shows in heavier strokes, whatever the system's sans-serif font
    // is; its advances need not grow (Noto Sans gives bold and regular
    // "Cancel" the same 34 pixels at 8 points).
    auto ink = [](const Font& f) {
        Canvas canvas(80, 24);
        const Surface s = canvas.surface();
        f.Draw(s, SurfaceBounds(s), 2, 18, "Cancel", kInk);
        return canvas.InkCount();
    };
    EXPECT_GT(ink(*bold), ink(*font));
}

TEST(FontOpen, SizesAreClampedAndOrdered) {
    // Sizes below 1 must give the 1-point font and sizes above 72 the 72-point font. Pointer
    // equality shows they are that same object.
    EXPECT_EQ(Font::Open("MS Sans Serif", 0), Font::Open("MS Sans Serif", 1));
    EXPECT_EQ(Font::Open("MS Sans Serif", INT_MIN), Font::Open("MS Sans Serif", 1));
    EXPECT_EQ(Font::Open("MS Sans Serif", INT_MAX), Font::Open("MS Sans Serif", 72));
    int previous = 0;
    for (int points : {1, 6, 8, 12, 24, 72}) {
        SCOPED_TRACE(points);
        const std::shared_ptr<Font> font = Font::Open("MS Sans Serif", points);
        const TextMetrics& m = font->Metrics();
        EXPECT_EQ(m.ascent + m.descent, m.height);
        // Heights may stay equal between sizes but never shrink. previous starts at 0, so the
        // first size only needs a non-negative height.
        EXPECT_GE(m.height, previous);
        EXPECT_GT(font->Width("About"), 0);
        previous = m.height;
    }
}

// ---------------------------------------------------------------- metrics

TEST(FontMetrics, DialogFontLooksLikeAnEightPointDialogFont) {
    for (bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        const std::shared_ptr<Font> font = Font::Open("MS Sans Serif", 8, bold);
        const TextMetrics& m = font->Metrics();
        EXPECT_GE(m.height, 11);
        EXPECT_LE(m.height, 16);
        EXPECT_EQ(m.ascent + m.descent, m.height);
        EXPECT_GT(m.ascent, m.descent);
        EXPECT_GT(m.descent, 0);
        EXPECT_GE(m.averageCharWidth, 5);
        EXPECT_LE(m.averageCharWidth, 8);

        // cy is expected to be the full line height, and cx to lie in the same range as the
        // average character width.
        const BaseUnits units = DialogBaseUnits(*font);
        EXPECT_GE(units.cx, 5);
        EXPECT_LE(units.cx, 8);
        EXPECT_EQ(units.cy, m.height);
    }
}

TEST(FontMetrics, WidthIsAdditiveAndGrowsWithText) {
    for (const std::shared_ptr<Font>& font : {DialogFont(), BoxFont()}) {
        SCOPED_TRACE(font->IsFallback() ? "boxes" : font->File());
        EXPECT_EQ(font->Width(""), 0);
        EXPECT_GT(font->Width(" "), 0);
        const std::string text = "Speed Slow Fast OK Cancel About";
        // Every extra character, the blank included, must add at least one pixel, so no character
        // measures zero.
        for (size_t n = 1; n <= text.size(); ++n)
            EXPECT_GT(font->Width(std::string_view(text).substr(0, n)),
                      font->Width(std::string_view(text).substr(0, n - 1)))
                << n;
        // The layout code measures pieces and adds them up.
        EXPECT_EQ(font->Width("OKCancel"), font->Width("OK") + font->Width("Cancel"));
        // Every byte measures, the Latin-1 half and control bytes included.
        for (int c = 1; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            // Each byte from 1 to 255 is measured alone. A width must come back, never a negative
            // one.
            EXPECT_GE(font->Width(std::string_view(&ch, 1)), 0) << c;
        }
    }
}

// ---------------------------------------------------------------- drawing

enum class Face { Regular, Bold, Boxes };

std::shared_ptr<Font> FontFor(Face face) {
    switch (face) {
        case Face::Regular: return DialogFont();
        case Face::Bold: return Font::Open("MS Sans Serif", 8, true);
        case Face::Boxes: return BoxFont();
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}

std::string AllBytes() {
    std::string s;
    // Gives 255 characters, one of every byte value except 0.
    for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
    return s;
}

class TextDraw : public ::testing::TestWithParam<Face> {
protected:
    // Each test object opens its face from the parameter before the test body runs.
    std::shared_ptr<Font> font = FontFor(GetParam());
};

// Ink has the given colour and stays inside the line's box, so a control
// that erases its text box leaves nothing behind.
TEST_P(TextDraw, InkStaysInTheLineBox) {
    const std::string latin1 = "\xc5ngstr\xf6m caf\xe9 \xc0\xc9\xce\xd5\xdc \xa9 \xb5";
    // "J" and the accented capitals reach out of their cells in the dialog font.
    const std::string samples[] = {"OK", "Speed", "Cancel", "About", "Just", "jjj gg (Qy) _|", latin1,
                                   "\x01\t\x7f\x80\x9f", AllBytes()};
    for (const std::string& text : samples) {
        SCOPED_TRACE(text);
        const TextMetrics& m = font->Metrics();
        // The baseline sits one ascent below row 4, leaving free rows above and below the line box
        // to catch stray ink. With the box font (ascent 10, descent 3, height 13), the baseline is
        // 14 and the box covers rows 4 to 16 of a 25-row canvas.
        const int x = 7, baseline = 4 + m.ascent;
        // right is the origin plus the advance. Ink must stay strictly left of it.
        const int right = x + font->Width(text);
        // The width is capped at 4000 columns. The extra 10 columns catch ink drawn past the
        // advance.
        Canvas canvas(std::min(right + 10, 4000), m.height + 12);
        Surface s = canvas.surface();
        font->Draw(s, SurfaceBounds(s), x, baseline, text, kInk);
        EXPECT_TRUE(canvas.GuardsIntact());
        EXPECT_GT(canvas.InkCount(), 0);
        for (int py = 0; py < canvas.height(); ++py) {
            for (int px = 0; px < canvas.width(); ++px) {
                if (!canvas.inked(px, py)) continue;
                // ASSERT stops at the first bad pixel instead of reporting every one.
                ASSERT_EQ(canvas.at(px, py), kInk);
                ASSERT_TRUE(px >= x && px < right && py >= baseline - m.ascent && py < baseline + m.descent)
                    << "ink at " << px << "," << py;
            }
        }
    }
}

TEST_P(TextDraw, BlanksAndEmptyTextDrawNothing) {
    Canvas canvas(100, 30);
    Surface s = canvas.surface();
    // All four strings are drawn in turn on one canvas, which must stay untouched.
    for (const char* text : {"", " ", "     ", "\xa0"}) font->Draw(s, SurfaceBounds(s), 5, 20, text, kInk);
    EXPECT_EQ(canvas.InkCount(), 0);
}

TEST_P(TextDraw, RedrawIsIdentical) {
    Canvas first(60, 30), second(60, 30);
    Surface a = first.surface(), b = second.surface();
    font->Draw(a, SurfaceBounds(a), 3, 17, "OK", kInk);
    font->Draw(b, SurfaceBounds(b), 3, 17, "OK", kInk);
    // operator== compares whole buffers, guards included, so the same call must reproduce every
    // pixel.
    EXPECT_TRUE(first == second);
    EXPECT_GT(first.InkCount(), 0);
    // Drawn over itself, text changes nothing: no blending, no darkening.
    font->Draw(a, SurfaceBounds(a), 3, 17, "OK", kInk);
    EXPECT_TRUE(first == second);
}

// A clip cuts the text, never moves it: the clipped drawing is the whole
// drawing restricted to the clip, and so is text hanging off the surface.
TEST_P(TextDraw, ClippingRestrictsWithoutMoving) {
    // "J" hangs left of its origin: a clip edge just before it must not cut it.
    const char* text = "Speed  Slow  Fast  OK  Cancel  About  JJ";
    const int width = 300, height = 24, x = 4, baseline = 16;
    Canvas whole(width, height);
    Surface ws = whole.surface();
    font->Draw(ws, SurfaceBounds(ws), x, baseline, text, kInk);
    // The whole text must fit, or the clip and shift checks below would compare against a picture
    // already cut at the right edge.
    ASSERT_LT(x + font->Width(text), width);

    // The clips cover the full surface, inner bands, a single pixel, empty and inverted
    // rectangles, rectangles wholly off the surface, and the full int range.
    const ClipRect clips[] = {
        {0, 0, width, height},         {10, 0, 50, height},        {0, 0, width, baseline},
        {0, baseline, width, height},  {23, 9, 24, 10},            {-100, -100, 40, 12},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},                      {30, 5, 30, 20},
        {50, 20, 10, 5},               {width, 0, width + 50, height}, {-50, -50, 0, 0},
    };
    for (const ClipRect& c : clips) {
        SCOPED_TRACE(::testing::Message() << "clip " << c.left << "," << c.top << "," << c.right << ","
                                          << c.bottom);
        Canvas clipped(width, height);
        Surface s = clipped.surface();
        font->Draw(s, c, x, baseline, text, kInk);
        EXPECT_TRUE(clipped.GuardsIntact());
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                // inside uses the clip as given, so an empty or inverted clip has no inside and
                // the canvas must stay paper.
                const bool inside = px >= c.left && px < c.right && py >= c.top && py < c.bottom;
                ASSERT_EQ(clipped.at(px, py), inside ? whole.at(px, py) : kPaper) << px << "," << py;
            }
    }

    // Every vertical clip edge, from either side.
    for (int edge = 0; edge <= width; ++edge) {
        // edge runs from 0 to width inclusive, so both empty halves are tried. The two halves
        // together must equal the whole drawing.
        SCOPED_TRACE(::testing::Message() << "edge " << edge);
        Canvas left(width, height), right(width, height);
        Surface ls = left.surface(), rs = right.surface();
        font->Draw(ls, ClipRect{0, 0, edge, height}, x, baseline, text, kInk);
        font->Draw(rs, ClipRect{edge, 0, width, height}, x, baseline, text, kInk);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                ASSERT_EQ(left.at(px, py), px < edge ? whole.at(px, py) : kPaper) << px << "," << py;
                ASSERT_EQ(right.at(px, py), px >= edge ? whole.at(px, py) : kPaper) << px << "," << py;
            }
    }

    // Moving the origin must move the picture unchanged. Pixels whose source lies off the whole
    // canvas must be paper, which holds because the whole text fits.
    const int shifts[][2] = {{-3, 0}, {0, -5}, {-37, -9}, {-100, 4}, {150, 11}, {5, -14}};
    for (const auto& d : shifts) {
        SCOPED_TRACE(::testing::Message() << "shift " << d[0] << "," << d[1]);
        Canvas moved(width, height);
        Surface s = moved.surface();
        font->Draw(s, SurfaceBounds(s), x + d[0], baseline + d[1], text, kInk);
        EXPECT_TRUE(moved.GuardsIntact());
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                // For the shift (-37,-9), moved pixel (10,2) must equal whole pixel (47,11).
                const int sx = px - d[0], sy = py - d[1];
                const bool known = sx >= 0 && sx < width && sy >= 0 && sy < height;
                ASSERT_EQ(moved.at(px, py), known ? whole.at(sx, sy) : kPaper) << px << "," << py;
            }
    }
}

TEST_P(TextDraw, AnyCoordinatesAreSafe) {
    Canvas canvas(64, 32);
    Surface s = canvas.surface();
    const std::string text = AllBytes();
    // Every pair of these origins is drawn, including ones where adding an advance would pass
    // int's range. Some pairs, such as (0,20), land text on the canvas, so only the guards are
    // checked.
    const int coords[] = {INT_MIN, INT_MIN + 1, -100000, -1, 0, 20, 100000, INT_MAX - 10, INT_MAX};
    for (int x : coords)
        for (int y : coords) font->Draw(s, SurfaceBounds(s), x, y, text, kInk);
    EXPECT_TRUE(canvas.GuardsIntact());
    // Near the ends of the coordinate range nothing can reach the surface.
    Canvas far(64, 32);
    Surface f = far.surface();
    // Each x here is INT_MIN or at least INT_MAX-10, so no glyph can reach the 64-pixel-wide
    // canvas whatever y is.
    for (int x : {INT_MIN, INT_MAX - 10, INT_MAX})
        for (int y : {INT_MIN, 20, INT_MAX}) font->Draw(f, SurfaceBounds(f), x, y, text, kInk);
    EXPECT_EQ(far.InkCount(), 0);
    EXPECT_TRUE(far.GuardsIntact());
    // A surface with no pixels is drawn on by nobody.
    font->Draw(Surface{0, 0, nullptr, 0}, ClipRect{0, 0, 10, 10}, 0, 10, "OK", kInk);
    font->Draw(Surface{10, 10, nullptr, 10}, ClipRect{0, 0, 10, 10}, 0, 10, "OK", kInk);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextDraw, ::testing::Values(Face::Regular, Face::Bold, Face::Boxes),
                         [](const ::testing::TestParamInfo<Face>& info) {
                             switch (info.param) {
                                 case Face::Regular: return std::string("Regular");
                                 case Face::Bold: return std::string("Bold");
                                 case Face::Boxes: return std::string("Boxes");
                             }
                             return std::string("Unknown");
                         });

// GDI's simulated bold: the regular glyphs overstruck one pixel to the
// right, one pixel wider per character.
TEST(TextDraw, SimulatedBoldOverstrikesOnePixelRight) {
    // Opening the dialog font's own file gives a regular and a bold font from one face, so the
    // simulated bold is the only difference.
    const std::string file = DialogFont()->File();
    ASSERT_FALSE(file.empty());
    const std::shared_ptr<Font> regular = Font::OpenFile(file, 8);
    const std::shared_ptr<Font> bold = Font::OpenFile(file, 8, true);
    ASSERT_FALSE(bold->IsFallback());
    const std::string text = "Speed OK";
    // Bold adds one pixel per byte. "Speed OK" has 8 bytes, so it must be exactly 8 pixels wider.
    EXPECT_EQ(bold->Width(text), regular->Width(text) + static_cast<int>(text.size()));

    // One character, so overstriking is all that differs.
    for (const char* glyph : {"S", "p", "O", "K", "j"}) {
        SCOPED_TRACE(glyph);
        Canvas r(30, 24), b(30, 24);
        Surface rs = r.surface(), bs = b.surface();
        regular->Draw(rs, SurfaceBounds(rs), 5, 15, glyph, kInk);
        bold->Draw(bs, SurfaceBounds(bs), 5, 15, glyph, kInk);
        // x starts at 1, so x-1 stays inside. A bold pixel is inked exactly when the regular pixel
        // or its left neighbour is.
        for (int y = 0; y < 24; ++y)
            for (int x = 1; x < 30; ++x)
                ASSERT_EQ(b.inked(x, y), r.inked(x, y) || r.inked(x - 1, y)) << x << "," << y;
    }
}

// ---------------------------------------------------------------- the built-in font

TEST(FallbackFont, FileThatCannotLoadGivesTheBuiltInFont) {
    // gtest's TempDir ends in a separator, so names are appended directly.
    const std::string dir = ::testing::TempDir();
    const std::string empty = dir + "kestrane_text_empty.ttf";
    const std::string junk = dir + "kestrane_text_junk.ttf";
    if (FILE* f = std::fopen(empty.c_str(), "wb")) std::fclose(f);
    if (FILE* f = std::fopen(junk.c_str(), "wb")) {
        static const char kJunk[] = "\0\1\0\0 not a font: only the first four bytes look like one";
        std::fwrite(kJunk, 1, sizeof kJunk - 1, f);
        std::fclose(f);
    }

    ::testing::internal::CaptureStderr();
    std::vector<std::shared_ptr<Font>> fonts;
    // A missing file, an empty file, a junk file, a directory and an empty path must each give the
    // built-in font.
    for (const std::string& path : {std::string("/nonexistent/kestrane-no-such-font.ttf"), empty, junk, dir,
                                    std::string()})
        fonts.push_back(Font::OpenFile(path, 8));
    // The first capture spans all five opens. The second open uses another size and bold, and must
    // print nothing new.
    const std::string firstReport = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    fonts.push_back(Font::OpenFile(junk, 10, true));
    const std::string laterReport = ::testing::internal::GetCapturedStderr();
    std::remove(empty.c_str());
    std::remove(junk.c_str());

    for (const std::shared_ptr<Font>& font : fonts) {
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(font->IsFallback());
        EXPECT_TRUE(font->File().empty());
        const TextMetrics& m = font->Metrics();
        // The box font's metrics: height 13 is ascent 10 plus descent 3, and each character is 6
        // wide, so "abc" measures 18.
        EXPECT_EQ(m.height, 13);
        EXPECT_EQ(m.ascent, 10);
        EXPECT_EQ(m.descent, 3);
        EXPECT_EQ(m.averageCharWidth, 6);
        EXPECT_EQ(font->Width("abc"), 18);
        EXPECT_EQ(DialogBaseUnits(*font).cx, 6);
        EXPECT_EQ(DialogBaseUnits(*font).cy, 13);
    }
    // Said at most once in a run (an earlier test may already have said it),
    // and naming what to install.
    EXPECT_LE(firstReport.size(), 400u) << firstReport;
    if (!firstReport.empty()) {
        EXPECT_NE(firstReport.find("fonts-dejavu-core"), std::string::npos) << firstReport;
        // find equal to rfind means the package is named exactly once.
        EXPECT_EQ(firstReport.find("fonts-dejavu-core"), firstReport.rfind("fonts-dejavu-core"));
    }
    EXPECT_EQ(laterReport, "");
}

TEST(FallbackFont, DrawsOneBoxPerCharacter) {
    const std::shared_ptr<Font> font = BoxFont();
    Canvas canvas(30, 16);
    Surface s = canvas.surface();
    font->Draw(s, SurfaceBounds(s), 2, 12, "A B", kInk);
    // Cells 6 wide from x = 2; each box 5 x 8 standing on the baseline
    // (rows 4..11); the blank's cell stays empty.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 30; ++x) {
            bool box = false;
            for (int left : {2, 14}) {
                const bool inCell = x >= left && x < left + 5 && y >= 4 && y < 12;
                // Only each box's outline is inked. Interior pixels stay paper, as does the whole
                // 6-pixel cell of the blank.
                const bool edge = x == left || x == left + 4 || y == 4 || y == 11;
                box = box || (inCell && edge);
            }
            ASSERT_EQ(canvas.inked(x, y), box) << x << "," << y;
        }
    }
}

// ---------------------------------------------------------------- wrapping

struct WrapCase {
    const char* name;
    std::string text;
    int maxWidth;  // in the built-in font's 6-pixel characters
    std::vector<std::string> lines;
};

TEST(WrapText, BreaksLikeADialog) {
    // Worked case: at 7 characters (42 pixels), "one two" takes 7 cells and fits exactly, while
    // adding " three" would need 13.
    const WrapCase cases[] = {
        {"empty text is one empty line", "", 10, {""}},
        {"fits", "OK", 10, {"OK"}},
        {"newline", "a\nb", 10, {"a", "b"}},
        {"CR LF is one break", "a\r\nb", 10, {"a", "b"}},
        {"lone CR", "a\rb", 10, {"a", "b"}},
        {"LF CR is two breaks", "a\n\rb", 10, {"a", "", "b"}},
        {"empty line kept", "a\n\nb", 10, {"a", "", "b"}},
        {"empty lines with CR LF", "a\r\n\r\nb", 10, {"a", "", "b"}},
        {"trailing break", "a\n", 10, {"a", ""}},
        {"only breaks", "\n\r\n", 10, {"", "", ""}},
        {"words fill the line", "one two three", 7, {"one two", "three"}},
        {"one short of a word", "one two three", 6, {"one", "two", "three"}},
        {"exact fit", "abcd efgh", 4, {"abcd", "efgh"}},
        {"inner blanks kept", "one  two", 10, {"one  two"}},
        {"leading blanks kept", "  indented text", 20, {"  indented text"}},
        {"blanks at a break dropped", "one    two", 5, {"one", "two"}},
        {"trailing blanks dropped", "trailing   ", 20, {"trailing"}},
        {"blank paragraph", "   \nx", 10, {"", "x"}},
        {"long word", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"long word mid-line", "ab abcdefghij cd", 4, {"ab", "abcd", "efgh", "ij", "cd"}},
        {"long word's rest takes company", "abcdefg h", 5, {"abcde", "fg h"}},
        {"no room: a character a line", "ab c", 0, {"a", "b", "c"}},
        {"no-break space holds", "a\xa0" "b c", 3, {"a\xa0" "b", "c"}},
    };
    const std::shared_ptr<Font> font = BoxFont();
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WrapText(*font, c.text, c.maxWidth * 6), c.lines);
        // A width just short of the next whole character changes nothing.
        EXPECT_EQ(WrapText(*font, c.text, c.maxWidth * 6 + 5), c.lines);
    }
    // A negative width behaves like 0, giving one character per line. INT_MAX never breaks.
    EXPECT_EQ(WrapText(*font, "ab c", INT_MIN), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(WrapText(*font, "ab c", INT_MAX), (std::vector<std::string>{"ab c"}));
}

TEST(WrapText, HelpMessageInAMessageBox) {
    const std::shared_ptr<Font> font = DialogFont();
    // A message box as wide as the help text's second line up to "increase".
    const int width = font->Width("Quit one or more applications to increase available") - 1;
    // The width is one pixel short of the text up to "available", so that word must move to the
    // next line while "increase" stays.
    const std::vector<std::string> expected = {
        "Not enough memory to start Help.",
        "",
        "Quit one or more applications to increase",
        "available memory, and then try again.",
    };
    // The "\n\n" in kHelpText must come back as an empty line between the two paragraphs.
    EXPECT_EQ(WrapText(*font, kHelpText, width), expected);
}

// Whatever the width: lines fit (or hold one character), and only blanks at
// breaks are lost.
TEST(WrapText, LinesFitAndLoseNothingButBreakBlanks) {
    const std::shared_ptr<Font> font = DialogFont();
    // Drops blanks and newlines, exactly what wrapping may remove, so the joined lines must equal
    // the original text.
    const auto squeeze = [](const std::string& s) {
        std::string out;
        for (char c : s)
            if (c != ' ' && c != '\n') out += c;
        return out;
    };
    // Widths run from negative to wider than the longest paragraph.
    for (int width : {-1, 0, 5, 20, 60, 120, 200, 330, 1000}) {
        SCOPED_TRACE(width);
        const std::vector<std::string> lines = WrapText(*font, kHelpText, width);
        std::string joined;
        for (const std::string& line : lines) {
            // A line may be wider than the limit only when it holds at most one character, as
            // happens at widths narrower than any glyph.
            EXPECT_TRUE(font->Width(line) <= width || line.size() <= 1) << line;
            if (!line.empty()) {
                // No line may start or end with a blank. This holds here because kHelpText has no
                // leading blanks.
                EXPECT_NE(line.front(), ' ') << line;
                EXPECT_NE(line.back(), ' ') << line;
            }
            joined += line;
        }
        // Any other character that goes missing or is repeated makes the squeezed strings differ.
        EXPECT_EQ(squeeze(joined), squeeze(kHelpText));
    }
}

}  // namespace
