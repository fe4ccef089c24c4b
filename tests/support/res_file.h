// Compiled resource files written byte by byte, for resources the program
// does not have: dialogs with other controls, damaged entries.
#ifndef KESTRANE_TESTS_RES_FILE_H
#define KESTRANE_TESTS_RES_FILE_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/resources.h"

namespace kestrane::testing {

using platform::CreateResourceModule;
using platform::DestroyResourceModule;
using platform::NameOrOrdinal;
using platform::ResourceBlob;
using Bytes = std::vector<unsigned char>;

constexpr WORD kEnglishUs = 0x0409;

inline NameOrOrdinal Ordinal(WORD value) {
    NameOrOrdinal name;
    name.isOrdinal = true;
    name.ordinal = value;
    return name;
}

inline NameOrOrdinal Text(std::u16string text) {
    NameOrOrdinal name;
    name.text = std::move(text);
    return name;
}

inline void PutU16(Bytes& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8 & 0xFF));
}

inline void PutU32(Bytes& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

inline void PutName(Bytes& out, const NameOrOrdinal& name) {
    if (name.isOrdinal) {
        PutU16(out, 0xFFFF);
        PutU16(out, name.ordinal);
        return;
    }
    for (char16_t c : name.text) PutU16(out, c);
    PutU16(out, 0);
}

inline void PadTo4(Bytes& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

// A .res file written entry by entry, for resources the program does not
// have and for damage that windres would never write.
class ResFile {
public:
    ResFile() { Add(Ordinal(0), Ordinal(0), {}, 0); }

    ResFile& Add(const NameOrOrdinal& type, const NameOrOrdinal& name, const Bytes& data,
                 WORD language = kEnglishUs) {
        Bytes header;
        PutName(header, type);
        PutName(header, name);
        PadTo4(header);
        PutU32(header, 0);         // DataVersion
        PutU16(header, 0x1030);    // MemoryFlags
        PutU16(header, language);  // LanguageId
        PutU32(header, 0);         // Version
        PutU32(header, 0);         // Characteristics
        PutU32(bytes_, static_cast<uint32_t>(data.size()));
        PutU32(bytes_, static_cast<uint32_t>(header.size() + 8));
        bytes_.insert(bytes_.end(), header.begin(), header.end());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        PadTo4(bytes_);
        return *this;
    }

    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// A module of a blob, for the length of one test.
class ScopedModule {
public:
    explicit ScopedModule(const Bytes& bytes) : bytes_(bytes), module_(Create()) {}
    ~ScopedModule() { DestroyResourceModule(module_); }
    ScopedModule(const ScopedModule&) = delete;
    ScopedModule& operator=(const ScopedModule&) = delete;

    HMODULE get() const { return module_; }

private:
    HMODULE Create() { return CreateResourceModule(ResourceBlob{bytes_.data(), bytes_.size()}); }

    Bytes bytes_;
    HMODULE module_;
};

}  // namespace kestrane::testing

#endif
