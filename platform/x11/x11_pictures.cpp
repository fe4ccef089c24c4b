// A window's pixels on their way to the server: what changed, kept per strip
// of rows, and sent strip by strip through an XImage in a MIT-SHM segment,
// or with plain XPutImage where the server cannot attach our memory.
#include "x11/x11_private.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kestrane::platform {

namespace {

bool HostIsLittleEndian() {
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// Pixels the image holds exactly as the surface does (0x00RRGGBB words in
// the machine's byte order), so rows copy as they are.
bool SameLayoutAsSurface(const XImage* image) {
    return image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
           image->blue_mask == 0xFF && image->byte_order == (HostIsLittleEndian() ? LSBFirst : MSBFirst);
}

// An 8-bit channel placed in a TrueColor pixel under its mask.
unsigned long PlaceChannel(unsigned long mask, unsigned value8) {
    if (!mask) return 0ul;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    int bits = 0;
    while ((mask >> (shift + bits)) & 1) ++bits;
    return bits >= 8 ? (unsigned long)value8 << (shift + bits - 8) : (unsigned long)(value8 >> (8 - bits)) << shift;
}

// Puts the image's pixels in a new shared segment and has the server attach
// it. False when it cannot: a remote server cannot attach our memory, and
// plain XPutImage serves then. The image has no pixels after a failure.
bool AttachSharedSegment(::Display* d, XImage* image, XShmSegmentInfo* segment) {
    segment->shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    segment->shmaddr = segment->shmid >= 0 ? static_cast<char*>(shmat(segment->shmid, nullptr, 0))
                                           : reinterpret_cast<char*>(-1);
    bool attached = false;
    if (segment->shmaddr != reinterpret_cast<char*>(-1)) {
        image->data = segment->shmaddr;
        segment->readOnly = False;
        // The refusal comes as an X error: expected, not a fault.
        ErrorTrap trap(d);
        attached = XShmAttach(d, segment) && !trap.Failed();
    }
    // Marked for removal now, the segment goes away with the last process
    // that has it attached, however we end.
    if (segment->shmid >= 0) shmctl(segment->shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (segment->shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment->shmaddr);
        image->data = nullptr;
    }
    return attached;
}

}  // namespace

void X11Display::Damage(WindowRecord& window, int left, int top, int right, int bottom) {
    auto* native = static_cast<Native*>(window.backendData);
    if (!native || !window.surface) return;
    native->picture.damage.Add(left, top, right, bottom, window.surface->height);
}

void X11Display::Flush() {
    for (auto& native : connection_->natives) {
        if (native->picture.damage.any) Present(*native);
    }
    XFlush(connection_->display);
}

// Where the server can attach our memory, the window's image lives in a
// shared segment from the start, and when its pixels are laid out as the
// surface's, the segment is the surface: drawing writes straight into what
// is sent. Otherwise the image stays apart and Present converts into it.
uint32_t* X11Display::AllocateSurfacePixels(WindowRecord& window) {
    auto* native = static_cast<Native*>(window.backendData);
    const WindowSurface& surface = *window.surface;
    if (!native || !connection_->shm || surface.width <= 0 || surface.height <= 0) return nullptr;
    ::Display* d = connection_->display;
    X11Picture& p = native->picture;
    p.image = XShmCreateImage(d, native->visual, unsigned(native->depth), ZPixmap, nullptr, &p.segment,
                              unsigned(surface.width), unsigned(surface.height));
    if (!p.image || !AttachSharedSegment(d, p.image, &p.segment)) {
        if (p.image) XDestroyImage(p.image);
        p.image = nullptr;
        // A server that cannot attach our memory for one window cannot for
        // any: later windows go straight to XPutImage.
        connection_->shm = false;
        return nullptr;
    }
    p.shm = true;
    p.sameLayout = SameLayoutAsSurface(p.image);
    if (!p.sameLayout || p.image->bytes_per_line != surface.width * 4) return nullptr;
    p.aliasesSurface = true;
    return reinterpret_cast<uint32_t*>(p.image->data);
}

bool X11Display::CreatePicture(Native& n) {
    WindowSurface& surface = *n.record->surface;
    X11Picture& p = n.picture;
    p.image = XCreateImage(connection_->display, n.visual, unsigned(n.depth), ZPixmap, 0, nullptr, unsigned(surface.width),
                           unsigned(surface.height), 32, 0);
    if (!p.image) return false;
    p.sameLayout = SameLayoutAsSurface(p.image);
    if (p.sameLayout && p.image->bytes_per_line == surface.width * 4) {
        // Nothing to copy: the image reads the surface's pixels.
        p.image->data = reinterpret_cast<char*>(surface.memory);
        p.aliasesSurface = true;
    } else {
        p.image->data = static_cast<char*>(std::calloc(size_t(p.image->bytes_per_line), size_t(surface.height)));
    }
    return true;
}

void X11Display::Present(Native& n) {
    ::Display* d = connection_->display;
    const WindowSurface& surface = *n.record->surface;
    X11Picture& p = n.picture;
    if (!n.mapped || n.gone || surface.width <= 0 || surface.height <= 0) {
        p.damage.Clear();
        return;
    }
    if (!p.image && !CreatePicture(n)) {
        // Tried again with the next change; what changed stays marked.
        p.damage.any = false;
        return;
    }

    // Nothing waits for the server to have read the shared segment before
    // it is drawn into again, and no completion event is asked for. The
    // server reads a strip when it handles the request, well before the next
    // tick draws (5 ms apart at the fastest speed); were it to read while a
    // tick draws, it would show some of that tick's pixels one send early,
    // and those pixels are damaged and sent again when the tick ends, so the
    // screen never keeps a wrong one. Waiting would cost a wake-up on every
    // tick, more than the rest of a drawing tick.
    //
    // Each changed strip goes on its own: a slanted line sends a narrow
    // column of small rectangles, not its bounding box.
    p.damage.Take(surface.width, surface.height, [&](int left, int top, int right, int bottom) {
        const int width = right - left;
        if (!p.aliasesSurface) {
            for (int y = top; y < bottom; ++y) {
                const uint32_t* source = surface.memory + size_t(y) * surface.width + left;
                if (p.sameLayout) {
                    std::memcpy(p.image->data + size_t(y) * p.image->bytes_per_line + size_t(left) * 4, source,
                                size_t(width) * 4);
                    continue;
                }
                for (int x = 0; x < width; ++x) {
                    const uint32_t pixel = source[x];
                    XPutPixel(p.image, left + x, y,
                              PlaceChannel(p.image->red_mask, (pixel >> 16) & 0xFF) |
                                  PlaceChannel(p.image->green_mask, (pixel >> 8) & 0xFF) |
                                  PlaceChannel(p.image->blue_mask, pixel & 0xFF));
                }
            }
        }
        if (p.shm) {
            XShmPutImage(d, n.xid, n.gc, p.image, left, top, left, top, unsigned(width), unsigned(bottom - top),
                         False);
        } else {
            XPutImage(d, n.xid, n.gc, p.image, left, top, left, top, unsigned(width), unsigned(bottom - top));
        }
    });
}

void X11Display::ReleasePicture(Native& n) {
    X11Picture& p = n.picture;
    if (!p.image) return;
    if (p.shm) {
        XShmDetach(connection_->display, &p.segment);
        XSync(connection_->display, False);
        shmdt(p.segment.shmaddr);
    }
    // XDestroyImage frees the pixels too: not the surface's.
    if (p.aliasesSurface) p.image->data = nullptr;
    XDestroyImage(p.image);
    p = X11Picture{};
}

}  // namespace kestrane::platform
