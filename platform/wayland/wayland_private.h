// What the files of the Wayland display share, and nothing outside
// platform/wayland includes: the connection's record, the outputs, and a
// window's record with its buffers.
//
//   wayland_connection.cpp  the connection, the registry, the outputs
//   wayland_windows.cpp     toplevels and layer surfaces, other programs'
//                           windows (the instance lock)
//   wayland_buffers.cpp     what changed, the shm buffers, and sending it
//   wayland_input.cpp       the seat: keys through xkbcommon, the pointer,
//                           keyboard focus
//   wayland_wait.cpp        the steps of the shared sleep (shared_unix/)
#ifndef KESTRANE_PLATFORM_WAYLAND_PRIVATE_H
#define KESTRANE_PLATFORM_WAYLAND_PRIVATE_H

#include "wayland/wayland_display.h"

#include <windows.h>

#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/window.h"
#include "fractional-scale-v1-client-protocol.h"
#include "layer-shell-client-protocol.h"
#include "shared_unix/damage_strips.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace kestrane::platform {

struct WaylandOutput {
    WaylandDisplay::Connection* connection = nullptr;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    uint32_t name = 0;  // the registry's
    int x = 0;          // in the compositor's layout
    int y = 0;
    int width = 0;  // the current mode, in the output's own pixels
    int height = 0;
    int scale = 1;
    int logicalWidth = 0;  // from xdg-output: width / scale, also where the scale is a fraction
    int logicalHeight = 0;
};

// One of a window's buffers. The compositor may read it until it releases
// it, so a busy buffer is never drawn into: the other one is, after
// catching up on what changed since it was last brought up to date.
struct WaylandBuffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool busy = false;
    DamageStrips stale;  // what changed since this buffer was last written
};

// A window's two buffers in one shared-memory pool, made on its first send
// at the size the window has then (wayland_buffers.cpp).
struct WaylandBufferPool {
    void* memory = nullptr;
    size_t size = 0;
    int width = 0;  // each buffer's, in pixels
    int height = 0;
    WaylandBuffer buffers[2];
};

struct WaylandDisplay::Native {
    WindowRecord* record = nullptr;
    WaylandDisplay::Connection* connection = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zwlr_layer_surface_v1* layerSurface = nullptr;  // instead of the toplevel, see MapToplevel
    bool fullscreen = false;  // the saver and the black monitors
    uint32_t output = 0;      // the registry's name of the output it is shown on (it may go)
    bool configured = false;
    bool mapped = false;
    // The buffer holds the surface `pixelScale` times in each direction
    // (dialogs on a scaled output stay readable); the compositor is told
    // the buffer's scale, so a full-screen saver draws the output's real
    // pixels and one-pixel lines stay one pixel.
    int bufferScale = 1;
    int pixelScale = 1;
    // Where the compositor scales outputs by fractions (1.5), no integer
    // buffer scale fits: the buffer is shown through a viewport at the
    // surface's logical size instead (bufferScale stays 1). The saver's
    // buffer is its output's device pixels; a dialog's is drawn at the
    // scale the compositor prefers for it, rounded up to a whole one.
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractionalScale = nullptr;
    // The surface's size in the compositor's logical units, set when it
    // is mapped; pointer positions come in these.
    int logicalWidth = 0;
    int logicalHeight = 0;
    WaylandBufferPool pool;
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
    // Both or neither are used (see Native::viewport).
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractionalScaleManager = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    // In the order the compositor announced them; outputs come and go.
    std::vector<std::unique_ptr<WaylandOutput>> outputs;
    bool open = false;  // Open has learnt the first outputs and the seat
    // An output came, went or described itself anew since the monitors were
    // last reported; and what they were then.
    bool outputsChanged = false;
    std::vector<MonitorRect> reportedMonitors;

    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;

    std::vector<std::unique_ptr<Native>> natives;  // the display's windows, in the order they were made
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
    // Held while this process runs the saver (see FindForeignWindow).
    int lockFd = -1;
};

// The output with this registry name; nullptr once it is gone.
WaylandOutput* FindOutput(WaylandDisplay::Connection& connection, uint32_t name);

// The window record for a surface of ours; nullptr for any other.
WaylandDisplay::Native* FindNative(WaylandDisplay::Connection& connection, wl_surface* surface);

// The compositor scales by fractions, and windows are shown through
// viewports rather than at an integer buffer scale.
inline bool ScalesByFractions(const WaylandDisplay::Connection& connection) {
    return connection.viewporter && connection.fractionalScaleManager;
}

// wayland_input.cpp
void BindSeat(WaylandDisplay::Connection& connection, wl_registry* registry, uint32_t name, uint32_t version);
void ReleaseSeat(WaylandDisplay::Connection& connection);
// The keyboard went from our windows to none of ours: the window it left
// is no longer active.
void DeliverFocusLoss(WaylandDisplay::Connection& connection);

// wayland_buffers.cpp
void ReleaseBuffers(WaylandBufferPool& pool);

}  // namespace kestrane::platform

#endif
