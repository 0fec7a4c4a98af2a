/*
 * Fits the logical view into the window with one scale and centring offset, and maps points
 * between the two. Both setters raise sizes to at least 1 and emit only on a real change, which
 * keeps the divisions behind the stretch scale defined. The camera is remembered by pointer and
 * instance id together, and the audio listener is cleared when it goes away.
 */
#include "engine/render/viewport.hpp"

#include "engine/audio/audio_server.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/camera_2d.hpp"

#include <cmath>

Viewport& Viewport::main() {
    static Viewport v;
    return v;
}

void Viewport::set_size(Vector2i size) {
    size.x = std::max(1, size.x);
    size.y = std::max(1, size.y);
    if (size == _size) return;
    _size = size;
    size_changed.emit();
}

void Viewport::set_window_size(Vector2i size) {
    size.x = std::max(1, size.x);
    size.y = std::max(1, size.y);
    if (size == _window_size) return;
    _window_size = size;
    size_changed.emit();
}

// The smaller ratio wins so the whole view fits: a 1500x900 window over 480x270 gives min(3.125,
// 3.33) = 3.125.
float Viewport::get_stretch_scale() const {
    return std::min(float(_window_size.x) / float(_size.x), float(_window_size.y) / float(_size.y));
}

Rect2 Viewport::get_view_rect_in_window() const {
    float s = get_stretch_scale();
    Vector2 shown = _size.to_vector2() * s;
    // Flooring puts the view's corner on a whole window pixel: 900 - 843.75 leaves 56.25, half is
    // 28.125, so y is 28.
    Vector2 offset = ((_window_size.to_vector2() - shown) * 0.5f).floor();
    return Rect2(offset, shown);
}

Transform2D Viewport::get_stretch_transform() const {
    float s = get_stretch_scale();
    Rect2 r = get_view_rect_in_window();
    return Transform2D(Vector2(s, 0.0f), Vector2(0.0f, s), r.position);
}

Vector2 Viewport::window_to_view(Vector2 p) const { return get_stretch_transform().affine_inverse().xform(p); }
Vector2 Viewport::view_to_window(Vector2 p) const { return get_stretch_transform().xform(p); }

Rect2 Viewport::get_world_visible_rect() const {
    Transform2D inv = _canvas_transform.affine_inverse();
    Vector2 s = get_size();
    Rect2 r(inv.xform({0, 0}), {0, 0});
    // All four corners are needed because a rotated canvas transform turns the view into a tilted
    // rectangle; the result is its bounding box.
    r = r.expand(inv.xform(Vector2(s.x, 0.0f)));
    r = r.expand(inv.xform(Vector2(0.0f, s.y)));
    r = r.expand(inv.xform(s));
    return r;
}

Camera2D* Viewport::get_camera() const {
    // The id is looked up first, so a camera already destroyed gives null instead of a dangling
    // pointer.
    if (!_camera || !ObjectDB::get_instance(ObjectID(_camera_id))) return nullptr;
    return _camera;
}

void Viewport::_set_camera(Camera2D* camera) {
    const bool had_camera = _camera_id != 0;
    _camera = camera;
    _camera_id = camera ? camera->get_instance_id().value : 0;
    // Without a camera there is no listener: positional sounds play unattenuated.
    if (!camera && had_camera) AudioServer::get_singleton().clear_listener();
}

void Viewport::reset() {
    if (_camera_id != 0) AudioServer::get_singleton().clear_listener();
    _size = {DEFAULT_WIDTH, DEFAULT_HEIGHT};
    _window_size = {1500, 900};
    _canvas_transform = Transform2D();
    _camera = nullptr;
    _camera_id = 0;
    _clear_color = Color::from_rgba8(0x14, 0x16, 0x1A);
}
