// The subset's top-level windows as xdg-shell toplevels: the full-screen
// saver and the black monitors fullscreen on their outputs, dialogs at
// their fixed size with the frame they draw themselves. Their pixels go in
// two wl_shm buffers each, so a buffer the compositor still reads is never
// written; only what changed is copied and damaged, by strips as on X11.
#include "wayland/wayland_private.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace kestrane::platform {

namespace {

using Native = WaylandDisplay::Native;

void OnBufferRelease(void* data, wl_buffer*) { static_cast<WaylandBuffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {OnBufferRelease};

void OnSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    static_cast<Native*>(data)->configured = true;
}
const xdg_surface_listener kSurfaceListener = {OnSurfaceConfigure};

// Sizes are the program's to choose: a dialog is fixed, the saver covers
// its output already.
void OnToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void OnToplevelClose(void* data, xdg_toplevel*) {
    // As the close box, and as X11's WM_DELETE_WINDOW.
    auto* n = static_cast<Native*>(data);
    PostMessageA(n->core->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    n->connection->posted = true;
}
// xdg_wm_base is bound at version 1: the later events never come.
const xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose, nullptr, nullptr};

void OnLayerConfigure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t, uint32_t) {
    zwlr_layer_surface_v1_ack_configure(surface, serial);
    static_cast<Native*>(data)->configured = true;
}
void OnLayerClosed(void* data, zwlr_layer_surface_v1*) {
    // Its output went away: the saver ends, as it would on input.
    auto* n = static_cast<Native*>(data);
    PostMessageA(n->core->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    n->connection->posted = true;
}
const zwlr_layer_surface_v1_listener kLayerListener = {OnLayerConfigure, OnLayerClosed};

// The monitor the window's rectangle covers most of; the primary one when
// it covers none.
int OutputUnder(const std::vector<MonitorRect>& monitors, const WindowRecord& w) {
    int best = 0;
    long bestArea = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const MonitorRect& m = monitors[i];
        const long width = std::min(w.x + w.width, m.right) - std::max(w.x, m.left);
        const long height = std::min(w.y + w.height, m.bottom) - std::max(w.y, m.top);
        if (width > 0 && height > 0 && width * height > bestArea) {
            bestArea = width * height;
            best = int(i);
        }
    }
    return best;
}

}  // namespace

WaylandDisplay::Native* NativeOf(WaylandDisplay::Connection& c, wl_surface* surface) {
    if (!surface) return nullptr;
    for (WaylandDisplay::Native* n : c.natives) {
        if (n->surface == surface) return n;
    }
    return nullptr;
}

void WaylandDisplay::WindowCreated(WindowRecord& window) {
    // Only top-level windows own a surface here: there are no other
    // programs' windows to be a child of.
    if (!window.surface || window.parent) return;
    auto* n = new Native;
    n->core = &window;
    n->connection = c_.get();
    n->fullscreen = (window.exStyle & WS_EX_TOPMOST) != 0;
    n->output = OutputUnder(Monitors(), window);
    const int scale = c_->outputs[size_t(n->output)].scale;
    n->bufferScale = scale;
    n->pixelScale = n->fullscreen ? 1 : scale;
    window.backendData = n;
    c_->natives.push_back(n);
}

void WaylandDisplay::MapToplevel(Native& n) {
    WindowRecord& w = *n.core;
    n.surface = wl_compositor_create_surface(c_->compositor);
    if (n.fullscreen && c_->layerShell) {
        // On the overlay layer nothing covers the saver, not even panels or
        // notifications, and the saver window has the keyboard to itself;
        // the black monitors take none.
        n.layerSurface = zwlr_layer_shell_v1_get_layer_surface(c_->layerShell, n.surface,
                                                               c_->outputs[size_t(n.output)].output, 3, "kestrane");
        zwlr_layer_surface_v1_add_listener(n.layerSurface, &kLayerListener, &n);
        zwlr_layer_surface_v1_set_size(n.layerSurface, 0, 0);
        zwlr_layer_surface_v1_set_anchor(n.layerSurface, 1 | 2 | 4 | 8);
        zwlr_layer_surface_v1_set_exclusive_zone(n.layerSurface, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(n.layerSurface, GetForegroundWindow() == w.handle ? 1 : 0);
        wl_surface_set_buffer_scale(n.surface, n.bufferScale);
        wl_surface_commit(n.surface);
        while (!n.configured) {
            if (wl_display_dispatch(c_->display) < 0) return;
        }
        n.mapped = true;
        return;
    }
    n.xdgSurface = xdg_wm_base_get_xdg_surface(c_->wmBase, n.surface);
    xdg_surface_add_listener(n.xdgSurface, &kSurfaceListener, &n);
    n.toplevel = xdg_surface_get_toplevel(n.xdgSurface);
    xdg_toplevel_add_listener(n.toplevel, &kToplevelListener, &n);
    xdg_toplevel_set_title(n.toplevel, w.title.c_str());
    xdg_toplevel_set_app_id(n.toplevel, "kestrane");
    if (n.fullscreen) {
        xdg_toplevel_set_fullscreen(n.toplevel, c_->outputs[size_t(n.output)].output);
    } else {
        // Logical size: the buffer's pixels over its scale.
        const int width = std::max(w.width, 1) * n.pixelScale / n.bufferScale;
        const int height = std::max(w.height, 1) * n.pixelScale / n.bufferScale;
        xdg_toplevel_set_min_size(n.toplevel, width, height);
        xdg_toplevel_set_max_size(n.toplevel, width, height);
        if (WindowRecord* owner = FindWindowRecord(w.owner); owner && owner->backendData) {
            auto* parent = static_cast<Native*>(owner->backendData);
            if (parent->toplevel) xdg_toplevel_set_parent(n.toplevel, parent->toplevel);
        }
    }
    wl_surface_set_buffer_scale(n.surface, n.bufferScale);
    wl_surface_commit(n.surface);
    // A surface may take a buffer only once the compositor has configured it.
    while (!n.configured) {
        if (wl_display_dispatch(c_->display) < 0) return;
    }
    n.mapped = true;
}

void WaylandDisplay::UnmapToplevel(Native& n) {
    if (c_->keyboardFocus == &n) c_->keyboardFocus = nullptr;
    if (c_->keyboardLeft == &n) c_->keyboardLeft = nullptr;
    if (c_->pointerFocus == &n) c_->pointerFocus = nullptr;
    if (n.layerSurface) zwlr_layer_surface_v1_destroy(n.layerSurface);
    n.layerSurface = nullptr;
    if (n.toplevel) xdg_toplevel_destroy(n.toplevel);
    if (n.xdgSurface) xdg_surface_destroy(n.xdgSurface);
    if (n.surface) wl_surface_destroy(n.surface);
    n.toplevel = nullptr;
    n.xdgSurface = nullptr;
    n.surface = nullptr;
    n.configured = false;
    n.mapped = false;
    // The compositor lets go of a destroyed surface's buffers.
    for (WaylandBuffer& b : n.buffers) b.busy = false;
}

void WaylandDisplay::WindowShown(WindowRecord& window, bool visible) {
    auto* n = static_cast<Native*>(window.backendData);
    if (!n) return;
    if (!visible) {
        UnmapToplevel(*n);
        return;
    }
    if (n->mapped) return;
    MapToplevel(*n);
    Damage(window, 0, 0, window.width, window.height);
    Flush();
}

void WaylandDisplay::WindowDestroyed(WindowRecord& window) {
    auto* n = static_cast<Native*>(window.backendData);
    if (!n) return;
    UnmapToplevel(*n);
    ReleaseBuffers(*n);
    c_->natives.erase(std::find(c_->natives.begin(), c_->natives.end(), n));
    window.backendData = nullptr;
    delete n;
    wl_display_flush(c_->display);
}

void WaylandDisplay::Damage(WindowRecord& window, int left, int top, int right, int bottom) {
    auto* n = static_cast<Native*>(window.backendData);
    if (!n || !window.surface || left >= right || top >= bottom) return;
    const int height = window.surface->height;
    n->pending.Add(left, top, right, bottom, height);
    for (WaylandBuffer& b : n->buffers) b.stale.Add(left, top, right, bottom, height);
}

void WaylandDisplay::Flush() {
    for (Native* n : c_->natives) {
        if (n->pending.any) Present(*n);
    }
    wl_display_flush(c_->display);
}

void WaylandDisplay::ReleaseBuffers(Native& n) {
    for (WaylandBuffer& b : n.buffers) {
        if (b.buffer) wl_buffer_destroy(b.buffer);
        b = WaylandBuffer{};
    }
    if (n.poolMemory) munmap(n.poolMemory, n.poolSize);
    n.poolMemory = nullptr;
    n.poolSize = 0;
}

void WaylandDisplay::Present(Native& n) {
    const WindowSurface& surface = *n.core->surface;
    if (!n.mapped || surface.width <= 0 || surface.height <= 0) {
        n.pending.Clear();
        return;
    }
    const int p = n.pixelScale;
    if (!n.poolMemory) {
        n.bufferWidth = surface.width * p;
        n.bufferHeight = surface.height * p;
        const size_t one = size_t(n.bufferWidth) * size_t(n.bufferHeight) * 4;
        const int fd = memfd_create("kestrane-buffer", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, off_t(one * 2)) != 0) {
            if (fd >= 0) close(fd);
            return;
        }
        void* memory = mmap(nullptr, one * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            close(fd);
            return;
        }
        wl_shm_pool* pool = wl_shm_create_pool(c_->shm, fd, int32_t(one * 2));
        close(fd);
        n.poolMemory = memory;
        n.poolSize = one * 2;
        for (int i = 0; i < 2; ++i) {
            WaylandBuffer& b = n.buffers[i];
            b.owner = &n;
            b.pixels = reinterpret_cast<uint32_t*>(static_cast<char*>(memory) + one * size_t(i));
            b.buffer = wl_shm_pool_create_buffer(pool, int32_t(one * size_t(i)), n.bufferWidth, n.bufferHeight,
                                                 n.bufferWidth * 4, WL_SHM_FORMAT_XRGB8888);
            wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
            b.stale.Clear();
            b.stale.Add(0, 0, surface.width, surface.height, surface.height);
        }
        wl_shm_pool_destroy(pool);
    }
    WaylandBuffer* target = nullptr;
    for (WaylandBuffer& b : n.buffers) {
        if (!b.busy) {
            target = &b;
            break;
        }
    }
    // Both still read by the compositor: what changed waits for a release,
    // which wakes the loop and brings it here again.
    if (!target) return;

    // The buffer catches up with everything since it was last written.
    const int stride = n.bufferWidth;
    target->stale.Take(surface.width, surface.height, [&](int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y) {
            const uint32_t* source = surface.memory + size_t(y) * size_t(surface.width);
            if (p == 1) {
                std::memcpy(target->pixels + size_t(y) * size_t(stride) + size_t(left), source + left,
                            size_t(right - left) * 4);
                continue;
            }
            for (int dy = 0; dy < p; ++dy) {
                uint32_t* row = target->pixels + size_t(y * p + dy) * size_t(stride);
                for (int x = left; x < right; ++x) {
                    for (int dx = 0; dx < p; ++dx) row[x * p + dx] = source[x];
                }
            }
        }
    });

    wl_surface_attach(n.surface, target->buffer, 0, 0);
    n.pending.Take(surface.width, surface.height, [&](int left, int top, int right, int bottom) {
        wl_surface_damage_buffer(n.surface, left * p, top * p, (right - left) * p, (bottom - top) * p);
    });
    wl_surface_commit(n.surface);
    target->busy = true;
}

}  // namespace kestrane::platform
