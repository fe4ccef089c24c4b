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
#include "core/icons.h"

namespace kestrane::platform {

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
    ResourceBlob program{nullptr, 0};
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
        const ResourceBlob blob = registry.program;
        if (blob.data == nullptr) {
            // Every program on the subset links its resources, which hand
            // themselves over before main: only a broken build gets here.
            BrokenInvariant("resources", "the program's resources were never registered");
        }
        std::optional<std::vector<Entry>> entries = ParseResFile(blob);
        if (!entries) {
            // The build compiled and embedded this blob: it can only be
            // damaged by a broken build, and nothing would work without it.
            BrokenInvariant("resources", "the program's embedded resources (" + std::to_string(blob.size) +
                                             " bytes) are damaged");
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

}  // namespace

void RegisterProgramResources(ResourceBlob blob) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.program = blob;
}

ResourceBlob EmbeddedResources() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.program;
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
    const std::optional<WORD> imageId = ChooseIconImage(group->data, group->size);
    if (!imageId) return nullptr;
    const Entry* imageEntry = FindEntry(*module, Ordinal(RT_ICON), Ordinal(*imageId));
    if (imageEntry == nullptr) return nullptr;
    std::unique_ptr<IconImage> image = DecodeIconImage(imageEntry->data, imageEntry->size);
    if (!image) return nullptr;
    const HICON handle = reinterpret_cast<HICON>(image.get());
    module->icons.emplace_back(group, std::move(image));
    return handle;
}
