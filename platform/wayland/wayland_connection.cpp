// The Wayland display's connection: the registry's globals, the outputs as
// monitors, the clock, the message loop's sleep, and the lock that stands
// for "a saver already runs" (Wayland clients cannot see each other's
// windows).
#include "wayland/wayland_private.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kestrane::platform {

namespace {

int g_wakeWrite = -1;
int g_wakeRead = -1;

// The id FindForeignWindow gives for the saver another process runs: it
// names no window here, only that the lock is taken.
constexpr uintptr_t kRunningSaverId = 0x4b455354;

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
void OnLogicalSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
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

WaylandDisplay::WaylandDisplay() : c_(std::make_unique<Connection>()) {}

WaylandDisplay::~WaylandDisplay() {
    if (lockFd_ >= 0) close(lockFd_);
    if (!c_->display) return;
    for (Native* n : c_->natives) {
        UnmapToplevel(*n);
        ReleaseBuffers(*n);
        n->core->backendData = nullptr;
        delete n;
    }
    c_->natives.clear();
    ReleaseSeat(*c_);
    // Proxies are ours to free; disconnecting does not.
    for (WaylandOutput& o : c_->outputs) {
        if (o.xdgOutput) zxdg_output_v1_destroy(o.xdgOutput);
        wl_output_destroy(o.output);
    }
    if (c_->outputManager) zxdg_output_manager_v1_destroy(c_->outputManager);
    if (c_->layerShell) zwlr_layer_shell_v1_destroy(c_->layerShell);
    if (c_->wmBase) xdg_wm_base_destroy(c_->wmBase);
    if (c_->shm) wl_shm_destroy(c_->shm);
    if (c_->compositor) wl_compositor_destroy(c_->compositor);
    if (c_->registry) wl_registry_destroy(c_->registry);
    wl_display_disconnect(c_->display);
}

bool WaylandDisplay::Open(std::string* error) {
    c_->display = wl_display_connect(nullptr);
    if (!c_->display) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        *error = std::string("cannot connect to the Wayland display ") + (name && *name ? name : "wayland-0 (WAYLAND_DISPLAY is not set)");
        return false;
    }
    c_->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    c_->registry = wl_display_get_registry(c_->display);
    wl_registry_add_listener(c_->registry, &kRegistryListener, c_.get());
    // The globals, then what the outputs and the seat say about themselves.
    wl_display_roundtrip(c_->display);
    if (c_->outputManager) {
        for (WaylandOutput& o : c_->outputs) {
            o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(c_->outputManager, o.output);
            zxdg_output_v1_add_listener(o.xdgOutput, &kXdgOutputListener, &o);
        }
    }
    wl_display_roundtrip(c_->display);
    if (!c_->compositor || !c_->shm || !c_->wmBase) {
        *error = "the Wayland compositor offers no wl_shm or xdg-shell";
        return false;
    }
    if (c_->outputs.empty()) {
        *error = "the Wayland compositor has no output";
        return false;
    }
    int pipeFds[2];
    if (g_wakeRead < 0 && pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wakeRead = pipeFds[0];
        g_wakeWrite = pipeFds[1];
    }
    startNs_ = MonotonicNs();
    return true;
}

void WaylandDisplay::RequestCloseFromSignal() {
    if (g_wakeWrite >= 0) {
        const char byte = 1;
        ssize_t ignored = write(g_wakeWrite, &byte, 1);
        (void)ignored;
    }
}

// --- Monitors ---------------------------------------------------------------------

// The outputs in the order the compositor announced them, the first one
// primary. Sizes are the outputs' own pixels (as a DPI-aware Windows program
// sees them); places are the layout's, counted in the primary output's
// pixels from its corner.
std::vector<MonitorRect> WaylandDisplay::Monitors() {
    std::vector<MonitorRect> monitors;
    const WaylandOutput& first = c_->outputs[0];
    for (size_t i = 0; i < c_->outputs.size(); ++i) {
        const WaylandOutput& o = c_->outputs[i];
        const int left = (o.x - first.x) * first.scale, top = (o.y - first.y) * first.scale;
        monitors.push_back(MonitorRect{left, top, left + o.width, top + o.height, i == 0});
    }
    return monitors;
}

int WaylandDisplay::ScreenWidth() { return c_->outputs[0].width; }
int WaylandDisplay::ScreenHeight() { return c_->outputs[0].height; }

// --- The clock --------------------------------------------------------------------

uint64_t WaylandDisplay::NowMs() { return uint64_t((MonotonicNs() - startNs_) / 1000000); }
CalendarTime WaylandDisplay::Calendar() { return RealTimeNow(); }

// --- The loop ---------------------------------------------------------------------

void WaylandDisplay::DeliverFocusLoss() {
    Native* left = c_->keyboardLeft;
    c_->keyboardLeft = nullptr;
    // The keyboard moving between our own windows (the saver and a black
    // monitor) is no loss: the framework hands activation around itself.
    if (!left || c_->keyboardFocus || left->core->parent) return;
    PostMessageA(left->core->handle, WM_ACTIVATE, WA_INACTIVE, 0);
    c_->posted = true;
}

void WaylandDisplay::Wait(uint64_t deadlineMs) {
    wl_display* d = c_->display;
    c_->posted = false;
    for (;;) {
        if (wl_display_dispatch_pending(d) < 0) {
            RequestClose();
            return;
        }
        DeliverFocusLoss();
        Flush();
        if (c_->posted) return;
        if (wl_display_prepare_read(d) != 0) continue;  // events came in meanwhile
        wl_display_flush(d);
        timespec timeout{};
        timespec* timeoutPointer = nullptr;
        if (deadlineMs != kNoDeadline) {
            const int64_t now = MonotonicNs();
            const int64_t deadlineNs = startNs_ + int64_t(deadlineMs) * 1000000;
            if (now >= deadlineNs) {
                wl_display_cancel_read(d);
                return;
            }
            const int64_t left = deadlineNs - now;
            timeout.tv_sec = time_t(left / 1000000000);
            timeout.tv_nsec = long(left % 1000000000);
            timeoutPointer = &timeout;
        }
        pollfd fds[2] = {{wl_display_get_fd(d), POLLIN, 0}, {g_wakeRead, POLLIN, 0}};
        const int ready = ppoll(fds, g_wakeRead >= 0 ? 2 : 1, timeoutPointer, nullptr);
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (wl_display_read_events(d) < 0) {
                // The compositor went away: nothing left to draw on.
                RequestClose();
                return;
            }
        } else {
            wl_display_cancel_read(d);
        }
        if (ready < 0 && errno != EINTR) return;
        if (g_wakeRead >= 0 && ready > 0 && (fds[1].revents & POLLIN)) {
            char buffer[16];
            while (read(g_wakeRead, buffer, sizeof buffer) > 0) {
            }
            RequestClose();
            return;
        }
        if (ready == 0) return;  // the deadline
    }
}

// --- Another saver ----------------------------------------------------------------

// The first process to ask holds an exclusive lock on a file named after the
// class in $XDG_RUNTIME_DIR for as long as it runs; a later one finds the
// lock taken, and that stands for the other's window.
uintptr_t WaylandDisplay::FindForeignWindow(const char* className) {
    if (lockFd_ >= 0) return 0;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path = runtime && *runtime ? std::string(runtime) : "/tmp";
    path += "/kestrane-" + std::string(className) + "-" + std::to_string(getuid()) + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 0;  // no place for a lock: run rather than refuse
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd_ = fd;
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
