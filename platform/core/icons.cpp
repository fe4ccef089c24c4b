/*
 * Reads icon resources. ChooseIconImage walks a group directory to pick one image id.
 * DecodeIconImage turns that image's bytes into top-down 0x00RRGGBB pixels, with one mask flag per
 * pixel.
 */
#include "core/icons.h"

#include "core/byte_reader.h"

namespace kestrane::platform {

// A 32 x 32 image with the most colours, else the group's first image.
std::optional<WORD> ChooseIconImage(const unsigned char* data, size_t size) {
    ByteReader reader(data, size);
    uint16_t reserved = 0;
    uint16_t type = 0;
    uint16_t count = 0;
    // A group whose header is not reserved 0 and type 1, or that has no entries, yields no image.
    if (!reader.U16(reserved) || !reader.U16(type) || !reader.U16(count)) return std::nullopt;
    if (reserved != 0 || type != 1 || count == 0) return std::nullopt;
    std::optional<WORD> first;
    std::optional<WORD> best;
    uint16_t bestBits = 0;
    for (uint16_t i = 0; i < count; ++i) {
        // Each 14-byte entry begins with width and height bytes, read through this pointer before
        // Skip passes them along with the two bytes that follow.
        const unsigned char* sizes = reader.here();
        uint16_t planes = 0;
        uint16_t bits = 0;
        uint32_t bytes = 0;
        uint16_t id = 0;
        if (!reader.Skip(4) || !reader.U16(planes) || !reader.U16(bits) || !reader.U32(bytes) || !reader.U16(id)) {
            return std::nullopt;
        }
        if (!first) first = id;
        // Only strictly more bits replace the current best, so ties keep the earlier entry; 32x32
        // entries at 8 and 32 bits pick the 32-bit one.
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
std::unique_ptr<IconImage> DecodeIconImage(const unsigned char* data, size_t size) {
    ByteReader reader(data, size);
    uint32_t headerSize = 0;
    uint32_t width = 0;
    uint32_t doubleHeight = 0;
    uint16_t planes = 0;
    uint16_t bits = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    // The results are checked together after the run, since a failed reader makes every later read
    // fail as well.
    reader.U32(headerSize);
    reader.U32(width);
    reader.U32(doubleHeight);
    reader.U16(planes);
    reader.U16(bits);
    reader.U32(compression);
    reader.Skip(12);  // image size, resolution
    reader.U32(coloursUsed);
    // A header size beyond the data would put the palette past the end.
    if (!reader.ok() || headerSize < 40 || headerSize > size) return nullptr;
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
        // A palette larger than the bit depth can index is refused; a count of 0 means the full
        // 2^bits entries, e.g. 16 for 4 bits.
        if (coloursUsed > (1u << bits)) return nullptr;
        if (coloursUsed == 0) paletteSize = size_t{1} << bits;
    } else if (coloursUsed > 256) {
        return nullptr;
    }
    // Rows round up to whole 32-bit words: width 20 at 4 bits is 80 bits, so 12 bytes, and its
    // 20-bit mask row takes 4 bytes.
    const size_t colourStride = (width * bits + 31) / 32 * 4;
    const size_t maskStride = (width + 31) / 32 * 4;
    const size_t paletteOffset = headerSize;
    const size_t colourOffset = paletteOffset + paletteSize * 4;
    const size_t maskOffset = colourOffset + colourStride * height;
    // Checking the mask's end also covers the palette and colour rows, which lie before it.
    if (maskOffset + maskStride * height > size) return nullptr;

    auto paletteColour = [&](size_t index) -> uint32_t {
        // An index past the palette reads as black, rather than reading outside the data.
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
        // Rows are stored bottom-up, so output row 0 comes from the last stored row.
        const size_t sourceRow = height - 1 - y;
        const unsigned char* colours = data + colourOffset + sourceRow * colourStride;
        const unsigned char* mask = data + maskOffset + sourceRow * maskStride;
        for (size_t x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            switch (bits) {
                // The leftmost pixel sits in the highest bit, or in the high nibble for 4 bits.
                case 1: pixel = paletteColour(colours[x / 8] >> (7 - x % 8) & 1); break;
                case 4: pixel = paletteColour(x % 2 == 0 ? colours[x / 2] >> 4 : colours[x / 2] & 0x0F); break;
                case 8: pixel = paletteColour(colours[x]); break;
                default: {
                    // 24- and 32-bit rows hold blue, green, red per pixel; the fourth byte of a
                    // 32-bit pixel is not read.
                    const unsigned char* bgr = colours + x * (bits / 8);
                    pixel = static_cast<uint32_t>(bgr[2]) << 16 | static_cast<uint32_t>(bgr[1]) << 8 | bgr[0];
                }
            }
            image->pixels[y * width + x] = pixel;
            // The AND-mask bit is kept as it is: true where the mask has a 1.
            image->mask[y * width + x] = (mask[x / 8] >> (7 - x % 8) & 1) != 0;
        }
    }
    return image;
}

}  // namespace kestrane::platform
