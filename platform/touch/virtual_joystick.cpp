/*
 * Turns the touches of one finger into a steering vector and moves the tip, and in dynamic mode
 * the base, to match. A press in _gui_input claims the finger and runs _update, each drag of that
 * finger runs _update again, and its release ends in reset. _update measures in view coordinates,
 * then hands a local offset to _place_tip and a scaled vector to _set_output. _process covers a
 * finger whose release never arrived, and _draw paints shapes where textures are absent.
 */
#include "platform/touch/virtual_joystick.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"

VirtualJoystick::VirtualJoystick() {
    set_name("VirtualJoystick");
    set_mouse_filter(MOUSE_FILTER_STOP);
    set_size({100, 100});
    auto* base = make_child<TextureRect>();
    base->set_name("Base");
    base->set_mouse_filter(MOUSE_FILTER_IGNORE);
    base->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    base->set_rect(Rect2(0, 0, 100, 100));
    auto* tip = base->make_child<TextureRect>();
    tip->set_name("Tip");
    tip->set_mouse_filter(MOUSE_FILTER_IGNORE);
    tip->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    tip->set_rect(Rect2(35, 35, 30, 30));
    // A joystick nobody can see, or that left the tree, rests.
    visibility_changed.connect(
        [this] {
            if (!is_visible()) reset();
        },
        this);
    tree_exiting.connect([this] { reset(); }, this);
}

TextureRect* VirtualJoystick::get_base() const { return dynamic_cast<TextureRect*>(get_node_or_null("Base")); }

TextureRect* VirtualJoystick::get_tip() const {
    TextureRect* base = get_base();
    return base ? dynamic_cast<TextureRect*>(base->get_node_or_null("Tip")) : nullptr;
}

void VirtualJoystick::set_joystick_mode(JoystickMode mode) {
    if (mode == _mode) return;
    // A held finger is dropped first, so no press that began under one mode carries on under the
    // other.
    reset();
    _mode = mode;
}

void VirtualJoystick::set_clampzone_size(float px) {
    // NaN and infinity fall back to the default. The floor of 1 keeps the division by _clampzone
    // in _update defined.
    _clampzone = std::max(1.0f, std::isfinite(px) ? px : DEFAULT_CLAMPZONE_SIZE);
    // Shrinking the clamp zone pulls the dead zone down with it: from 35 and 5, a new size of 3
    // leaves both at 3. Growing it again does not bring the old dead zone back.
    _deadzone = std::min(_deadzone, _clampzone);
}

void VirtualJoystick::set_deadzone_size(float px) {
    _deadzone = std::clamp(std::isfinite(px) ? px : DEFAULT_DEADZONE_SIZE, 0.0f, _clampzone);
}

void VirtualJoystick::set_input_enabled(bool enabled) {
    if (!enabled) reset();
    _input_enabled = enabled;
}

void VirtualJoystick::reset() {
    _finger = -1;
    if (_base_moved) {
        if (TextureRect* base = get_base()) base->set_position(_base_rest);
        _base_moved = false;
    }
    _place_tip({});
    // The signal goes out last, when finger, base and tip are already at rest, so a listener reads
    // the settled state.
    _set_output({});
}

Vector2 VirtualJoystick::_base_center_in_view() const {
    TextureRect* base = get_base();
    if (!base) return get_global_transform_with_canvas().xform(get_size() * 0.5f);
    return base->get_global_transform_with_canvas().xform(base->get_size() * 0.5f);
}

void VirtualJoystick::_set_output(Vector2 out) {
    // A finger moving about inside the dead zone keeps producing zero and so emits nothing.
    if (out == _output) return;
    _output = out;
    output_changed.emit(out);
}

void VirtualJoystick::_place_tip(Vector2 offset_local) {
    TextureRect* base = get_base();
    TextureRect* tip = get_tip();
    // A position is the top left corner, so half the tip's size comes off the base's centre: 50 -
    // 15 = 35 with the default sizes.
    if (base && tip) tip->set_position(base->get_size() * 0.5f - tip->get_size() * 0.5f + offset_local);
    queue_redraw();
}

void VirtualJoystick::_update(Vector2 view_point) {
    Vector2 d = view_point - _base_center_in_view();
    float len = d.length();
    // Only d is shortened; len keeps the raw distance for the dead zone test. With zones of 35 and
    // 5, a finger 70 px to the right gives d = (35, 0) and output (1, 0), and one at 14 px gives
    // (0.4, 0). At 4 px the output is zero, though the tip still moves.
    if (len > _clampzone) d = d * (_clampzone / len);
    // d is an offset, not a point, so basis_xform leaves the translation out. On a base shown at
    // twice its size, 35 view pixels become 17.5 local units.
    if (TextureRect* base = get_base())
        _place_tip(base->get_global_transform_with_canvas().affine_inverse().basis_xform(d));
    _set_output(len <= _deadzone ? Vector2() : d / _clampzone);
}

void VirtualJoystick::_gui_input(InputEvent& event) {
    if (!_input_enabled) return;
    Transform2D to_view = get_global_transform_with_canvas();
    if (auto* st = dynamic_cast<InputEventScreenTouch*>(&event)) {
        // A cancelled touch counts as a release even when it is flagged as pressed.
        if (!st->pressed || st->canceled) {
            if (st->index == _finger) {
                reset();
                accept_event();
            }
            return;
        }
        if (_finger >= 0 || !is_visible_in_tree()) return; // one finger steers at a time
        Vector2 view = to_view.xform(st->position);
        TextureRect* base = get_base();
        if (_mode == JOYSTICK_FIXED) {
            if (base && !base->has_point(base->to_local(view))) return;
        } else {
            if (!has_point(st->position)) return;
            if (base) {
                // Saved before the move so reset can restore it. The move itself must come before
                // _update, which measures from the base's centre.
                _base_rest = base->get_position();
                _base_moved = true;
                base->set_position(st->position - base->get_size() * 0.5f);
            }
        }
        _finger = st->index;
        _update(view);
        accept_event();
        return;
    }
    if (auto* sd = dynamic_cast<InputEventScreenDrag*>(&event)) {
        if (sd->index != _finger) return;
        _update(to_view.xform(sd->position));
        accept_event();
    }
}

void VirtualJoystick::_process(double) {
    // A finger that lifted while the joystick could not hear it (hidden parent, paused game) lets go.
    if (_finger < 0) return;
    if (!is_visible_in_tree() || !Input::get_singleton().is_touch_pressed(_finger)) reset();
}

void VirtualJoystick::_draw() {
    TextureRect* base = get_base();
    if (!base) return;
    Rect2 b = base->get_rect();
    Vector2 c = b.get_center();
    if (!base->get_texture()) {
        // For a 100 x 100 base the radius is 49, so the 2 px ring ends at 50, on the base's edge.
        float r = std::max(1.0f, std::min(b.size.x, b.size.y) * 0.5f - 1.0f);
        draw_circle(c, r, Color(1, 1, 1, 0.12f));
        draw_arc(c, r, 0.0f, float(Math::TAU), 48, Color(1, 1, 1, 0.45f), 2.0f, true);
    }
    TextureRect* tip = get_tip();
    if (tip && !tip->get_texture()) {
        Rect2 t = tip->get_rect();
        // The tip's rectangle is relative to the base, while drawing happens in the joystick's own
        // coordinates.
        Vector2 tc = b.position + t.get_center();
        float r = std::max(1.0f, std::min(t.size.x, t.size.y) * 0.5f);
        draw_circle(tc, r, Color(1, 1, 1, is_pressed() ? 0.75f : 0.5f));
    }
}
