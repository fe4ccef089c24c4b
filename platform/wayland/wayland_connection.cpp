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
    // wlroots says 0,0 here for every output, and says it again with each
    // change of mode: where xdg-output tells the place, it alone does.
    auto* o = static_cast<WaylandOutput*>(data);
    if (o->xdgOutput) return;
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
// Every description of an output ends with done: a new output is complete,
// or one changed its mode, place or scale.
void OnOutputDone(void* data, wl_output*) { static_cast<WaylandOutput*>(data)->connection->outputsChanged = true; }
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
void OnXdgOutputDone(void* data, zxdg_output_v1*) { static_cast<WaylandOutput*>(data)->connection->outputsChanged = true; }
void OnXdgOutputName(void*, zxdg_output_v1*, const char*) {}
void OnXdgOutputDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {OnLogicalPosition, OnLogicalSize, OnXdgOutputDone,
                                                    OnXdgOutputName, OnXdgOutputDescription};

void AddXdgOutput(WaylandDisplay::Connection& c, WaylandOutput& o) {
    o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(c.outputManager, o.output);
    zxdg_output_v1_add_listener(o.xdgOutput, &kXdgOutputListener, &o);
}

void ReleaseOutput(WaylandOutput& o) {
    // Proxies are ours to free; bound at version 2, wl_output has no
    // release request, so the compositor forgets it with the global.
    if (o.xdgOutput) zxdg_output_v1_destroy(o.xdgOutput);
    wl_output_destroy(o.output);
    o.xdgOutput = nullptr;
    o.output = nullptr;
}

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
        // Bound as soon as it is announced: an output may go again at any
        // moment, and a bind that comes late is one the compositor may
        // refuse. Records are kept by pointer, for the listeners hold them.
        auto output = std::make_unique<WaylandOutput>();
        WaylandOutput& o = *output;
        o.connection = &c;
        o.name = name;
        o.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        wl_output_add_listener(o.output, &kOutputListener, &o);
        // The first outputs get theirs once the manager is known (Open).
        if (c.open && c.outputManager) AddXdgOutput(c, o);
        c.outputs.push_back(std::move(output));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c.seat) {
        BindSeat(c, registry, name, version);
    }
}
void OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto& c = *static_cast<WaylandDisplay::Connection*>(data);
    // Only outputs go while we run, as far as we care: a seat or a shell
    // going is the compositor going.
    for (auto it = c.outputs.begin(); it != c.outputs.end(); ++it) {
        if ((*it)->name != name) continue;
        ReleaseOutput(**it);
        c.outputs.erase(it);
        c.outputsChanged = true;
        return;
    }
}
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
    for (auto& output : connection_->outputs) ReleaseOutput(*output);
    connection_->outputs.clear();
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
        for (auto& output : connection_->outputs) AddXdgOutput(*connection_, *output);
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
    connection_->open = true;
    connection_->outputsChanged = false;
    connection_->reportedMonitors = Monitors();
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
    const WaylandOutput* first = nullptr;
    for (const auto& output : connection_->outputs) {
        const WaylandOutput& o = *output;
        // Not described yet, or a mode of no size: nothing to show there.
        if (o.width <= 0 || o.height <= 0) continue;
        if (!first) first = &o;
        const bool fraction = ScalesByFractions(*connection_) && first->logicalWidth > 0;
        const auto pixels = [&](int logical) {
            return fraction ? int(int64_t(logical) * first->width / first->logicalWidth) : logical * first->scale;
        };
        const int left = pixels(o.x - first->x), top = pixels(o.y - first->y);
        monitors.push_back(MonitorRect{left, top, left + o.width, top + o.height, &o == first, o.name});
    }
    return monitors;
}

// The primary output's size; 0 while there is none.
int WaylandDisplay::ScreenWidth() {
    const std::vector<MonitorRect> monitors = Monitors();
    return monitors.empty() ? 0 : monitors[0].right - monitors[0].left;
}
int WaylandDisplay::ScreenHeight() {
    const std::vector<MonitorRect> monitors = Monitors();
    return monitors.empty() ? 0 : monitors[0].bottom - monitors[0].top;
}

WaylandOutput* FindOutput(WaylandDisplay::Connection& connection, uint32_t name) {
    for (auto& output : connection.outputs) {
        if (output->name == name) return output.get();
    }
    return nullptr;
}

}  // namespace kestrane::platform
