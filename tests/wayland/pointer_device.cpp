// kestrane-test-pointer: gives the compositor's seat a pointer device and
// keeps it until killed. A headless sway has no input devices, and a seat
// without a pointer offers clients none, so `swaymsg seat - cursor ...`
// would move a pointer no client hears. The moves and clicks themselves
// come from swaymsg, as a user's would from a mouse.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "virtual-pointer-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& g = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g.seat) {
        g.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        g.manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener = {OnGlobal, OnGlobalRemove};

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("kestrane-test-pointer: no Wayland display\n", stderr);
        return 1;
    }
    Globals g;
    wl_registry_add_listener(wl_display_get_registry(display), &kListener, &g);
    wl_display_roundtrip(display);
    if (!g.manager) {
        std::fputs("kestrane-test-pointer: the compositor offers no virtual pointer\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.manager, g.seat);
    wl_display_roundtrip(display);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
