// Draws the lines of tests/line_table.h with the real GDI and prints the
// pixels each one sets, so the headless raster can be checked against the
// platform it imitates.
//
// Build (from the repository root) and run:
//   x86_64-w64-mingw32-g++ -std=c++17 -O2 -static -Itests
//       tests/windows/line_probe.cpp -o line_probe.exe -lgdi32
//   wine line_probe.exe            # or run it on Windows
//   wine line_probe.exe lines.txt [width height]
//                                  # other lines, one "name x0 y0 x1 y1" a line,
//                                  # on a bitmap of another size if given
//
// Output: one line per case, "name: x,y x,y ..." with the pixels in row
// order; with the built-in table, a final "mismatches: N" line compares them
// with the table's expected pixels, and the exit status is 1 if N > 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "line_table.h"

namespace {

struct Probe {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old_bitmap = nullptr;
    HGDIOBJ old_pen = nullptr;
    HPEN pen = nullptr;
    DWORD* bits = nullptr;
    int width = 0;
    int height = 0;
};

bool OpenProbe(Probe& p, int width, int height) {
    p.width = width;
    p.height = height;
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: row 0 is y = 0
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    p.dc = CreateCompatibleDC(nullptr);
    if (!p.dc) return false;
    p.bitmap = CreateDIBSection(p.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!p.bitmap || !bits) return false;
    p.bits = static_cast<DWORD*>(bits);
    p.old_bitmap = SelectObject(p.dc, p.bitmap);
    p.pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    p.old_pen = SelectObject(p.dc, p.pen);
    return p.pen != nullptr;
}

void CloseProbe(Probe& p) {
    if (p.dc) {
        SelectObject(p.dc, p.old_pen);
        SelectObject(p.dc, p.old_bitmap);
        DeleteDC(p.dc);
    }
    if (p.pen) DeleteObject(p.pen);
    if (p.bitmap) DeleteObject(p.bitmap);
}

// Pixels in row order, "x,y" separated by single spaces: the table's form.
std::string DrawAndCollect(Probe& p, int x0, int y0, int x1, int y1) {
    GdiFlush();
    std::memset(p.bits, 0, sizeof(DWORD) * p.width * p.height);
    MoveToEx(p.dc, x0, y0, nullptr);
    LineTo(p.dc, x1, y1);
    GdiFlush();
    std::string out;
    char cell[32];
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (p.bits[y * p.width + x] == 0) continue;
            std::snprintf(cell, sizeof cell, "%s%d,%d", out.empty() ? "" : " ", x, y);
            out += cell;
        }
    }
    return out;
}

int RunTable(Probe& p) {
    int mismatches = 0;
    for (const line_table::LineCase& c : line_table::kLineCases) {
        std::string got = DrawAndCollect(p, c.x0, c.y0, c.x1, c.y1);
        std::printf("%s: %s\n", c.name, got.c_str());
        if (got != c.pixels) {
            ++mismatches;
            std::printf("  expected: %s\n", c.pixels);
        }
    }
    std::printf("mismatches: %d\n", mismatches);
    return mismatches == 0 ? 0 : 1;
}

int RunFile(Probe& p, const char* path) {
    FILE* in = std::fopen(path, "r");
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 2;
    }
    char name[128];
    int x0, y0, x1, y1;
    while (std::fscanf(in, "%127s %d %d %d %d", name, &x0, &y0, &x1, &y1) == 5) {
        std::string got = DrawAndCollect(p, x0, y0, x1, y1);
        std::printf("%s: %s\n", name, got.c_str());
    }
    std::fclose(in);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int width = line_table::kWidth;
    int height = line_table::kHeight;
    if (argc > 3) {
        width = std::atoi(argv[2]);
        height = std::atoi(argv[3]);
    }
    Probe p;
    if (width <= 0 || height <= 0 || !OpenProbe(p, width, height)) {
        std::fprintf(stderr, "cannot create the memory DC and DIB section\n");
        CloseProbe(p);
        return 2;
    }
    int status = argc > 1 ? RunFile(p, argv[1]) : RunTable(p);
    CloseProbe(p);
    return status;
}
