/*
 * Converts between PNG files and the tests' 0x00RRGGBB pictures, and counts pixels of interest.
 * Reading has libpng's simplified API deliver packed 8-bit RGB and folds each byte triple into one
 * pixel; writing passes the pixels to WritePng.
 */
#include "support/e2e/image.h"

#include <png.h>

#include <algorithm>

#include "tools/png_writer.h"

namespace e2e {

int CountColoured(const Image& image) {
    int n = 0;
    for (uint32_t p : image.pixels) {
        // Coloured means the three channels are not all equal. The top byte is ignored: 0x00808080
        // is grey, while 0x00808081 counts.
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r != g || g != b) ++n;
    }
    return n;
}

int CountNonBlack(const Image& image) {
    // The mask drops the top byte, so only the colour channels decide whether a pixel is black.
    return int(std::count_if(image.pixels.begin(), image.pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
}

std::string WritePngImage(const std::string& path, const Image& image) {
    return WritePng(path, image.width, image.height, image.pixels);
}

std::string ReadPngImage(const std::string& path, Image* image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        return std::string("cannot read ") + path + ": " + png.message;
    }
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        std::string message = png.message;
        png_image_free(&png);
        return "cannot decode " + path + ": " + message;
    }
    image->width = int(png.width);
    image->height = int(png.height);
    image->pixels.resize(size_t(png.width) * png.height);
    for (size_t i = 0; i < image->pixels.size(); ++i) {
        // Bytes 3i, 3i+1 and 3i+2 are R, G and B. For example, bytes 0x12 0x34 0x56 give the pixel
        // 0x00123456.
        image->pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    }
    return {};
}

}  // namespace e2e
