/*
 * Turns a camera node's position into the main viewport's canvas transform. Each frame the hook
 * matching the chosen callback runs _advance(), which moves the smoothed centre towards the
 * target; force_update_scroll() then clamps it, adds the offset and publishes the result. The
 * viewport's current camera is shared state, and only that camera writes the transform and the
 * sound listener position.
 */
#include "engine/scene/camera_2d.hpp"

#include "engine/audio/audio_server.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"

#include <cmath>

void Camera2D::set_enabled(bool e) {
    if (_enabled == e) return;
    _enabled = e;
    if (!is_inside_tree()) return;
    Viewport& vp = Viewport::main();
    // Enabling takes over only when no camera is current, whereas make_current() replaces
    // whichever one is.
    if (e && !vp.get_camera()) make_current();
    if (!e && vp.get_camera() == this) vp._set_camera(nullptr);
}

void Camera2D::make_current() {
    if (!is_inside_tree()) {
        // Taken up on entering the tree.
        _enabled = true;
        return;
    }
    Viewport::main()._set_camera(this);
    force_update_scroll();
}

bool Camera2D::is_current() const { return Viewport::main().get_camera() == this; }

// View sizes are divided by the zoom, so it is kept above zero.
void Camera2D::set_zoom(Vector2 z) { _zoom = {std::max(0.001f, z.x), std::max(0.001f, z.y)}; }

void Camera2D::set_limit(int side, int value) { _limits[Math::clamp(side, 0, 3)] = value; }

void Camera2D::reset_smoothing() {
    _smoothed = get_target_position();
    _smoothed_valid = true;
    force_update_scroll();
}

// With a view 800 wide at zoom 2, half is 200; a left limit of 0 moves a centre at x = 50 to 200.
Vector2 Camera2D::_clamp_center(Vector2 c) const {
    Vector2 half = Viewport::main().get_size() / _zoom * 0.5f;
    Rect2 r(c - half, half * 2.0f);
    // Right and bottom first, so that a view wider than the limits keeps its left and top edges.
    if (r.position.x + r.size.x > float(_limits[2])) r.position.x = float(_limits[2]) - r.size.x;
    if (r.position.y + r.size.y > float(_limits[3])) r.position.y = float(_limits[3]) - r.size.y;
    if (r.position.x < float(_limits[0])) r.position.x = float(_limits[0]);
    if (r.position.y < float(_limits[1])) r.position.y = float(_limits[1]);
    return r.position + half;
}

Rect2 Camera2D::_screen_rect() const {
    Vector2 center = _smoothing && _smoothed_valid ? _smoothed : get_target_position();
    center = _clamp_center(center);
    Vector2 size = Viewport::main().get_size() / _zoom;
    return Rect2(center - size * 0.5f, size);
}

Vector2 Camera2D::get_screen_center_position() const {
    Rect2 r = _screen_rect();
    return r.get_center() + _offset;
}

Transform2D Camera2D::get_camera_canvas_transform() const {
    Rect2 r = _screen_rect();
    Vector2 top_left = r.position + _offset;
    return Transform2D({_zoom.x, 0.0f}, {0.0f, _zoom.y}, -(top_left * _zoom));
}

void Camera2D::force_update_scroll() {
    if (!is_current()) return;
    Viewport::main().set_canvas_transform(get_camera_canvas_transform());
    // Positional sounds are heard from the middle of the screen.
    AudioServer::get_singleton().set_listener_position(get_screen_center_position());
}

// At speed 5 a delta of 0.016 covers 8% of the remaining distance. The cap at 1 makes steps over
// 0.2 s land on the target instead of overshooting.
void Camera2D::_advance(double delta) {
    Vector2 target = get_target_position();
    // Clamping the target keeps the smoothed centre from drifting past a limit and having to
    // travel back before the view moves again.
    if (_limit_smoothed) target = _clamp_center(target);
    if (!_smoothing || !_smoothed_valid) {
        _smoothed = target;
        _smoothed_valid = true;
    } else {
        float c = std::min(1.0f, float(_smoothing_speed * delta));
        _smoothed = _smoothed + (target - _smoothed) * c;
    }
    force_update_scroll();
}

void Camera2D::_enter_tree() {
    _smoothed = get_target_position();
    _smoothed_valid = true;
    if (_enabled && !Viewport::main().get_camera()) make_current();
}

// Clears the viewport's pointer before this node goes away.
void Camera2D::_exit_tree() {
    Viewport& vp = Viewport::main();
    if (vp.get_camera() == this) {
        vp._set_camera(nullptr);
        vp.set_canvas_transform(Transform2D());
    }
}

void Camera2D::_process(double delta) {
    if (_callback == CAMERA2D_PROCESS_IDLE) _advance(delta);
}

void Camera2D::_physics_process(double delta) {
    if (_callback == CAMERA2D_PROCESS_PHYSICS) _advance(delta);
}
