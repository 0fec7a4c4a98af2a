/*
 * Turns mouse, wheel and touch events into one zoom and one canvas position. Mouse and touch keep
 * separate press state, and the mouse handlers step back while the touch list holds anything.
 * Drags and pinches store where they began and work out the position from that at each event
 * instead of adding up steps, then clamp it. The owner supplies the viewport size and the content
 * rectangle, and must read zoom and position back after an event, since nothing is pushed to it.
 */
#include "src/scenes/ui/skill_tree/skill_tree_pan_input.hpp"

#include <algorithm>

#include "engine/input/input_events.hpp"

void SkillTreePanInput::set_viewport_size(Vector2 size) {
    _viewport = size;
    clamp();
}

// Solves centre = position + point * zoom for the position: a width of 800, point x 1000 and zoom
// 0.48 give 400 - 480 = -80 before the clamp. The zoom reset takes effect even before the viewport
// is laid out; the position is then left alone.
void SkillTreePanInput::centre_on(Vector2 canvas_point, bool reset_zoom) {
    if (reset_zoom) _zoom = OPEN_VIEW_SCALE;
    if (!is_laid_out()) return;
    _position = _viewport * 0.5f - canvas_point * _zoom;
    clamp();
}

void SkillTreePanInput::clamp() {
    if (!is_laid_out()) return;
    const float near[2] = {_content.position.x, _content.position.y};
    const float far[2] = {_content.position.x + _content.size.x, _content.position.y + _content.size.y};
    const float view[2] = {_viewport.x, _viewport.y};
    float p[2] = {_position.x, _position.y};
    for (int axis = 0; axis < 2; ++axis) {
        // With view 800, zoom 0.5 and content from 0 to 2000, lowest is 800 - 28 - 1000 = -228 and
        // highest is 28. Content ending at 1000 gives 272 and 28, which are crossed: std::clamp
        // must not get such limits, so their middle, 150, is taken and leaves 150 px free on both
        // sides.
        const float lowest = view[axis] - VIEWPORT_EDGE_PAD - far[axis] * _zoom;
        const float highest = VIEWPORT_EDGE_PAD - near[axis] * _zoom;
        p[axis] = lowest > highest ? (lowest + highest) * 0.5f : std::clamp(p[axis], lowest, highest);
    }
    _position = {p[0], p[1]};
}

void SkillTreePanInput::zoom_at(Vector2 at, float factor) {
    // Taken with the old zoom, before the next line changes it. The new position uses the limited
    // zoom, so a step at a limit leaves the canvas where it is.
    const Vector2 under = (at - _position) / _zoom;
    _zoom = std::clamp(_zoom * factor, ZOOM_MIN, ZOOM_MAX);
    _position = at - under * _zoom;
    clamp();
}

// ------------------------------------------------------------------------------------------------ mouse

bool SkillTreePanInput::handle_mouse_button(const InputEventMouseButton& event) {
    if (!_touches.empty()) return false;
    if (event.button_index == MouseButton::WHEEL_UP || event.button_index == MouseButton::WHEEL_DOWN) {
        if (!event.pressed) return false;
        // One step per event, whatever its factor says.
        zoom_at(event.position, event.button_index == MouseButton::WHEEL_UP ? ZOOM_STEP : 1.0f / ZOOM_STEP);
        return true;
    }
    if (event.button_index != MouseButton::LEFT) return false;
    if (event.pressed) {
        _press_point = event.position;
        _dragging = true;
        _drag_pointer_start = event.position;
        _drag_canvas_start = _position;
        return true;
    }
    // Only the release point is measured, so a drag that wanders off and returns to within 8 px is
    // still a click. A release with no left press before it is none.
    const bool click = _dragging && !event.canceled && event.position.distance_to(_press_point) <= CLICK_DRAG_THRESHOLD;
    _dragging = false;
    return click && on_click && on_click(event.position);
}

bool SkillTreePanInput::handle_mouse_motion(const InputEventMouseMotion& event) {
    if (!_touches.empty() || !_dragging) return false;
    // Counted from the press, so travel cut off by the clamp is not carried along: the pointer
    // back at its press point brings the canvas back too.
    _position = _drag_canvas_start + (event.position - _drag_pointer_start);
    clamp();
    return true;
}

// ------------------------------------------------------------------------------------------------ touch

SkillTreePanInput::Touch* SkillTreePanInput::_touch(int index) {
    // The result points into the vector and holds only until the next push_back, erase or clear.
    for (Touch& t : _touches)
        if (t.index == index) return &t;
    return nullptr;
}

void SkillTreePanInput::_start_pan_from(const Touch& touch) {
    _pan_touch = touch.index;
    _touch_dragging = true;
    _tap_press_point = touch.point;
    _touch_drag_start = touch.point;
    _touch_canvas_start = _position;
}

// Runs after each press and lift, so that the anchor and start values belong to the two fingers
// now first in the list; with stale ones the canvas would jump when a finger is swapped.
void SkillTreePanInput::_restart_pinch() {
    if (_touches.size() < 2) {
        _pinch_active = false;
        return;
    }
    const Vector2 a = _touches[0].point, b = _touches[1].point;
    _pinch_active = true;
    // The floor keeps the divisor in _apply_pinch above zero when both fingers report the same
    // point.
    _pinch_start_distance = std::max(a.distance_to(b), PINCH_MIN_DISTANCE);
    _pinch_start_zoom = _zoom;
    _pinch_anchor = ((a + b) * 0.5f - _position) / _zoom;
    _apply_pinch();
}

void SkillTreePanInput::_apply_pinch() {
    if (!_pinch_active || _touches.size() < 2) return;
    const Vector2 a = _touches[0].point, b = _touches[1].point;
    // Fingers that began 100 px apart at zoom 0.5 and are now 150 px apart give 0.75.
    _zoom = std::clamp(_pinch_start_zoom * a.distance_to(b) / _pinch_start_distance, ZOOM_MIN, ZOOM_MAX);
    _position = (a + b) * 0.5f - _pinch_anchor * _zoom;
    clamp();
}

bool SkillTreePanInput::handle_touch(const InputEventScreenTouch& event) {
    if (event.pressed) {
        // A repeated press of a held index moves that touch; a second entry would count as another
        // finger.
        if (Touch* held = _touch(event.index))
            held->point = event.position;
        else
            _touches.push_back({event.index, event.position});
        if (_touches.size() == 1) {
            _start_pan_from(_touches.front());
        } else {
            _pan_touch = -1;
            _touch_dragging = false;
        }
        _restart_pinch();
        return true;
    }
    auto it = std::find_if(_touches.begin(), _touches.end(), [&](const Touch& t) { return t.index == event.index; });
    if (it == _touches.end()) return false; // never came down
    // Judged before the erase, while the list still tells a lone finger from one of several.
    const bool tap =
        _touches.size() == 1 && !event.canceled && event.position.distance_to(_tap_press_point) <= CLICK_DRAG_THRESHOLD;
    _touches.erase(it);
    _restart_pinch();
    if (_touches.size() == 1) {
        _start_pan_from(_touches.front());
    } else {
        _pan_touch = -1;
        _touch_dragging = false;
    }
    if (!_touches.empty()) return true;
    _pinch_active = false;
    return tap && on_click && on_click(event.position);
}

bool SkillTreePanInput::handle_drag(const InputEventScreenDrag& event) {
    Touch* touch = _touch(event.index);
    if (touch == nullptr) return false; // never came down
    touch->point = event.position;
    if (_touches.size() >= 2) {
        _pan_touch = -1;
        _touch_dragging = false;
        _apply_pinch();
        return true;
    }
    if (event.index == _pan_touch && _touch_dragging) {
        _position = _touch_canvas_start + (event.position - _touch_drag_start);
        clamp();
    }
    return true;
}

bool SkillTreePanInput::handle(const InputEvent& event) {
    if (const auto* mb = dynamic_cast<const InputEventMouseButton*>(&event)) return handle_mouse_button(*mb);
    if (const auto* mm = dynamic_cast<const InputEventMouseMotion*>(&event)) return handle_mouse_motion(*mm);
    if (const auto* st = dynamic_cast<const InputEventScreenTouch*>(&event)) return handle_touch(*st);
    if (const auto* sd = dynamic_cast<const InputEventScreenDrag*>(&event)) return handle_drag(*sd);
    return false;
}

// Once the release has been handled the press state is gone and this answers false.
bool SkillTreePanInput::is_past_click(Vector2 v) const {
    if (_touches.size() >= 2) return true;
    if (_touches.size() == 1) return v.distance_to(_tap_press_point) > CLICK_DRAG_THRESHOLD;
    return _dragging && v.distance_to(_press_point) > CLICK_DRAG_THRESHOLD;
}

// Does not call on_click, and keeps zoom and position.
void SkillTreePanInput::release_all() {
    _touches.clear();
    _pan_touch = -1;
    _touch_dragging = false;
    _pinch_active = false;
    _dragging = false;
}
