/*
 * Decodes little-endian fields from a bounded byte buffer. U16 is the only numeric read that
 * touches bytes, and U32, I16, Text and Name are all built on it. A short read in any of them
 * therefore sets the failed flag, and every later read, Skip included, fails too.
 */
#include "core/byte_reader.h"

namespace kestrane::platform {

bool ByteReader::U16(uint16_t& out) {
    if (!ok_ || remaining() < 2) return Fail();
    // Low byte first: the bytes 0x34, 0x12 give 0x1234.
    out = static_cast<uint16_t>(data_[offset_] | data_[offset_ + 1] << 8);
    offset_ += 2;
    return true;
}

bool ByteReader::U32(uint32_t& out) {
    uint16_t low = 0;
    uint16_t high = 0;
    // Two 16-bit halves, low half first; if the low read fails, the high one is never attempted.
    if (!U16(low) || !U16(high)) return false;
    out = static_cast<uint32_t>(low) | static_cast<uint32_t>(high) << 16;
    return true;
}

bool ByteReader::I16(int16_t& out) {
    uint16_t raw = 0;
    if (!U16(raw)) return false;
    out = static_cast<int16_t>(raw);
    return true;
}

bool ByteReader::Text(std::u16string& out) {
    out.clear();
    for (;;) {
        uint16_t unit = 0;
        if (!U16(unit)) return false;
        if (unit == 0) return true;
        out.push_back(static_cast<char16_t>(unit));
    }
}

bool ByteReader::Name(NameOrOrdinal& out) {
    out = NameOrOrdinal{};
    uint16_t first = 0;
    if (!U16(first)) return false;
    // 0xFFFF marks an ordinal; a first unit of 0 is the empty text that stands for none.
    if (first == 0xFFFF) {
        out.isOrdinal = true;
        return U16(out.ordinal);
    }
    if (first == 0) return true;
    std::u16string rest;
    if (!Text(rest)) return false;
    // The first unit was already consumed to test for 0xFFFF, so it is put back in front of the
    // rest.
    out.text.push_back(static_cast<char16_t>(first));
    out.text += rest;
    return true;
}

bool ByteReader::Skip(size_t count) {
    if (!ok_ || remaining() < count) return Fail();
    offset_ += count;
    return true;
}

bool ByteReader::AlignTo4() {
    // At offset 6, (4 - 2) % 4 skips 2 bytes; at offset 8, (4 - 0) % 4 skips none.
    return Skip((4 - offset_ % 4) % 4);
}

}  // namespace kestrane::platform
