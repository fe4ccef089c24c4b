// Icons as the resources hold them: a group (RT_GROUP_ICON) that lists
// images of several sizes and depths, and each image (RT_ICON) a bitmap with
// its transparency mask.
#ifndef KESTRANE_PLATFORM_CORE_ICONS_H
#define KESTRANE_PLATFORM_CORE_ICONS_H

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kestrane::platform {

// An icon's picture as loaded by LoadIconA: the best image of its group
// for a 32 x 32 icon, decoded row by row from the top.
struct IconImage {
    int width, height;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, width * height of them
    std::vector<bool> mask;        // true = transparent
};

// The id of the image LoadIconA shows from a group: a 32 x 32 image with
// the most colours, else the group's first. Nothing for a damaged group.
std::optional<WORD> ChooseIconImage(const unsigned char* group, size_t size);

// An RT_ICON image decoded, rows from the top; nullptr when the bytes are
// no icon bitmap the loader reads (compressed, damaged, cut short).
std::unique_ptr<IconImage> DecodeIconImage(const unsigned char* image, size_t size);

}  // namespace kestrane::platform

#endif
