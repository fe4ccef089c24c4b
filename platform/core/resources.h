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

#include "core/byte_reader.h"
#include "core/icons.h"
#include "windows.h"

namespace kestrane::platform {

// Bytes of a compiled .res file. The loader keeps pointers into them, so
// they must outlive every module made from them.
struct ResourceBlob {
    const unsigned char* data;
    size_t size;
};

// The program's own resources: the build embeds the compiled kestrane.res in
// every program and hands its bytes over here before main
// (resources/register_resources.cpp), so the subset names no symbol of the
// program. The module of a NULL handle is made of them on first use.
void RegisterProgramResources(ResourceBlob blob);
// The bytes registered; no data when nothing was.
ResourceBlob EmbeddedResources();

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

// The picture behind a handle from LoadIconA; nullptr for any other value.
const IconImage* IconImageFromHandle(HICON icon);

}  // namespace kestrane::platform

#endif
