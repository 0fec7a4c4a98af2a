#pragma once
// The game's view: a logical canvas (480x270; the marble arcade uses 270x520) stretched uniformly into
// the window and centred, plus the world's canvas transform that the current Camera2D sets.
//
//   window pixels  <-- stretch transform --  view (logical px)  <-- canvas transform --  world

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"

class Camera2D;

class Viewport {
public:
    static constexpr int DEFAULT_WIDTH = 480;
    static constexpr int DEFAULT_HEIGHT = 270;

    static Viewport& main();

    Vector2 get_size() const { return _size.to_vector2(); }
    Vector2i get_size_i() const { return _size; }
    void set_size(Vector2i size); // the logical view; emits size_changed
    Rect2 get_visible_rect() const { return Rect2({0, 0}, get_size()); }

    Vector2i get_window_size() const { return _window_size; }
    void set_window_size(Vector2i size); // the backend reports the drawable size; emits size_changed
    // View to window pixels: uniform scale, letterboxed in the middle.
    Transform2D get_stretch_transform() const;
    float get_stretch_scale() const;
    // The part of the window the view covers, in window pixels.
    Rect2 get_view_rect_in_window() const;
    Vector2 window_to_view(Vector2 window_point) const;
    Vector2 view_to_window(Vector2 view_point) const;

    // World to view (the current camera writes it; identity without a camera).
    const Transform2D& get_canvas_transform() const { return _canvas_transform; }
    void set_canvas_transform(const Transform2D& t) { _canvas_transform = t; }
    Vector2 view_to_world(Vector2 view_point) const { return _canvas_transform.affine_inverse().xform(view_point); }
    Vector2 world_to_view(Vector2 world_point) const { return _canvas_transform.xform(world_point); }
    Rect2 get_world_visible_rect() const;

    Camera2D* get_camera() const;
    void _set_camera(Camera2D* camera); // Camera2D only

    Color get_clear_color() const { return _clear_color; }
    void set_clear_color(Color c) { _clear_color = c; }

    // Back to the defaults (tests).
    void reset();

    Signal<> size_changed;

private:
    Vector2i _size{DEFAULT_WIDTH, DEFAULT_HEIGHT};
    Vector2i _window_size{1500, 900};
    Transform2D _canvas_transform;
    Camera2D* _camera = nullptr;
    uint64_t _camera_id = 0;
    Color _clear_color = Color::from_rgba8(0x14, 0x16, 0x1A);
};
