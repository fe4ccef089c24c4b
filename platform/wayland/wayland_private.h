// What the files of the Wayland display share, and nothing outside
// platform/wayland includes: the connection's record, the outputs, and a
// window's record with its buffers.
//
//   wayland_connection.cpp  the connection, the registry, outputs, the
//                           clock, the poll-driven Wait, the instance lock
//   wayland_input.cpp       the seat: keys through xkbcommon, the pointer,
//                           keyboard focus
//   wayland_windows.cpp     toplevels, shm buffers, what changed and sending it
#ifndef KESTRANE_PLATFORM_WAYLAND_PRIVATE_H
#define KESTRANE_PLATFORM_WAYLAND_PRIVATE_H

#include "wayland/wayland_display.h"

#include <windows.h>

#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <vector>

#include "core/damage_strips.h"
#include "core/system_clock.h"
#include "core/window.h"
#include "layer-shell-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace kestrane::platform {

struct WaylandOutput {
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    uint32_t name = 0;  // the registry's
    int x = 0;          // in the compositor's layout
    int y = 0;
    int width = 0;  // the current mode, in the output's own pixels
    int height = 0;
    int scale = 1;
};

// One of a window's buffers. The compositor may read it until it releases
// it, so a busy buffer is never drawn into: the other one is, after
// catching up on what changed since it was last brought up to date.
struct WaylandBuffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool busy = false;
    DamageStrips stale;  // what changed since this buffer was last written
    WaylandDisplay::Native* owner = nullptr;
};

struct WaylandDisplay::Native {
    WindowRecord* core = nullptr;
    WaylandDisplay::Connection* connection = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zwlr_layer_surface_v1* layerSurface = nullptr;  // instead of the toplevel, see MapToplevel
    bool fullscreen = false;  // the saver and the black monitors
    int output = 0;           // index into the outputs it is shown on
    bool configured = false;
    bool mapped = false;
    // The buffer holds the surface `pixelScale` times in each direction
    // (dialogs on a scaled output stay readable); the compositor is told
    // the buffer's scale, so a full-screen saver draws the output's real
    // pixels and one-pixel lines stay one pixel.
    int bufferScale = 1;
    int pixelScale = 1;
    int bufferWidth = 0;
    int bufferHeight = 0;
    void* poolMemory = nullptr;
    size_t poolSize = 0;
    WaylandBuffer buffers[2];
    DamageStrips pending;  // what changed since the last commit
};

struct WaylandDisplay::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zxdg_output_manager_v1* outputManager = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;  // where offered, and not turned off
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    std::vector<WaylandOutput> outputs;  // in the order the compositor announced them

    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;

    std::vector<Native*> natives;
    Native* keyboardFocus = nullptr;
    Native* pointerFocus = nullptr;
    // The keyboard left this window; unless it comes to another of ours in
    // the same batch of events, the window has lost the focus.
    Native* keyboardLeft = nullptr;
    uint32_t pointerSerial = 0;
    int pointerX = 0;  // in the focused window's surface coordinates
    int pointerY = 0;
    bool cursorVisible = true;
    // The arrow shown over our windows while the cursor is visible: a
    // client sets its own, or the compositor keeps showing the last one.
    wl_cursor_theme* cursorTheme = nullptr;
    wl_surface* cursorSurface = nullptr;
    bool posted = false;  // input became messages during this Wait
};

WaylandDisplay::Native* NativeOf(WaylandDisplay::Connection& c, wl_surface* surface);
void BindSeat(WaylandDisplay::Connection& c, wl_registry* registry, uint32_t name, uint32_t version);
void ReleaseSeat(WaylandDisplay::Connection& c);

}  // namespace kestrane::platform

#endif
