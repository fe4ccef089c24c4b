// What the dialog layer keeps for one window (a dialog's procedure and
// result, a button's pressed state, a static control's icon) lives in the
// window record's extension slot, so it goes when the window goes.
#ifndef KESTRANE_PLATFORM_DIALOG_WINDOW_STATE_H
#define KESTRANE_PLATFORM_DIALOG_WINDOW_STATE_H

#include <windows.h>

#include <memory>

#include "core/diagnostics.h"
#include "core/window.h"

namespace kestrane::dialog {

// The window's state of this kind; nullptr for a window without one.
template <class State>
State* FindState(platform::WindowRecord& window) {
    return dynamic_cast<State*>(window.extension.get());
}

template <class State>
State* FindState(HWND handle) {
    platform::WindowRecord* window = platform::FindWindowRecord(handle);
    return window ? FindState<State>(*window) : nullptr;
}

// The window's state of this kind, made when first asked for. A window has
// one kind: a dialog is no button.
template <class State>
State& StateOf(platform::WindowRecord& window) {
    if (State* state = FindState<State>(window)) return *state;
    if (window.extension) platform::BrokenInvariant("window classes", "one window run by two of the dialog layer's classes");
    auto made = std::make_unique<State>();
    State& state = *made;
    window.extension = std::move(made);
    return state;
}

}  // namespace kestrane::dialog

#endif
