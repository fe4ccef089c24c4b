// Reading the little-endian formats of compiled resources: the .res file
// itself, string tables, icon groups and bitmaps, dialog templates.
#ifndef KESTRANE_PLATFORM_CORE_BYTE_READER_H
#define KESTRANE_PLATFORM_CORE_BYTE_READER_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrane::platform {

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

}  // namespace kestrane::platform

#endif
