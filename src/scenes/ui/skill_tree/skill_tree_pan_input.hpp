#pragma once
// SkillTreePanInput: the pan and zoom of the skill tree canvas from the pointer, the wheel and touches,
// in the viewport's own pixels. The canvas has one zoom z and a position p (its top-left corner in the
// viewport): canvas point c shows at p + c * z.
//
// Mouse: a left press starts a drag that follows the pointer from the first motion; the release is a click
// when it lies at most 8 px from the press. Each wheel event zooms one step (x1.08 or /1.08) round the
// pointer, within 0.32 to 1.15. All of it is ignored while any touch is held.
// Touch: one finger pans; two or more pinch round the canvas point under their midpoint (the first two
// held, in the order they came down); lifting back to one hands the pan to the finger left from where it
// rests; a tap is a lone finger lifted within 8 px of where it came down (or where the pan was handed to
// it). A touch that moves or lifts without having come down is ignored.
// After every pan, zoom, centring and resize the canvas is clamped: the content's edge never comes more than
// 28 px inside the viewport's edge, and content smaller than the viewport less 56 px is centred on that
// axis. Before the viewport is laid out (1 px or less either way) centring and clamping wait.
//
// Clicks and taps go to `on_click` (viewport point); it answers whether it took the event.

#include <functional>
#include <vector>

#include "engine/core/math.hpp"

class InputEvent;
class InputEventMouseButton;
class InputEventMouseMotion;
class InputEventScreenTouch;
class InputEventScreenDrag;

class SkillTreePanInput {
public:
    static constexpr float OPEN_VIEW_SCALE = 0.48f;
    static constexpr float ZOOM_MIN = 0.32f;
    static constexpr float ZOOM_MAX = 1.15f;
    static constexpr float ZOOM_STEP = 1.08f;
    static constexpr float VIEWPORT_EDGE_PAD = 28.0f;
    static constexpr float CLICK_DRAG_THRESHOLD = 8.0f;
    static constexpr float PINCH_MIN_DISTANCE = 8.0f;

    std::function<bool(Vector2)> on_click;

    float get_zoom() const { return _zoom; }
    Vector2 get_position() const { return _position; }
    void set_zoom(float zoom) { _zoom = zoom; }
    void set_position(Vector2 position) { _position = position; }
    void set_content_rect(const Rect2& rect) { _content = rect; }
    const Rect2& get_content_rect() const { return _content; }
    // A resize clamps again (once laid out).
    void set_viewport_size(Vector2 size);
    Vector2 get_viewport_size() const { return _viewport; }
    bool is_laid_out() const { return _viewport.x > 1.0f && _viewport.y > 1.0f; }

    // Centres the canvas point (at the current zoom, or at OPEN_VIEW_SCALE after setting it), then clamps.
    void centre_on(Vector2 canvas_point, bool reset_zoom);
    void clamp();
    // Zooms by `factor` keeping the canvas point under `at` in place, within the limits, then clamps.
    void zoom_at(Vector2 at, float factor);
    Vector2 to_canvas(Vector2 viewport_point) const { return (viewport_point - _position) / _zoom; }

    // Each answers whether it took the event (a click or tap that on_click took).
    bool handle_mouse_button(const InputEventMouseButton& event);
    bool handle_mouse_motion(const InputEventMouseMotion& event);
    bool handle_touch(const InputEventScreenTouch& event);
    bool handle_drag(const InputEventScreenDrag& event);
    // Any of the four kinds (others are not taken).
    bool handle(const InputEvent& event);

    // Whether the press under way has gone past a click or tap by now (pointer at `v`): moved more than the
    // click distance, or a second finger came down.
    bool is_past_click(Vector2 v) const;
    // Forgets every touch and ends any drag or pinch.
    void release_all();
    bool is_dragging() const { return _dragging; }
    bool is_pinching() const { return _pinch_active; }
    int get_pan_touch() const { return _pan_touch; }
    size_t get_touch_count() const { return _touches.size(); }

private:
    struct Touch {
        int index = 0;
        Vector2 point;
    };
    Touch* _touch(int index);
    void _restart_pinch();
    void _apply_pinch();
    void _start_pan_from(const Touch& touch);

    float _zoom = OPEN_VIEW_SCALE;
    Vector2 _position;
    Rect2 _content;
    Vector2 _viewport;

    bool _dragging = false;
    Vector2 _press_point;
    Vector2 _drag_pointer_start;
    Vector2 _drag_canvas_start;

    std::vector<Touch> _touches; // in the order in which they came down
    int _pan_touch = -1;
    bool _touch_dragging = false;
    Vector2 _tap_press_point;
    Vector2 _touch_drag_start;
    Vector2 _touch_canvas_start;
    bool _pinch_active = false;
    float _pinch_start_distance = 0.0f;
    float _pinch_start_zoom = 1.0f;
    Vector2 _pinch_anchor;
};
