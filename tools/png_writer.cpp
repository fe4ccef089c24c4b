/*
 * Packs 0x00RRGGBB pixels into 8-bit RGB triples and writes them with libpng's simplified API,
 * returning libpng's message when the write fails.
 */
#include "tools/png_writer.h"

#include <png.h>

std::string WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    if (width <= 0 || height <= 0) return "the screen has no pixels (size " + std::to_string(width) + "x" +
                                          std::to_string(height) + ")";
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        rgb[3 * i] = (pixels[i] >> 16) & 0xFF;
        rgb[3 * i + 1] = (pixels[i] >> 8) & 0xFF;
        rgb[3 * i + 2] = pixels[i] & 0xFF;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng the rows are packed, width * 3 bytes each.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        // Copied before png_image_free releases the image.
        std::string message = image.message[0] ? image.message : "unknown libpng error";
        png_image_free(&image);
        return message;
    }
    return {};
}
