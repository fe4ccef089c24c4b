// The Wayland display's connection: the registry's globals, and the
// outputs as monitors.
#include "wayland/wayland_private.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kestrane::platform {

namespace {

void OnPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {OnPing};

void OnOutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                      const char*, int32_t) {
    auto* o = static_cast<WaylandOutput*>(data);
    o->x = x;
    o->y = y;
}
void OnOutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* o = static_cast<WaylandOutput*>(data);
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        o->width = width;
        o->height = height;
    }
}
void OnOutputDone(void*, wl_output*) {}
void OnOutputScale(void* data, wl_output*, int32_t factor) { static_cast<WaylandOutput*>(data)->scale = std::max(factor, 1); }
// Bound at version 2 at most: names and descriptions never come.
const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone, OnOutputScale, nullptr,
                                            nullptr};

// Where the output sits in the layout, in logical units.
void OnLogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* o = static_cast<WaylandOutput*>(data);
    o->x = x;
    o->y = y;
}
void OnLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* o = static_cast<WaylandOutput*>(data);
    o->logicalWidth = width;
    o->logicalHeight = height;
}
void OnXdgOutputDone(void*, zxdg_output_v1*) {}
void OnXdgOutputName(void*, zxdg_output_v1*, const char*) {}
void OnXdgOutputDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {OnLogicalPosition, OnLogicalSize, OnXdgOutputDone,
                                                    OnXdgOutputName, OnXdgOutputDescription};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto& c = *static_cast<WaylandDisplay::Connection*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        c.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        c.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        c.wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(c.wmBase, &kWmBaseListener, nullptr);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        // KESTRANE_WAYLAND_SHELL=xdg keeps the saver an ordinary fullscreen
        // window even where the layer shell is offered.
        const char* shell = std::getenv("KESTRANE_WAYLAND_SHELL");
        if (!shell || std::strcmp(shell, "xdg") != 0) {
            c.layerShell = static_cast<zwlr_layer_shell_v1*>(
                wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
        }
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        c.viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        c.fractionalScaleManager = static_cast<wp_fractional_scale_manager_v1*>(
            wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        c.outputManager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        // Outputs are kept by the registry's name; their records must not
        // move once the listener holds them.
        c.outputs.reserve(32);
        if (c.outputs.size() == c.outputs.capacity()) return;
        c.outputs.push_back(WaylandOutput{});
        WaylandOutput& o = c.outputs.back();
        o.name = name;
        o.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        wl_output_add_listener(o.output, &kOutputListener, &o);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c.seat) {
        BindSeat(c, registry, name, version);
    }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

WaylandDisplay::WaylandDisplay() : connection_(std::make_unique<Connection>()) {}

WaylandDisplay::~WaylandDisplay() {
    if (connection_->lockFd >= 0) close(connection_->lockFd);
    if (!connection_->display) return;
    for (auto& native : connection_->natives) {
        UnmapToplevel(*native);
        ReleaseBuffers(native->pool);
        native->record->backendData = nullptr;
    }
    connection_->natives.clear();
    ReleaseSeat(*connection_);
    // Proxies are ours to free; disconnecting does not.
    for (WaylandOutput& o : connection_->outputs) {
        if (o.xdgOutput) zxdg_output_v1_destroy(o.xdgOutput);
        wl_output_destroy(o.output);
    }
    if (connection_->outputManager) zxdg_output_manager_v1_destroy(connection_->outputManager);
    if (connection_->layerShell) zwlr_layer_shell_v1_destroy(connection_->layerShell);
    if (connection_->viewporter) wp_viewporter_destroy(connection_->viewporter);
    if (connection_->fractionalScaleManager) wp_fractional_scale_manager_v1_destroy(connection_->fractionalScaleManager);
    if (connection_->wmBase) xdg_wm_base_destroy(connection_->wmBase);
    if (connection_->shm) wl_shm_destroy(connection_->shm);
    if (connection_->compositor) wl_compositor_destroy(connection_->compositor);
    if (connection_->registry) wl_registry_destroy(connection_->registry);
    wl_display_disconnect(connection_->display);
}

bool WaylandDisplay::Open(std::string* error) {
    connection_->display = wl_display_connect(nullptr);
    if (!connection_->display) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        *error = std::string("cannot connect to the Wayland display ") + (name && *name ? name : "wayland-0 (WAYLAND_DISPLAY is not set)");
        return false;
    }
    connection_->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    connection_->registry = wl_display_get_registry(connection_->display);
    wl_registry_add_listener(connection_->registry, &kRegistryListener, connection_.get());
    // The globals, then what the outputs and the seat say about themselves.
    if (wl_display_roundtrip(connection_->display) < 0) {
        *error = "the Wayland compositor closed the connection while announcing its globals";
        return false;
    }
    if (connection_->outputManager) {
        for (WaylandOutput& o : connection_->outputs) {
            o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(connection_->outputManager, o.output);
            zxdg_output_v1_add_listener(o.xdgOutput, &kXdgOutputListener, &o);
        }
    }
    if (wl_display_roundtrip(connection_->display) < 0) {
        *error = "the Wayland compositor closed the connection while describing its outputs";
        return false;
    }
    if (!connection_->compositor || !connection_->shm || !connection_->wmBase) {
        *error = "the Wayland compositor offers no wl_shm or xdg-shell";
        return false;
    }
    if (connection_->outputs.empty()) {
        *error = "the Wayland compositor has no output";
        return false;
    }
    StartClock();
    return true;
}

// --- Monitors ---------------------------------------------------------------------

// The outputs in the order the compositor announced them, the first one
// primary. Sizes are the outputs' own pixels (as a DPI-aware Windows program
// sees them); places are the layout's, counted in the primary output's
// pixels from its corner (1.5 of them a logical unit at a scale of 1.5,
// where wl_output's whole scale says 2).
std::vector<MonitorRect> WaylandDisplay::Monitors() {
    std::vector<MonitorRect> monitors;
    const WaylandOutput& first = connection_->outputs[0];
    const bool fraction = ScalesByFractions(*connection_) && first.logicalWidth > 0;
    const auto pixels = [&](int logical) {
        return fraction ? int(int64_t(logical) * first.width / first.logicalWidth) : logical * first.scale;
    };
    for (size_t i = 0; i < connection_->outputs.size(); ++i) {
        const WaylandOutput& o = connection_->outputs[i];
        const int left = pixels(o.x - first.x), top = pixels(o.y - first.y);
        monitors.push_back(MonitorRect{left, top, left + o.width, top + o.height, i == 0});
    }
    return monitors;
}

int WaylandDisplay::ScreenWidth() { return connection_->outputs[0].width; }
int WaylandDisplay::ScreenHeight() { return connection_->outputs[0].height; }

}  // namespace kestrane::platform
