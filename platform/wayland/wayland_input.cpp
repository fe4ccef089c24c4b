// The seat: keys as virtual keys, read through the keymap the compositor
// sends (a virtual keyboard uploads its own), the pointer in the window's
// surface coordinates, and where the keyboard focus goes.
#include "wayland/wayland_private.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "core/input.h"
#include "shared_unix/keysyms.h"

namespace kestrane::platform {

namespace {

using Connection = WaylandDisplay::Connection;
using Native = WaylandDisplay::Native;

// --- Keyboard ---------------------------------------------------------------------

void OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto& c = *static_cast<Connection*>(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    xkb_keymap* keymap = xkb_keymap_new_from_string(c.xkb, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!keymap) return;
    if (c.keyState) xkb_state_unref(c.keyState);
    if (c.keymap) xkb_keymap_unref(c.keymap);
    c.keymap = keymap;
    c.keyState = xkb_state_new(keymap);
}

void OnKeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    auto& c = *static_cast<Connection*>(data);
    c.keyboardFocus = FindNative(c, surface);
    if (c.keyboardFocus && c.keyboardLeft == c.keyboardFocus) c.keyboardLeft = nullptr;
}

void OnKeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
    auto& c = *static_cast<Connection*>(data);
    if (Native* n = FindNative(c, surface)) c.keyboardLeft = n;
    c.keyboardFocus = nullptr;
}

void OnKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    auto& c = *static_cast<Connection*>(data);
    if (!c.keyboardFocus || !c.keyState) return;
    // Evdev codes are 8 below the XKB keycodes.
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(c.keyState, key + 8);
    const bool alt = xkb_state_mod_name_is_active(c.keyState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
    const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    const UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    KeyInput(*c.keyboardFocus->record, message, VirtualKeyFromKeysym(uint32_t(sym)));
}

void OnModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                 uint32_t group) {
    auto& c = *static_cast<Connection*>(data);
    if (c.keyState) xkb_state_update_mask(c.keyState, depressed, latched, locked, 0, 0, group);
}

void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave, OnKey, OnModifiers,
                                                OnRepeatInfo};

// --- Pointer ----------------------------------------------------------------------

// Surface-local coordinates are the compositor's logical ones; the window
// spans the surface's logical size (1.5 of its pixels a logical unit for a
// saver at 1.5, one for a dialog).
void PointAt(Connection& c, wl_fixed_t x, wl_fixed_t y) {
    const Native& n = *c.pointerFocus;
    c.pointerX = int(int64_t(wl_fixed_to_int(x)) * n.record->width / std::max(n.logicalWidth, 1));
    c.pointerY = int(int64_t(wl_fixed_to_int(y)) * n.record->height / std::max(n.logicalHeight, 1));
}

void ShowCursor(Connection& c, wl_pointer* pointer, uint32_t serial) {
    if (!c.cursorVisible) {
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
        return;
    }
    // $XCURSOR_THEME and $XCURSOR_SIZE as every other program reads them;
    // without a theme installed, libwayland-cursor's own arrow.
    if (!c.cursorTheme) {
        const char* size = std::getenv("XCURSOR_SIZE");
        const int pixels = size && std::atoi(size) > 0 ? std::atoi(size) : 24;
        c.cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), pixels, c.shm);
    }
    wl_cursor* arrow = c.cursorTheme ? wl_cursor_theme_get_cursor(c.cursorTheme, "left_ptr") : nullptr;
    if (!arrow || arrow->image_count == 0) return;
    wl_cursor_image* image = arrow->images[0];
    if (!c.cursorSurface) c.cursorSurface = wl_compositor_create_surface(c.compositor);
    wl_surface_attach(c.cursorSurface, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage(c.cursorSurface, 0, 0, int32_t(image->width), int32_t(image->height));
    wl_surface_commit(c.cursorSurface);
    wl_pointer_set_cursor(pointer, serial, c.cursorSurface, int32_t(image->hotspot_x), int32_t(image->hotspot_y));
}

void OnPointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                    wl_fixed_t y) {
    auto& c = *static_cast<Connection*>(data);
    c.pointerSerial = serial;
    c.pointerFocus = FindNative(c, surface);
    if (!c.pointerFocus) return;
    ShowCursor(c, pointer, serial);
    // A window that appears under the pointer learns where it is, as on
    // Windows: movement is then measured from there.
    PointAt(c, x, y);
    PointerInput(*c.pointerFocus->record, WM_MOUSEMOVE, c.pointerX, c.pointerY);
}

void OnPointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    static_cast<Connection*>(data)->pointerFocus = nullptr;
}

void OnMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto& c = *static_cast<Connection*>(data);
    if (!c.pointerFocus) return;
    PointAt(c, x, y);
    PointerInput(*c.pointerFocus->record, WM_MOUSEMOVE, c.pointerX, c.pointerY);
}

void OnButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    auto& c = *static_cast<Connection*>(data);
    if (!c.pointerFocus) return;
    const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
    UINT message;
    switch (button) {
        case BTN_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case BTN_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        default: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    }
    PointerInput(*c.pointerFocus->record, message, c.pointerX, c.pointerY);
}

void OnAxis(void* data, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {
    // The wheel is user input all the same, as it is on X11 (a button there).
    auto& c = *static_cast<Connection*>(data);
    if (!c.pointerFocus) return;
    PointerInput(*c.pointerFocus->record, WM_MBUTTONDOWN, c.pointerX, c.pointerY);
    PointerInput(*c.pointerFocus->record, WM_MBUTTONUP, c.pointerX, c.pointerY);
}

// Bound at version 2 of the seat: the later events never come.
const wl_pointer_listener kPointerListener = {OnPointerEnter, OnPointerLeave, OnMotion, OnButton, OnAxis,
                                              nullptr, nullptr, nullptr, nullptr, nullptr};

// --- Seat -------------------------------------------------------------------------

void OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto& c = *static_cast<Connection*>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !c.keyboard) {
        c.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(c.keyboard, &kKeyboardListener, &c);
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !c.pointer) {
        c.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(c.pointer, &kPointerListener, &c);
    }
}

void OnSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

}  // namespace

void BindSeat(Connection& c, wl_registry* registry, uint32_t name, uint32_t version) {
    c.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, version < 2 ? 1u : 2u));
    wl_seat_add_listener(c.seat, &kSeatListener, &c);
}

void ReleaseSeat(Connection& c) {
    if (c.cursorSurface) wl_surface_destroy(c.cursorSurface);
    if (c.cursorTheme) wl_cursor_theme_destroy(c.cursorTheme);
    c.cursorSurface = nullptr;
    c.cursorTheme = nullptr;
    if (c.keyboard) wl_keyboard_destroy(c.keyboard);
    if (c.pointer) wl_pointer_destroy(c.pointer);
    if (c.seat) wl_seat_destroy(c.seat);
    c.keyboard = nullptr;
    c.pointer = nullptr;
    c.seat = nullptr;
    if (c.keyState) xkb_state_unref(c.keyState);
    if (c.keymap) xkb_keymap_unref(c.keymap);
    if (c.xkb) xkb_context_unref(c.xkb);
    c.keyState = nullptr;
    c.keymap = nullptr;
    c.xkb = nullptr;
}

void DeliverFocusLoss(Connection& c) {
    Native* left = c.keyboardLeft;
    c.keyboardLeft = nullptr;
    // The keyboard moving between our own windows (the saver and a black
    // monitor) is no loss: the framework hands activation around itself.
    if (!left || c.keyboardFocus || left->record->parent) return;
    PostMessageA(left->record->handle, WM_ACTIVATE, WA_INACTIVE, 0);
}

void WaylandDisplay::SetCursorVisible(bool visible) {
    connection_->cursorVisible = visible;
    // Hidden at once over a window the pointer is on; otherwise when it
    // enters one.
    if (connection_->pointer && connection_->pointerFocus) ShowCursor(*connection_, connection_->pointer, connection_->pointerSerial);
}

}  // namespace kestrane::platform
