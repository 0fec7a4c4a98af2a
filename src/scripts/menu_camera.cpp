#include "src/scripts/menu_camera.hpp"

#include "engine/input/input.hpp"

MenuCamera::MenuCamera() { set_name("MenuCamera"); }

void MenuCamera::set_anchor_pos(Vector2 anchor) {
    _anchor_pos = anchor;
    set_position(anchor);
}

void MenuCamera::_enter_tree() {
    set_zoom(DEFAULT_ZOOM);
    Camera2D::_enter_tree();
}

void MenuCamera::_process(double delta) {
    // A share per frame, not per second: the drift is quicker at higher frame rates.
    const Vector2 goal = Input::get_singleton().get_mouse_world_position() / POINTER_DIVISOR + _anchor_pos;
    set_position(get_position() + (goal - get_position()) * DRIFT_FRACTION);
    Camera2D::_process(delta);
}
