#pragma once
// Input as a player gives it, fed to the engine's input singleton: a key tapped, the left button pressed or
// let go, a button pressed or let go where the pointer is, a left click where the pointer is moved to.
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/scene_tree.hpp"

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

// A left click at `at`: the pointer moves there, the button goes down, `tree` runs `frames` frames (each of
// `dt`), the button comes up and as many frames run again, so the game's input and the interface's hit
// test see each event in its own frames.
inline void click_at(SceneTree& tree, Vector2 at, int frames = 3, double dt = 1.0 / 60.0) {
    InputEventMouseMotion move;
    move.position = at;
    Input::get_singleton().parse_input_event(move);
    InputEventMouseButton down(MouseButton::LEFT, true, at);
    Input::get_singleton().parse_input_event(down);
    tree.step(frames, dt);
    InputEventMouseButton up(MouseButton::LEFT, false, at);
    Input::get_singleton().parse_input_event(up);
    tree.step(frames, dt);
}

} // namespace test_input
