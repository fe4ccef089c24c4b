// fontconfig and FreeType, opened when the first dialog font is asked for.
// Only dialogs show text: the saver itself never needs them, and linked in
// the ordinary way they would be loaded (and their pages mapped) by every
// run of the saver, a few hundred kilobytes and a few libraries more to load
// before its first picture.
#ifndef KESTRANE_PLATFORM_GDI_FONT_LIBRARIES_H
#define KESTRANE_PLATFORM_GDI_FONT_LIBRARIES_H

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace kestrane::gdi {

// The calls text.cpp makes, under their own names.
#define KESTRANE_FONTCONFIG_CALLS(X)                                                                           \
    X(FcInitLoadConfigAndFonts)                                                                                \
    X(FcConfigDestroy) X(FcConfigSubstitute) X(FcDefaultSubstitute) X(FcFontSort) X(FcFontSetDestroy)          \
    X(FcPatternCreate) X(FcPatternDestroy) X(FcPatternAddString) X(FcPatternAddInteger) X(FcPatternAddBool)    \
    X(FcPatternGetString) X(FcPatternGetInteger)
#define KESTRANE_FREETYPE_CALLS(X)                                                                             \
    X(FT_Init_FreeType) X(FT_Done_FreeType) X(FT_New_Face) X(FT_Done_Face) X(FT_Select_Charmap)                \
    X(FT_Get_Char_Index) X(FT_Set_Char_Size) X(FT_Load_Glyph) X(FT_Render_Glyph) X(FT_Get_Sfnt_Table)         \
    X(FT_MulFix)

struct FontLibraries {
#define KESTRANE_FONT_CALL(name) decltype(&::name) name = nullptr;
    KESTRANE_FONTCONFIG_CALLS(KESTRANE_FONT_CALL)
    KESTRANE_FREETYPE_CALLS(KESTRANE_FONT_CALL)
#undef KESTRANE_FONT_CALL
};

// Both libraries, loaded on the first call and kept to the end; nullptr when
// either cannot be loaded or lacks a call (dialog text then falls back to the
// built-in font, as it does without a font file). Thread-safe.
const FontLibraries* LoadFontLibraries();

}  // namespace kestrane::gdi

#endif
