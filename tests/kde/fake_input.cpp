// kestrane-test-kwin-input: input for KWin as a user's devices would give
// it, through KWin's fake input protocol (org_kde_kwin_fake_input).
//
//   kestrane-test-kwin-input hold            keep a device until killed ("ready" once made)
//   kestrane-test-kwin-input key NAME...     press and release each key
//   kestrane-test-kwin-input move X Y        the pointer to X,Y of the layout
//   kestrane-test-kwin-input motion DX DY    the pointer by DX,DY
//   kestrane-test-kwin-input click           press and release the left button
//
// Each client of the protocol is a device of its own that goes when the
// client does. A headless KWin has no pointer, and a seat without one offers
// clients none, so `hold` keeps a device for the whole test; the others send
// their events and leave once KWin has read them. KWin lists the protocol
// only for clients it trusts: with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 in its
// environment, and a client whose executable it can read (so run as KWin's
// user).
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fake-input-client-protocol.h"

namespace {

struct Globals {
    org_kde_kwin_fake_input* input = nullptr;
    uint32_t version = 0;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto& g = *static_cast<Globals*>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        g.version = version < 4 ? version : 4;
        g.input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, g.version));
    }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener = {OnGlobal, OnGlobalRemove};

struct Key {
    const char* name;
    uint32_t code;
};
// The keys the tests press.
const Key kKeys[] = {{"Escape", KEY_ESC}, {"Return", KEY_ENTER}, {"a", KEY_A}};

int Usage() {
    std::fputs("usage: kestrane-test-kwin-input hold | key NAME... | move X Y | motion DX DY | click\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("kestrane-test-kwin-input: no Wayland display\n", stderr);
        return 1;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, &g);
    wl_display_roundtrip(display);
    if (!g.input) {
        std::fputs("kestrane-test-kwin-input: KWin offers no fake input to this client\n", stderr);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(g.input, "kestrane tests", "drives the program under test");
    if (command == "hold") {
        wl_display_roundtrip(display);
        // KWin has made the device by the time it answers.
        std::puts("ready");
        std::fflush(stdout);
        while (wl_display_dispatch(display) >= 0) {
        }
        return 0;
    }
    if (command == "key") {
        if (g.version < 4) {
            std::fputs("kestrane-test-kwin-input: this KWin's fake input has no keys\n", stderr);
            return 1;
        }
        for (int i = 2; i < argc; ++i) {
            const Key* key = nullptr;
            for (const Key& k : kKeys) {
                if (std::strcmp(k.name, argv[i]) == 0) key = &k;
            }
            if (!key) {
                std::fprintf(stderr, "kestrane-test-kwin-input: unknown key %s\n", argv[i]);
                return 2;
            }
            org_kde_kwin_fake_input_keyboard_key(g.input, key->code, WL_KEYBOARD_KEY_STATE_PRESSED);
            org_kde_kwin_fake_input_keyboard_key(g.input, key->code, WL_KEYBOARD_KEY_STATE_RELEASED);
        }
    } else if ((command == "move" || command == "motion") && argc == 4) {
        const wl_fixed_t x = wl_fixed_from_double(std::atof(argv[2]));
        const wl_fixed_t y = wl_fixed_from_double(std::atof(argv[3]));
        if (command == "move") {
            org_kde_kwin_fake_input_pointer_motion_absolute(g.input, x, y);
        } else {
            org_kde_kwin_fake_input_pointer_motion(g.input, x, y);
        }
    } else if (command == "click") {
        org_kde_kwin_fake_input_button(g.input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        org_kde_kwin_fake_input_button(g.input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
        return Usage();
    }
    // KWin has handled the events once it answers what was sent after them.
    if (wl_display_roundtrip(display) < 0) {
        std::fputs("kestrane-test-kwin-input: KWin closed the connection\n", stderr);
        return 1;
    }
    // The proxies are ours to free; disconnecting does not.
    org_kde_kwin_fake_input_destroy(g.input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
