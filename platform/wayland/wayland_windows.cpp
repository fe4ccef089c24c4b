// The subset's top-level windows on Wayland: the full-screen saver and the
// black monitors on the overlay layer of their outputs (or as fullscreen
// toplevels where there is no layer shell), dialogs as toplevels at their
// fixed size with the frame they draw themselves; and other programs'
// windows, which Wayland clients cannot see: a lock stands for them.
#include "wayland/wayland_private.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "shared_unix/owned_records.h"

namespace kestrane::platform {

namespace {

using Native = WaylandDisplay::Native;

// The id FindForeignWindow gives for the saver another process runs: it
// names no window here, only that the lock is taken.
constexpr uintptr_t kRunningSaverId = 0x4b455354;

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
    PostMessageA(n->record->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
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
    PostMessageA(n->record->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
}
const zwlr_layer_surface_v1_listener kLayerListener = {OnLayerConfigure, OnLayerClosed};

// The scale the compositor would have the surface drawn at, in 120ths. A
// dialog draws at it rounded up to a whole one (its pixels doubled at 1.5,
// as at 2) and the compositor shrinks that to the output: text stays as
// sharp as the subset draws it. The saver's buffer is its output's device
// pixels already.
void OnPreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
    auto* n = static_cast<Native*>(data);
    const int pixels = std::max(1, int((scale + 119) / 120));
    if (n->fullscreen || pixels == n->pixelScale || !n->record->surface) return;
    n->pixelScale = pixels;
    // New buffers at the new size with the whole window, on the next send.
    ReleaseBuffers(n->pool);
    const WindowSurface& surface = *n->record->surface;
    n->pending.Add(0, 0, surface.width, surface.height, surface.height);
}
const wp_fractional_scale_v1_listener kFractionalScaleListener = {OnPreferredScale};

// The output (its registry name) under the monitor the window's rectangle
// covers most of; the primary one when it covers none; 0 with no output.
uint32_t OutputUnder(const std::vector<MonitorRect>& monitors, const WindowRecord& w) {
    if (monitors.empty()) return 0;
    size_t best = 0;
    long bestArea = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const MonitorRect& m = monitors[i];
        const long width = std::min(w.x + w.width, m.right) - std::max(w.x, m.left);
        const long height = std::min(w.y + w.height, m.bottom) - std::max(w.y, m.top);
        if (width > 0 && height > 0 && width * height > bestArea) {
            bestArea = width * height;
            best = i;
        }
    }
    return monitors[best].id;
}

// The output's proxy, or nullptr (the compositor chooses) once it is gone.
wl_output* OutputProxy(WaylandDisplay::Connection& connection, uint32_t name) {
    WaylandOutput* output = FindOutput(connection, name);
    return output ? output->output : nullptr;
}

// The surface's logical size: the buffer's pixels over its scale, or
// through a viewport the output's logical size for a full-screen window
// and the window's own size for the others.
void SetLogicalSize(WaylandDisplay::Connection& c, Native& n) {
    const WindowRecord& w = *n.record;
    // The output may have gone since the window was made: then as at scale 1.
    const WaylandOutput* o = FindOutput(c, n.output);
    const int outputScale = o ? o->scale : 1;
    if (ScalesByFractions(c) && n.fullscreen && o && o->logicalWidth > 0) {
        n.logicalWidth = o->logicalWidth;
        n.logicalHeight = o->logicalHeight;
    } else if (ScalesByFractions(c) && n.fullscreen) {
        n.logicalWidth = std::max(w.width / outputScale, 1);
        n.logicalHeight = std::max(w.height / outputScale, 1);
    } else if (ScalesByFractions(c)) {
        n.logicalWidth = std::max(w.width, 1);
        n.logicalHeight = std::max(w.height, 1);
    } else {
        n.logicalWidth = std::max(w.width, 1) * n.pixelScale / n.bufferScale;
        n.logicalHeight = std::max(w.height, 1) * n.pixelScale / n.bufferScale;
    }
}

// How the buffer maps onto the new surface, before its first commit.
void ScaleSurface(WaylandDisplay::Connection& c, Native& n) {
    if (!ScalesByFractions(c)) {
        wl_surface_set_buffer_scale(n.surface, n.bufferScale);
        return;
    }
    n.viewport = wp_viewporter_get_viewport(c.viewporter, n.surface);
    wp_viewport_set_destination(n.viewport, n.logicalWidth, n.logicalHeight);
    n.fractionalScale = wp_fractional_scale_manager_v1_get_fractional_scale(c.fractionalScaleManager, n.surface);
    wp_fractional_scale_v1_add_listener(n.fractionalScale, &kFractionalScaleListener, &n);
}

}  // namespace

WaylandDisplay::Native* FindNative(WaylandDisplay::Connection& connection, wl_surface* surface) {
    if (!surface) return nullptr;
    for (auto& native : connection.natives) {
        if (native->surface == surface) return native.get();
    }
    return nullptr;
}

void WaylandDisplay::WindowCreated(WindowRecord& window) {
    // Only top-level windows own a surface here: there are no other
    // programs' windows to be a child of.
    if (!window.surface || window.parent) return;
    auto native = std::make_unique<Native>();
    Native* n = native.get();
    n->record = &window;
    n->connection = connection_.get();
    n->fullscreen = (window.exStyle & WS_EX_TOPMOST) != 0;
    n->output = OutputUnder(Monitors(), window);
    const WaylandOutput* output = FindOutput(*connection_, n->output);
    const int scale = output ? output->scale : 1;
    // Through a viewport the buffer's scale is 1; a dialog starts at the
    // output's whole scale until the compositor prefers another.
    n->bufferScale = ScalesByFractions(*connection_) ? 1 : scale;
    n->pixelScale = n->fullscreen ? 1 : scale;
    window.backendData = n;
    connection_->natives.push_back(std::move(native));
}

void WaylandDisplay::MapToplevel(Native& n) {
    WindowRecord& w = *n.record;
    n.surface = wl_compositor_create_surface(connection_->compositor);
    SetLogicalSize(*connection_, n);
    if (n.fullscreen && connection_->layerShell) {
        // On the overlay layer nothing covers the saver, not even panels or
        // notifications, and the saver window has the keyboard to itself;
        // the black monitors take none.
        n.layerSurface = zwlr_layer_shell_v1_get_layer_surface(connection_->layerShell, n.surface,
                                                               OutputProxy(*connection_, n.output),
                                                               ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "kestrane");
        zwlr_layer_surface_v1_add_listener(n.layerSurface, &kLayerListener, &n);
        zwlr_layer_surface_v1_set_size(n.layerSurface, 0, 0);
        zwlr_layer_surface_v1_set_anchor(n.layerSurface,
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                             ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_exclusive_zone(n.layerSurface, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(n.layerSurface,
                                                         GetForegroundWindow() == w.handle
                                                             ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                                             : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
        ScaleSurface(*connection_, n);
        wl_surface_commit(n.surface);
        while (!n.configured) {
            if (wl_display_dispatch(connection_->display) < 0) return;
        }
        n.mapped = true;
        return;
    }
    n.xdgSurface = xdg_wm_base_get_xdg_surface(connection_->wmBase, n.surface);
    xdg_surface_add_listener(n.xdgSurface, &kSurfaceListener, &n);
    n.toplevel = xdg_surface_get_toplevel(n.xdgSurface);
    xdg_toplevel_add_listener(n.toplevel, &kToplevelListener, &n);
    xdg_toplevel_set_title(n.toplevel, w.title.c_str());
    xdg_toplevel_set_app_id(n.toplevel, "kestrane");
    if (n.fullscreen) {
        xdg_toplevel_set_fullscreen(n.toplevel, OutputProxy(*connection_, n.output));
    } else {
        xdg_toplevel_set_min_size(n.toplevel, n.logicalWidth, n.logicalHeight);
        xdg_toplevel_set_max_size(n.toplevel, n.logicalWidth, n.logicalHeight);
        if (WindowRecord* owner = FindWindowRecord(w.owner); owner && owner->backendData) {
            auto* parent = static_cast<Native*>(owner->backendData);
            if (parent->toplevel) xdg_toplevel_set_parent(n.toplevel, parent->toplevel);
        }
    }
    ScaleSurface(*connection_, n);
    wl_surface_commit(n.surface);
    // A surface may take a buffer only once the compositor has configured it.
    while (!n.configured) {
        if (wl_display_dispatch(connection_->display) < 0) return;
    }
    n.mapped = true;
}

void WaylandDisplay::UnmapToplevel(Native& n) {
    if (connection_->keyboardFocus == &n) connection_->keyboardFocus = nullptr;
    if (connection_->keyboardLeft == &n) connection_->keyboardLeft = nullptr;
    if (connection_->pointerFocus == &n) connection_->pointerFocus = nullptr;
    if (n.layerSurface) zwlr_layer_surface_v1_destroy(n.layerSurface);
    n.layerSurface = nullptr;
    if (n.fractionalScale) wp_fractional_scale_v1_destroy(n.fractionalScale);
    if (n.viewport) wp_viewport_destroy(n.viewport);
    n.fractionalScale = nullptr;
    n.viewport = nullptr;
    if (n.toplevel) xdg_toplevel_destroy(n.toplevel);
    if (n.xdgSurface) xdg_surface_destroy(n.xdgSurface);
    if (n.surface) wl_surface_destroy(n.surface);
    n.toplevel = nullptr;
    n.xdgSurface = nullptr;
    n.surface = nullptr;
    n.configured = false;
    n.mapped = false;
    // The compositor lets go of a destroyed surface's buffers.
    for (WaylandBuffer& b : n.pool.buffers) b.busy = false;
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
    ReleaseBuffers(n->pool);
    window.backendData = nullptr;
    EraseOwned(connection_->natives, n);
    wl_display_flush(connection_->display);
}

// --- Other programs' windows -------------------------------------------------------

// The first process to ask holds an exclusive lock on a file named after the
// class in $XDG_RUNTIME_DIR for as long as it runs; a later one finds the
// lock taken, and that stands for the other's window.
uintptr_t WaylandDisplay::FindForeignWindow(const char* className) {
    if (connection_->lockFd >= 0) return 0;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path = runtime && *runtime ? std::string(runtime) : "/tmp";
    path += "/kestrane-" + std::string(className) + "-" + std::to_string(getuid()) + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 0;  // no place for a lock: run rather than refuse
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        connection_->lockFd = fd;
        return 0;
    }
    close(fd);
    return kRunningSaverId;
}

bool WaylandDisplay::ForeignWindowSize(uintptr_t id, int* width, int* height) {
    if (id != kRunningSaverId) return false;
    *width = ScreenWidth();
    *height = ScreenHeight();
    return true;
}

}  // namespace kestrane::platform
