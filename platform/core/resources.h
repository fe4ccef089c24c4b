// The resource loader of the Win32 subset: modules made of a compiled .res
// file (the program's own, embedded at build time, or any blob a test hands
// in), and what the loader makes of them beyond the public Win32 calls.
//
// The public calls (GetModuleHandleA, FindResourceA, LoadResource,
// LockResource, SizeofResource, LoadStringA, LoadIconA) are declared in
// winbase.h and winuser.h. A NULL module handle means the program's own
// module there, as on Windows, except for LoadIconA, where it asks for the
// system's predefined icons, which the subset does not have. A handle that
// no module owns makes them fail with their documented failure result.
// Names match in the first entry of the file that fits, whatever its
// language: the program's resources exist in one language only.
#ifndef KESTRANE_PLATFORM_CORE_RESOURCES_H
#define KESTRANE_PLATFORM_CORE_RESOURCES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "windows.h"

namespace kestrane::platform {

// Bytes of a compiled .res file. The loader keeps pointers into them, so
// they must outlive every module made from them.
struct ResourceBlob {
    const unsigned char* data;
    size_t size;
};

// The program's own resources, as embedded by the build.
ResourceBlob EmbeddedResources();

// A name in a resource file or a dialog template: either a 16-bit ordinal
// or a UTF-16 text. An empty text stands for "none" where a template allows
// that (no menu, the default dialog class, an empty title).
struct NameOrOrdinal {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::u16string text;
};

// Reads the little-endian fields of resource formats and never past the end
// of its bytes. A read that does not fit fails and leaves the reader failed,
// so a parser may read a run of fields and check once.
class ByteReader {
public:
    ByteReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    bool U16(uint16_t& out);
    bool U32(uint32_t& out);
    bool I16(int16_t& out);
    // Zero-terminated UTF-16; the terminator is read but not kept.
    bool Text(std::u16string& out);
    // 0xFFFF followed by an ordinal, or a zero-terminated UTF-16 text.
    bool Name(NameOrOrdinal& out);
    bool Skip(size_t count);
    // To the next multiple of four bytes from the start of the data.
    bool AlignTo4();

    bool ok() const { return ok_; }
    size_t offset() const { return offset_; }
    size_t remaining() const { return size_ - offset_; }
    const unsigned char* here() const { return data_ + offset_; }

private:
    bool Fail() { return ok_ = false; }

    const unsigned char* data_;
    size_t size_;
    size_t offset_ = 0;
    bool ok_ = true;
};

// One entry of a module, as enumerated by ListResources.
struct ResourceInfo {
    NameOrOrdinal type;
    NameOrOrdinal name;
    WORD language = 0;
    size_t size = 0;
};

// Makes a module of the resources in `blob`. Returns NULL unless the blob
// is a well-formed .res file as a whole: a damaged file yields no module,
// never one with some of its entries. Blobs that no .res can be (garbage,
// truncation) are rejected without reading outside them.
HMODULE CreateResourceModule(ResourceBlob blob);

// Forgets a module made by CreateResourceModule, with its icons: the
// module's handles are invalid afterwards. The program's own module stays.
void DestroyResourceModule(HMODULE module);

// Every entry of a module in file order (empty for an unknown module).
std::vector<ResourceInfo> ListResources(HMODULE module);

// An icon's picture as loaded by LoadIconA: the best image of its group
// for a 32 x 32 icon, decoded row by row from the top.
struct IconImage {
    int width, height;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, width * height of them
    std::vector<bool> mask;        // true = transparent
};

// The picture behind a handle from LoadIconA; nullptr for any other value.
const IconImage* IconImageFromHandle(HICON icon);

}  // namespace kestrane::platform

#endif
