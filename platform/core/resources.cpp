// The resource loader: modules made of compiled .res files, and the Win32
// calls that find and read their resources.
//
// A .res file is a run of entries, each a RESOURCEHEADER (data size, header
// size, type, name, then version, flags and language fields) followed by the
// data; headers and data start on four-byte boundaries, and the first entry
// is an empty one that only marks the format. The loader reads it once, up
// front, and keeps pointers into the blob: every later call works on checked
// offsets only.

#include "core/resources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/diagnostics.h"

// Placed by the build (resources/embed.S.in) around the compiled kestrane.res.
extern "C" {
extern const unsigned char kestrane_resource_data[];
extern const unsigned char kestrane_resource_end[];
}

namespace kestrane::platform {

bool ByteReader::U16(uint16_t& out) {
    if (!ok_ || remaining() < 2) return Fail();
    out = static_cast<uint16_t>(data_[offset_] | data_[offset_ + 1] << 8);
    offset_ += 2;
    return true;
}

bool ByteReader::U32(uint32_t& out) {
    uint16_t low = 0;
    uint16_t high = 0;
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
    if (first == 0xFFFF) {
        out.isOrdinal = true;
        return U16(out.ordinal);
    }
    if (first == 0) return true;
    std::u16string rest;
    if (!Text(rest)) return false;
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
    return Skip((4 - offset_ % 4) % 4);
}

namespace {

struct Entry {
    NameOrOrdinal type;
    NameOrOrdinal name;
    WORD language;
    const unsigned char* data;
    size_t size;
};

struct Module {
    ResourceBlob blob;
    std::vector<Entry> entries;
    // Icons already loaded, by their group entry: LoadIconA hands out one
    // handle per icon for the life of the module, as Windows does for
    // icons loaded from resources.
    std::vector<std::pair<const Entry*, std::unique_ptr<IconImage>>> icons;
};

struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<Module>> modules;
    Module* main = nullptr;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

std::optional<std::vector<Entry>> ParseResFile(ResourceBlob blob) {
    if (blob.data == nullptr) return std::nullopt;
    std::vector<Entry> entries;
    size_t offset = 0;
    bool first = true;
    while (offset < blob.size || first) {
        ByteReader head(blob.data + offset, blob.size - offset);
        uint32_t dataSize = 0;
        uint32_t headerSize = 0;
        if (!head.U32(dataSize) || !head.U32(headerSize)) return std::nullopt;
        if (headerSize % 4 != 0 || headerSize > blob.size - offset) return std::nullopt;
        // Only the header's own bytes may hold its fields.
        ByteReader fields(blob.data + offset, headerSize);
        fields.Skip(8);
        Entry entry{};
        uint32_t dataVersion = 0;
        uint16_t memoryFlags = 0;
        uint32_t version = 0;
        uint32_t characteristics = 0;
        fields.Name(entry.type);
        fields.Name(entry.name);
        fields.AlignTo4();
        fields.U32(dataVersion);
        fields.U16(memoryFlags);
        fields.U16(entry.language);
        fields.U32(version);
        fields.U32(characteristics);
        if (!fields.ok()) return std::nullopt;

        const size_t dataOffset = offset + headerSize;
        if (dataSize > blob.size - dataOffset) return std::nullopt;
        entry.data = blob.data + dataOffset;
        entry.size = dataSize;

        if (first) {
            // The marker entry: anything else means this is no .res file.
            const bool marker = dataSize == 0 && entry.type.isOrdinal && entry.type.ordinal == 0 &&
                                entry.name.isOrdinal && entry.name.ordinal == 0;
            if (!marker) return std::nullopt;
            first = false;
        } else {
            entries.push_back(std::move(entry));
        }

        // Zeros up to the next entry; the last entry's may be left out.
        const size_t end = dataOffset + dataSize;
        offset = std::min(end + (4 - end % 4) % 4, blob.size);
        for (size_t i = end; i < offset; ++i) {
            if (blob.data[i] != 0) return std::nullopt;
        }
    }
    return entries;
}

Module* MainModuleLocked(Registry& registry) {
    if (registry.main == nullptr) {
        const ResourceBlob blob = EmbeddedResources();
        std::optional<std::vector<Entry>> entries = ParseResFile(blob);
        if (!entries) {
            // The build compiled and embedded this blob: it can only be
            // damaged by a broken build, and nothing would work without it.
            std::fprintf(stderr, "kestrane: the program's embedded resources (%zu bytes) are damaged\n", blob.size);
            std::fflush(stderr);
            std::abort();
        }
        auto module = std::make_unique<Module>();
        module->blob = blob;
        module->entries = std::move(*entries);
        registry.main = module.get();
        registry.modules.push_back(std::move(module));
    }
    return registry.main;
}

// The module behind a handle the program passed in: NULL is the program's
// own module; a value that no module owns finds nothing.
Module* FindModuleLocked(Registry& registry, HMODULE handle) {
    if (handle == nullptr) return MainModuleLocked(registry);
    for (const auto& module : registry.modules) {
        if (reinterpret_cast<HMODULE>(module.get()) == handle) return module.get();
    }
    return nullptr;
}

const Entry* FindEntryInModule(const Module& module, HRSRC handle) {
    const auto address = reinterpret_cast<uintptr_t>(handle);
    const auto base = reinterpret_cast<uintptr_t>(module.entries.data());
    const uintptr_t span = module.entries.size() * sizeof(Entry);
    if (module.entries.empty() || address < base || address - base >= span) return nullptr;
    if ((address - base) % sizeof(Entry) != 0) return nullptr;
    return &module.entries[(address - base) / sizeof(Entry)];
}

char16_t FoldCase(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameName(const NameOrOrdinal& a, const NameOrOrdinal& b) {
    if (a.isOrdinal != b.isOrdinal) return false;
    if (a.isOrdinal) return a.ordinal == b.ordinal;
    return a.text.size() == b.text.size() &&
           std::equal(a.text.begin(), a.text.end(), b.text.begin(),
                      [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

// A name or type as the program passes it: MAKEINTRESOURCEA(n), "#n" for
// the same ordinal, or a text matched without regard to case.
std::optional<NameOrOrdinal> NameFromArgument(LPCSTR argument) {
    NameOrOrdinal name;
    if (IS_INTRESOURCE(argument)) {
        if (argument == nullptr) return std::nullopt;
        name.isOrdinal = true;
        name.ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(argument));
        return name;
    }
    if (argument[0] == '#') {
        uint32_t value = 0;
        const char* digit = argument + 1;
        if (*digit == '\0') return std::nullopt;
        for (; *digit != '\0'; ++digit) {
            if (*digit < '0' || *digit > '9') return std::nullopt;
            value = value * 10 + static_cast<uint32_t>(*digit - '0');
            if (value > 0xFFFF) return std::nullopt;
        }
        name.isOrdinal = true;
        name.ordinal = static_cast<WORD>(value);
        return name;
    }
    for (const char* c = argument; *c != '\0'; ++c) {
        name.text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    }
    return name;
}

const Entry* FindEntry(const Module& module, const NameOrOrdinal& type, const NameOrOrdinal& name) {
    for (const Entry& entry : module.entries) {
        if (SameName(entry.type, type) && SameName(entry.name, name)) return &entry;
    }
    return nullptr;
}

NameOrOrdinal Ordinal(WORD value) {
    NameOrOrdinal name;
    name.isOrdinal = true;
    name.ordinal = value;
    return name;
}

// A 32 x 32 image with the most colours, else the group's first image.
std::optional<WORD> ChooseIconImage(const Entry& group) {
    ByteReader reader(group.data, group.size);
    uint16_t reserved = 0;
    uint16_t type = 0;
    uint16_t count = 0;
    if (!reader.U16(reserved) || !reader.U16(type) || !reader.U16(count)) return std::nullopt;
    if (reserved != 0 || type != 1 || count == 0) return std::nullopt;
    std::optional<WORD> first;
    std::optional<WORD> best;
    uint16_t bestBits = 0;
    for (uint16_t i = 0; i < count; ++i) {
        const unsigned char* sizes = reader.here();
        uint16_t planes = 0;
        uint16_t bits = 0;
        uint32_t bytes = 0;
        uint16_t id = 0;
        if (!reader.Skip(4) || !reader.U16(planes) || !reader.U16(bits) || !reader.U32(bytes) || !reader.U16(id)) {
            return std::nullopt;
        }
        if (!first) first = id;
        if (sizes[0] == 32 && sizes[1] == 32 && (!best || bits > bestBits)) {
            best = id;
            bestBits = bits;
        }
    }
    return best ? best : first;
}

// An icon image as an RT_ICON holds it: a BITMAPINFOHEADER whose height
// counts the colour bitmap and the AND mask together, the colour table,
// then both bitmaps from the bottom row up, rows padded to 32 bits.
std::unique_ptr<IconImage> DecodeIconImage(const Entry& entry) {
    ByteReader reader(entry.data, entry.size);
    uint32_t headerSize = 0;
    uint32_t width = 0;
    uint32_t doubleHeight = 0;
    uint16_t planes = 0;
    uint16_t bits = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    reader.U32(headerSize);
    reader.U32(width);
    reader.U32(doubleHeight);
    reader.U16(planes);
    reader.U16(bits);
    reader.U32(compression);
    reader.Skip(12);  // image size, resolution
    reader.U32(coloursUsed);
    if (!reader.ok() || headerSize < 40 || headerSize > entry.size) return nullptr;
    // Icons are at most 256 pixels a side; a top-down (negative) height
    // has no place in an icon either.
    if (width == 0 || width > 256 || doubleHeight == 0 || doubleHeight > 512 || doubleHeight % 2 != 0) {
        return nullptr;
    }
    if (planes != 1 || compression != 0) return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
    const size_t height = doubleHeight / 2;
    size_t paletteSize = coloursUsed;
    if (bits <= 8) {
        if (coloursUsed > (1u << bits)) return nullptr;
        if (coloursUsed == 0) paletteSize = size_t{1} << bits;
    } else if (coloursUsed > 256) {
        return nullptr;
    }
    const size_t colourStride = (width * bits + 31) / 32 * 4;
    const size_t maskStride = (width + 31) / 32 * 4;
    const size_t paletteOffset = headerSize;
    const size_t colourOffset = paletteOffset + paletteSize * 4;
    const size_t maskOffset = colourOffset + colourStride * height;
    if (maskOffset + maskStride * height > entry.size) return nullptr;

    const unsigned char* data = entry.data;
    auto paletteColour = [&](size_t index) -> uint32_t {
        if (index >= paletteSize) return 0;
        const unsigned char* quad = data + paletteOffset + index * 4;
        return static_cast<uint32_t>(quad[2]) << 16 | static_cast<uint32_t>(quad[1]) << 8 | quad[0];
    };

    auto image = std::make_unique<IconImage>();
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->pixels.resize(width * height);
    image->mask.resize(width * height);
    for (size_t y = 0; y < height; ++y) {
        const size_t sourceRow = height - 1 - y;
        const unsigned char* colours = data + colourOffset + sourceRow * colourStride;
        const unsigned char* mask = data + maskOffset + sourceRow * maskStride;
        for (size_t x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            switch (bits) {
                case 1: pixel = paletteColour(colours[x / 8] >> (7 - x % 8) & 1); break;
                case 4: pixel = paletteColour(x % 2 == 0 ? colours[x / 2] >> 4 : colours[x / 2] & 0x0F); break;
                case 8: pixel = paletteColour(colours[x]); break;
                default: {
                    const unsigned char* bgr = colours + x * (bits / 8);
                    pixel = static_cast<uint32_t>(bgr[2]) << 16 | static_cast<uint32_t>(bgr[1]) << 8 | bgr[0];
                }
            }
            image->pixels[y * width + x] = pixel;
            image->mask[y * width + x] = (mask[x / 8] >> (7 - x % 8) & 1) != 0;
        }
    }
    return image;
}

}  // namespace

ResourceBlob EmbeddedResources() {
    const auto begin = reinterpret_cast<uintptr_t>(kestrane_resource_data);
    const auto end = reinterpret_cast<uintptr_t>(kestrane_resource_end);
    return ResourceBlob{kestrane_resource_data, static_cast<size_t>(end - begin)};
}

HMODULE CreateResourceModule(ResourceBlob blob) {
    std::optional<std::vector<Entry>> entries = ParseResFile(blob);
    if (!entries) return nullptr;
    auto module = std::make_unique<Module>();
    module->blob = blob;
    module->entries = std::move(*entries);
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.modules.push_back(std::move(module));
    return reinterpret_cast<HMODULE>(registry.modules.back().get());
}

void DestroyResourceModule(HMODULE handle) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto& modules = registry.modules;
    auto it = std::find_if(modules.begin(), modules.end(), [&](const std::unique_ptr<Module>& module) {
        return reinterpret_cast<HMODULE>(module.get()) == handle;
    });
    if (it != modules.end() && it->get() != registry.main) modules.erase(it);
}

std::vector<ResourceInfo> ListResources(HMODULE handle) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::vector<ResourceInfo> list;
    const Module* module = FindModuleLocked(registry, handle);
    if (module == nullptr) return list;
    for (const Entry& entry : module->entries) {
        list.push_back(ResourceInfo{entry.type, entry.name, entry.language, entry.size});
    }
    return list;
}

const IconImage* IconImageFromHandle(HICON icon) {
    if (icon == nullptr) return nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (const auto& module : registry.modules) {
        for (const auto& loaded : module->icons) {
            if (reinterpret_cast<HICON>(loaded.second.get()) == icon) return loaded.second.get();
        }
    }
    return nullptr;
}

}  // namespace kestrane::platform

using namespace kestrane::platform;

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName != nullptr) return nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return reinterpret_cast<HMODULE>(MainModuleLocked(registry));
}

HRSRC WINAPI FindResourceA(HMODULE handle, LPCSTR name, LPCSTR type) {
    const std::optional<NameOrOrdinal> wantedName = NameFromArgument(name);
    const std::optional<NameOrOrdinal> wantedType = NameFromArgument(type);
    if (!wantedName || !wantedType) return nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const Module* module = FindModuleLocked(registry, handle);
    if (module == nullptr) return nullptr;
    const Entry* entry = FindEntry(*module, *wantedType, *wantedName);
    return reinterpret_cast<HRSRC>(const_cast<Entry*>(entry));
}

HGLOBAL WINAPI LoadResource(HMODULE handle, HRSRC resource) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const Module* module = FindModuleLocked(registry, handle);
    const Entry* entry = module ? FindEntryInModule(*module, resource) : nullptr;
    // The data lies in the blob for the life of the module: "loading" is
    // handing out its address, which LockResource then returns unchanged.
    return entry ? const_cast<unsigned char*>(entry->data) : nullptr;
}

LPVOID WINAPI LockResource(HGLOBAL resourceData) {
    return resourceData;
}

DWORD WINAPI SizeofResource(HMODULE handle, HRSRC resource) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const Module* module = FindModuleLocked(registry, handle);
    const Entry* entry = module ? FindEntryInModule(*module, resource) : nullptr;
    return entry ? static_cast<DWORD>(entry->size) : 0;
}

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    if (bufferMax == 0) {
        Unsupported(
            "LoadStringA", "a buffer size of 0 asks for a read-only pointer to the UTF-16 text itself");
    }
    if (buffer == nullptr || bufferMax < 0) return 0;
    buffer[0] = '\0';
    if (id > 0xFFFF) return 0;

    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const Module* module = FindModuleLocked(registry, instance);
    if (module == nullptr) return 0;
    // Strings come in blocks of sixteen: block n + 1 holds ids 16n to
    // 16n + 15, each a length-counted UTF-16 text, empty when unused.
    const Entry* block = FindEntry(*module, Ordinal(RT_STRING), Ordinal(static_cast<WORD>((id >> 4) + 1)));
    if (block == nullptr) return 0;
    ByteReader reader(block->data, block->size);
    for (UINT slot = 0;; ++slot) {
        uint16_t length = 0;
        if (!reader.U16(length)) return 0;
        if (slot == (id & 15)) {
            if (length > reader.remaining() / 2) return 0;
            const int count = std::min(static_cast<int>(length), bufferMax - 1);
            for (int i = 0; i < count; ++i) {
                uint16_t unit = 0;
                reader.U16(unit);
                // The program's texts are ANSI: Latin-1 passes, the rest
                // has no single byte.
                buffer[i] = unit <= 0xFF ? static_cast<char>(unit) : '?';
            }
            buffer[count] = '\0';
            return count;
        }
        if (!reader.Skip(size_t{length} * 2)) return 0;
    }
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (instance == nullptr) {
        Unsupported("LoadIconA", "the system's predefined icons (NULL instance)");
    }
    const std::optional<NameOrOrdinal> wanted = NameFromArgument(name);
    if (!wanted) return nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    Module* module = FindModuleLocked(registry, instance);
    if (module == nullptr) return nullptr;
    const Entry* group = FindEntry(*module, Ordinal(RT_GROUP_ICON), *wanted);
    if (group == nullptr) return nullptr;
    for (const auto& loaded : module->icons) {
        if (loaded.first == group) return reinterpret_cast<HICON>(loaded.second.get());
    }
    const std::optional<WORD> imageId = ChooseIconImage(*group);
    if (!imageId) return nullptr;
    const Entry* imageEntry = FindEntry(*module, Ordinal(RT_ICON), Ordinal(*imageId));
    if (imageEntry == nullptr) return nullptr;
    std::unique_ptr<IconImage> image = DecodeIconImage(*imageEntry);
    if (!image) return nullptr;
    const HICON handle = reinterpret_cast<HICON>(image.get());
    module->icons.emplace_back(group, std::move(image));
    return handle;
}
