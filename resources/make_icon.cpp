// Draws the program's icon and writes it as a .ico file: one 32 x 32 image
// in 16 colours (4 bits per pixel) with its AND mask.
//
// The picture is what the saver draws, in small: a hexagon with every corner
// joined to every other, in rotating bright colours, on a black disc whose
// outside is transparent.
//
// Usage: make_icon OUTPUT.ico
// Built and run at build time on the build machine, so the icon is a build
// product and never goes stale against this file.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr int kBitsPerPixel = 4;
constexpr int kColours = 16;

// The sixteen VGA colours in their classic order, as RGB.
constexpr uint32_t kPalette[kColours] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};
constexpr int kBlack = 0;
// Bright red, yellow, green, cyan, blue, magenta: the segments take them in turn.
constexpr int kSegmentColours[] = {12, 14, 10, 11, 9, 13};

struct Picture {
    int index[kSize][kSize] = {};         // palette index, [y][x], top row first
    bool transparent[kSize][kSize] = {};  // true where the desktop shows through
};

void DrawLine(Picture& picture, int x0, int y0, int x1, int y1, int colour) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int stepX = x0 < x1 ? 1 : -1;
    const int stepY = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        if (x0 >= 0 && x0 < kSize && y0 >= 0 && y0 < kSize) picture.index[y0][x0] = colour;
        if (x0 == x1 && y0 == y1) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y0 += stepY;
        }
    }
}

Picture Draw() {
    Picture picture;
    const double centre = (kSize - 1) / 2.0;
    const double discRadius = kSize / 2.0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double distX = x - centre;
            const double distY = y - centre;
            picture.index[y][x] = kBlack;
            picture.transparent[y][x] = distX * distX + distY * distY > discRadius * discRadius;
        }
    }

    constexpr int kCorners = 6;
    const double pi = std::acos(-1.0);
    const double radius = 13.0;
    int cornerX[kCorners];
    int cornerY[kCorners];
    for (int i = 0; i < kCorners; ++i) {
        const double angle = -pi / 2 + 2 * pi * i / kCorners;
        cornerX[i] = static_cast<int>(std::lround(centre + radius * std::cos(angle)));
        cornerY[i] = static_cast<int>(std::lround(centre + radius * std::sin(angle)));
    }
    int segment = 0;
    for (int from = 0; from < kCorners; ++from) {
        for (int to = from + 1; to < kCorners; ++to) {
            const int colour = kSegmentColours[segment++ % (sizeof kSegmentColours / sizeof kSegmentColours[0])];
            DrawLine(picture, cornerX[from], cornerY[from], cornerX[to], cornerY[to], colour);
        }
    }
    return picture;
}

void PutU16(std::vector<unsigned char>& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void PutU32(std::vector<unsigned char>& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// The image as an icon resource stores it: a BITMAPINFOHEADER of twice the
// height (colour rows, then mask rows), the palette, then both bitmaps bottom
// row first, every row padded to 32 bits.
std::vector<unsigned char> EncodeImage(const Picture& picture) {
    constexpr int colourStride = (kSize * kBitsPerPixel + 31) / 32 * 4;
    constexpr int maskStride = (kSize + 31) / 32 * 4;
    std::vector<unsigned char> out;
    PutU32(out, 40);             // biSize
    PutU32(out, kSize);          // biWidth
    PutU32(out, 2 * kSize);      // biHeight: colour bitmap and mask together
    PutU16(out, 1);              // biPlanes
    PutU16(out, kBitsPerPixel);  // biBitCount
    PutU32(out, 0);              // biCompression: BI_RGB
    PutU32(out, (colourStride + maskStride) * kSize);
    PutU32(out, 0);  // biXPelsPerMeter
    PutU32(out, 0);  // biYPelsPerMeter
    PutU32(out, 0);  // biClrUsed: all 16
    PutU32(out, 0);  // biClrImportant
    for (uint32_t rgb : kPalette) {
        out.push_back(static_cast<unsigned char>(rgb & 0xFF));
        out.push_back(static_cast<unsigned char>((rgb >> 8) & 0xFF));
        out.push_back(static_cast<unsigned char>((rgb >> 16) & 0xFF));
        out.push_back(0);
    }
    for (int y = kSize - 1; y >= 0; --y) {
        for (int x = 0; x < kSize; x += 2) {
            out.push_back(static_cast<unsigned char>(picture.index[y][x] << 4 | picture.index[y][x + 1]));
        }
    }
    for (int y = kSize - 1; y >= 0; --y) {
        for (int byte = 0; byte < maskStride; ++byte) {
            unsigned bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byte * 8 + bit;
                if (x < kSize && picture.transparent[y][x]) bits |= 0x80u >> bit;
            }
            out.push_back(static_cast<unsigned char>(bits));
        }
    }
    return out;
}

std::vector<unsigned char> EncodeIconFile(const std::vector<unsigned char>& image) {
    std::vector<unsigned char> out;
    PutU16(out, 0);  // reserved
    PutU16(out, 1);  // type: icon
    PutU16(out, 1);  // one image
    out.push_back(kSize);
    out.push_back(kSize);
    out.push_back(kColours);
    out.push_back(0);  // reserved
    PutU16(out, 1);    // planes
    PutU16(out, kBitsPerPixel);
    PutU32(out, static_cast<uint32_t>(image.size()));
    PutU32(out, 6 + 16);  // the image follows the directory and its one entry
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argv[0]);
        return 2;
    }
    const std::vector<unsigned char> file = EncodeIconFile(EncodeImage(Draw()));
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
