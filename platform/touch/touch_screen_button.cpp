#include "platform/touch/touch_screen_button.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/object.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"

TouchScreenButton::TouchScreenButton() {
    set_name("TouchScreenButton");
    // Hidden while pressed: nothing may stay held by a button nobody can see.
    visibility_changed.connect(
        [this] {
            if (!is_visible()) release();
        },
        this);
}

TouchScreenButton::~TouchScreenButton() {
    // Freed while held (a scene change): the action must not stay pressed.
    if (_finger >= 0 && !_action.empty()) Input::get_singleton().action_release(_action);
}

bool TouchScreenButton::is_point_inside(Vector2 p) const {
    if (!_shape) return _normal && Rect2({0, 0}, _normal->get_size()).has_point(p);
    Vector2 center = _shape_offset;
    if (_shape_centered && _normal) center += _normal->get_size() * 0.5f;
    Vector2 d = p - center;
    if (auto circle = std::dynamic_pointer_cast<CircleShape2D>(_shape)) return d.length() < circle->get_radius();
    if (auto rect = std::dynamic_pointer_cast<RectangleShape2D>(_shape)) {
        Vector2 half = rect->get_size() * 0.5f;
        return std::abs(d.x) < half.x && std::abs(d.y) < half.y;
    }
    if (auto capsule = std::dynamic_pointer_cast<CapsuleShape2D>(_shape)) {
        // Upright: a segment of height - 2 radius with round ends.
        float r = capsule->get_radius();
        float half = std::max(0.0f, capsule->get_height() * 0.5f - r);
        float y = std::clamp(d.y, -half, half);
        return Vector2(d.x, d.y - y).length() < r;
    }
    // Other shapes: their bounds.
    Rect2 b = _shape->get_rect();
    return b.size.x > 0.0f && b.size.y > 0.0f && b.has_point(d);
}

void TouchScreenButton::set_action(const std::string& action) {
    if (action == _action) return;
    Input& input = Input::get_singleton();
    if (_finger >= 0 && !_action.empty()) input.action_release(_action);
    _action = action;
    if (_finger >= 0 && !_action.empty()) input.action_press(_action);
}

void TouchScreenButton::_press(int finger) {
    _finger = finger;
    ++_press_count;
    queue_redraw();
    if (!_action.empty()) Input::get_singleton().action_press(_action);
    pressed.emit();
}

void TouchScreenButton::release() {
    if (_finger < 0) return;
    _finger = -1;
    queue_redraw();
    if (!_action.empty()) Input::get_singleton().action_release(_action);
    released.emit();
}

void TouchScreenButton::_input(InputEvent& event) {
    auto* st = dynamic_cast<InputEventScreenTouch*>(&event);
    if (!st) return;
    if (!st->pressed || st->canceled) {
        if (st->index == _finger) release();
        return;
    }
    if (_finger >= 0 || !is_visible_in_tree()) return;
    Vector2 local = get_global_transform_with_canvas().affine_inverse().xform(st->position);
    if (is_point_inside(local)) _press(st->index);
}

void TouchScreenButton::_process(double) {
    // An ancestor hidden while the finger is down lets go too, and so does a finger that lifted
    // while the button could not hear it (the game paused).
    if (_finger < 0) return;
    if (!is_visible_in_tree() || !Input::get_singleton().is_touch_pressed(_finger)) release();
}

void TouchScreenButton::_exit_tree() { release(); }

void TouchScreenButton::_draw() {
    const Ref<Texture2D>& t = _finger >= 0 && _pressed_tex ? _pressed_tex : _normal;
    if (t) draw_texture(t, {0, 0});
}
