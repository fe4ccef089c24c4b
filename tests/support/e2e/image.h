// Pictures as the end-to-end tests compare them: whatever took them (an X
// server, grim, the headless renderer), pixels are 0x00RRGGBB so two
// pictures are equal exactly when they look the same.
#ifndef KESTRANE_TESTS_E2E_IMAGE_H
#define KESTRANE_TESTS_E2E_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// A picture as 0x00RRGGBB, row-major.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const Image& other) const {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
    bool operator!=(const Image& other) const { return !(*this == other); }
};

// Pixels that are neither black nor a shade of grey: the saver's lines
// rather than an empty or a cleared screen.
int CountColoured(const Image& image);
int CountNonBlack(const Image& image);

// Both return an error text, empty on success.
std::string WritePngImage(const std::string& path, const Image& image);
std::string ReadPngImage(const std::string& path, Image* image);

}  // namespace e2e

#endif
