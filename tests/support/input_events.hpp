#pragma once
// Input as a player gives it, fed to the engine's input singleton: a key tapped, the left button pressed or
// let go, a button pressed or let go where the pointer is.
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"

namespace test_input {

inline void key(Key k) {
    InputEventKey down;
    down.keycode = k;
    down.pressed = true;
    Input::get_singleton().parse_input_event(down);
    InputEventKey up;
    up.keycode = k;
    Input::get_singleton().parse_input_event(up);
}

inline void mouse_button(bool pressed) {
    InputEventMouseButton e;
    e.button_index = MouseButton::LEFT;
    e.pressed = pressed;
    Input::get_singleton().parse_input_event(e);
}

// A button event carries the pointer's position.
inline void mouse(MouseButton button, bool pressed) {
    InputEventMouseButton e(button, pressed, Input::get_singleton().get_mouse_position());
    Input::get_singleton().parse_input_event(e);
}

} // namespace test_input
