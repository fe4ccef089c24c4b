// A window's pixels on their way to the compositor: what changed, kept per
// strip of rows, and two wl_shm buffers in one pool, so a buffer the
// compositor still reads is never written. Only what changed is copied into
// the free buffer and damaged, by strips as on X11.
#include "wayland/wayland_private.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <string>

#include "core/diagnostics.h"

namespace kestrane::platform {

namespace {

using Native = WaylandDisplay::Native;

void OnBufferRelease(void* data, wl_buffer*) { static_cast<WaylandBuffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {OnBufferRelease};

// Makes the pool's two buffers of width x height pixels, each one marked
// as wholly out of date for a surface of surfaceWidth x surfaceHeight.
// False, said once per cause, when the memory cannot be had: the frame is
// then not sent, and the next change tries again.
bool CreateBuffers(wl_shm* shm, WaylandBufferPool& pool, int width, int height, int surfaceWidth,
                   int surfaceHeight) {
    const size_t one = size_t(width) * size_t(height) * 4;
    const int fd = memfd_create("kestrane-buffer", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(one * 2)) != 0) {
        WarnOnce("wayland buffer memory", std::string("cannot make shared memory for a window's pixels (") +
                                              std::strerror(errno) + "); the window is not drawn");
        if (fd >= 0) close(fd);
        return false;
    }
    void* memory = mmap(nullptr, one * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        WarnOnce("wayland buffer mapping", std::string("cannot map shared memory for a window's pixels (") +
                                               std::strerror(errno) + "); the window is not drawn");
        close(fd);
        return false;
    }
    wl_shm_pool* shmPool = wl_shm_create_pool(shm, fd, int32_t(one * 2));
    close(fd);
    pool.memory = memory;
    pool.size = one * 2;
    pool.width = width;
    pool.height = height;
    for (int i = 0; i < 2; ++i) {
        WaylandBuffer& b = pool.buffers[i];
        b.pixels = reinterpret_cast<uint32_t*>(static_cast<char*>(memory) + one * size_t(i));
        b.buffer = wl_shm_pool_create_buffer(shmPool, int32_t(one * size_t(i)), width, height, width * 4,
                                             WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
        b.stale.Clear();
        b.stale.Add(0, 0, surfaceWidth, surfaceHeight, surfaceHeight);
    }
    wl_shm_pool_destroy(shmPool);
    return true;
}

// A buffer the compositor is not reading; nullptr when it reads both.
WaylandBuffer* FreeBuffer(WaylandBufferPool& pool) {
    for (WaylandBuffer& b : pool.buffers) {
        if (!b.busy) return &b;
    }
    return nullptr;
}

// The padding byte of an XRGB8888 pixel, set. The format says compositors
// ignore it, and they do on the screen, but weston's screenshots copy it
// as alpha: a zero there gives a picture with our windows left out.
constexpr uint32_t kOpaque = 0xff000000u;

// Brings the buffer up to date with everything that changed since it was
// last written; each surface pixel becomes scale x scale buffer pixels.
void CatchUp(WaylandBuffer& target, int stride, const WindowSurface& surface, int scale) {
    target.stale.Take(surface.width, surface.height, [&](int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y) {
            const uint32_t* source = surface.memory + size_t(y) * size_t(surface.width);
            if (scale == 1) {
                uint32_t* row = target.pixels + size_t(y) * size_t(stride);
                for (int x = left; x < right; ++x) row[x] = source[x] | kOpaque;
                continue;
            }
            for (int dy = 0; dy < scale; ++dy) {
                uint32_t* row = target.pixels + size_t(y * scale + dy) * size_t(stride);
                for (int x = left; x < right; ++x) {
                    for (int dx = 0; dx < scale; ++dx) row[x * scale + dx] = source[x] | kOpaque;
                }
            }
        }
    });
}

// Tells the compositor what changed, in the buffer's pixels. Where a
// viewport shows the buffer at another size (an output at 1.5), the
// rectangle is widened to the grid on which buffer pixels and logical
// units meet (3 pixels for 2 units at 1.5): KWin 5.27 loses the part of
// damage whose edges fall between logical units, and lines the saver had
// erased stayed on the screen.
void DamageBuffer(const Native& n, int left, int top, int right, int bottom) {
    if (n.viewport) {
        const int stepX = n.pool.width / std::gcd(n.pool.width, std::max(n.logicalWidth, 1));
        const int stepY = n.pool.height / std::gcd(n.pool.height, std::max(n.logicalHeight, 1));
        left -= left % stepX;
        top -= top % stepY;
        right = std::min(n.pool.width, (right + stepX - 1) / stepX * stepX);
        bottom = std::min(n.pool.height, (bottom + stepY - 1) / stepY * stepY);
    }
    wl_surface_damage_buffer(n.surface, left, top, right - left, bottom - top);
}

}  // namespace

void ReleaseBuffers(WaylandBufferPool& pool) {
    for (WaylandBuffer& b : pool.buffers) {
        if (b.buffer) wl_buffer_destroy(b.buffer);
    }
    if (pool.memory) munmap(pool.memory, pool.size);
    pool = WaylandBufferPool{};
}

void WaylandDisplay::Damage(WindowRecord& window, int left, int top, int right, int bottom) {
    auto* n = static_cast<Native*>(window.backendData);
    if (!n || !window.surface || left >= right || top >= bottom) return;
    const int height = window.surface->height;
    n->pending.Add(left, top, right, bottom, height);
    for (WaylandBuffer& b : n->pool.buffers) b.stale.Add(left, top, right, bottom, height);
}

void WaylandDisplay::Flush() {
    for (auto& native : connection_->natives) {
        if (native->pending.any) Present(*native);
    }
    wl_display_flush(connection_->display);
}

void WaylandDisplay::Present(Native& n) {
    const WindowSurface& surface = *n.record->surface;
    if (!n.mapped || surface.width <= 0 || surface.height <= 0) {
        n.pending.Clear();
        return;
    }
    const int p = n.pixelScale;
    if (!n.pool.memory &&
        !CreateBuffers(connection_->shm, n.pool, surface.width * p, surface.height * p, surface.width, surface.height)) {
        n.pending.Clear();
        return;
    }
    // Both still read by the compositor: what changed waits for a release,
    // which wakes the loop and brings it here again.
    WaylandBuffer* target = FreeBuffer(n.pool);
    if (!target) return;
    CatchUp(*target, n.pool.width, surface, p);
    wl_surface_attach(n.surface, target->buffer, 0, 0);
    n.pending.Take(surface.width, surface.height, [&](int left, int top, int right, int bottom) {
        DamageBuffer(n, left * p, top * p, right * p, bottom * p);
    });
    wl_surface_commit(n.surface);
    target->busy = true;
}

}  // namespace kestrane::platform
