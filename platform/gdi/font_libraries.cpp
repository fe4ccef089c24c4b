#include "gdi/font_libraries.h"

#include <dlfcn.h>

#include <string>

#include "core/diagnostics.h"

namespace kestrane::gdi {

namespace {

// The sonames of the libraries the build was made against: an ABI change
// comes with a new soname, and then the build's headers change too.
constexpr const char* kFontconfig = "libfontconfig.so.1";
constexpr const char* kFreetype = "libfreetype.so.6";

const FontLibraries* Load() {
    void* fontconfig = dlopen(kFontconfig, RTLD_NOW | RTLD_LOCAL);
    void* freetype = dlopen(kFreetype, RTLD_NOW | RTLD_LOCAL);
    if (!fontconfig || !freetype) {
        platform::Warn(std::string("cannot load ") + (!fontconfig ? kFontconfig : kFreetype));
        return nullptr;
    }
    static FontLibraries libraries;
    bool complete = true;
#define KESTRANE_FONT_CALL_FROM(library, name)                                                     \
    libraries.name = reinterpret_cast<decltype(libraries.name)>(dlsym(library, #name));          \
    if (!libraries.name) {                                                                        \
        platform::Warn(std::string(library == fontconfig ? kFontconfig : kFreetype) + " lacks " #name);     \
        complete = false;                                                                         \
    }
#define KESTRANE_FONTCONFIG_CALL(name) KESTRANE_FONT_CALL_FROM(fontconfig, name)
#define KESTRANE_FREETYPE_CALL(name) KESTRANE_FONT_CALL_FROM(freetype, name)
    KESTRANE_FONTCONFIG_CALLS(KESTRANE_FONTCONFIG_CALL)
    KESTRANE_FREETYPE_CALLS(KESTRANE_FREETYPE_CALL)
#undef KESTRANE_FREETYPE_CALL
#undef KESTRANE_FONTCONFIG_CALL
#undef KESTRANE_FONT_CALL_FROM
    // They stay loaded to the end, as linked libraries would.
    return complete ? &libraries : nullptr;
}

}  // namespace

const FontLibraries* LoadFontLibraries() {
    static const FontLibraries* const libraries = Load();
    return libraries;
}

}  // namespace kestrane::gdi
