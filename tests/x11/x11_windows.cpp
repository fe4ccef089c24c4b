/*
 * Reads windows from an X server through Xlib: their contents as 0x00RRGGBB images, their
 * children, and their geometry and state. The whole-window Capture first checks through GeometryOf
 * that the window is viewable, then captures the full area. The area Capture copies 32-bit, 8-8-8,
 * LSBFirst images row by row and converts any other layout pixel by pixel, scaling each channel.
 * MakeWindow creates windows the tests look at, and the error handler adds X errors to a count
 * kept for the whole file.
 */
#include "x11_windows.h"

#include <X11/Xutil.h>

#include <cstdint>

namespace x11test {

using e2e::Image;

namespace {

// Counts the trailing zero bits of the mask. For example, 0xFF00 gives 8, and a mask of 0 gives 0.
int ShiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// One channel scaled to eight bits, whatever width the visual gives it.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
    // A visual without this channel contributes 0 to it.
    if (!mask) return 0;
    const int shift = ShiftOf(mask);
    const unsigned long max = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    // For example, the 5-bit mask 0xF800 gives shift 11 and max 31, so a value of 31 becomes 255
    // and a value of 16 becomes 131.
    return uint32_t(value * 255 / max);
}

}  // namespace

Image Capture(Display* display, Window window) {
    auto geometry = GeometryOf(display, window);
    // XGetImage fails on a window that is not viewable, so the server is not asked at all.
    if (!geometry || !geometry->viewable) return {};
    return Capture(display, window, 0, 0, geometry->width, geometry->height);
}

Image Capture(Display* display, Window window, int x, int y, int width, int height) {
    Image out;
    XImage* image = XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    // On failure the picture stays empty, with width and height 0.
    if (!image) return out;
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * size_t(height));
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                        image->byte_order == LSBFirst;
    for (int row = 0; row < height; ++row) {
        uint32_t* dst = &out.pixels[size_t(row) * size_t(width)];
        if (direct) {
            // Rows are stepped by bytes_per_line, because a row may be padded beyond width * 4
            // bytes.
            const auto* src = reinterpret_cast<const uint32_t*>(image->data + size_t(row) * image->bytes_per_line);
            // The top byte is masked off, so pictures compare equal whatever the server puts
            // there.
            for (int col = 0; col < width; ++col) dst[col] = src[col] & 0xFFFFFF;
            continue;
        }
        for (int col = 0; col < width; ++col) {
            // XGetPixel handles any depth and byte order, at the cost of one call per pixel.
            unsigned long p = XGetPixel(image, col, row);
            dst[col] = Channel(p, image->red_mask) << 16 | Channel(p, image->green_mask) << 8 |
                       Channel(p, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return out;
}

std::vector<Window> Children(Display* display, Window parent) {
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    // A failed query, for example on a window that is already gone, gives an empty list.
    if (!XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count)) return out;
    out.assign(children, children + count);
    if (children) XFree(children);
    return out;
}

std::vector<Window> MappedChildren(Display* display, Window parent) {
    std::vector<Window> out;
    for (Window w : Children(display, parent)) {
        auto g = GeometryOf(display, w);
        // A window destroyed between the two queries makes GeometryOf fail, and it is skipped.
        if (g && g->viewable) out.push_back(w);
    }
    return out;
}

std::optional<Geometry> GeometryOf(Display* display, Window window) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, window, &a)) return std::nullopt;
    Geometry g;
    g.x = a.x;
    g.y = a.y;
    g.width = a.width;
    g.height = a.height;
    g.overrideRedirect = a.override_redirect;
    // IsViewable needs the window and all of its ancestors to be mapped.
    g.viewable = a.map_state == IsViewable;
    return g;
}

Window MakeWindow(Display* display, int x, int y, int width, int height, bool overrideRedirect,
                  unsigned long background) {
    XSetWindowAttributes a{};
    a.background_pixel = background;
    a.override_redirect = overrideRedirect;
    a.event_mask = StructureNotifyMask;
    Window w = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    XMapRaised(display, w);
    // The sync makes the server create and map the window before it is returned.
    XSync(display, False);
    return w;
}

namespace {
int tolerantErrors = 0;
int CountError(Display*, XErrorEvent*) {
    ++tolerantErrors;
    // Returning 0 lets Xlib go on. Nothing in this file resets the count.
    return 0;
}
}  // namespace

void InstallTolerantErrorHandler() { XSetErrorHandler(CountError); }
int TolerantErrorCount() { return tolerantErrors; }

}  // namespace x11test
