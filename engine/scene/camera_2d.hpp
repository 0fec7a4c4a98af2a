#pragma once
// The world camera. The current camera sets the world's canvas transform (world -> view): its screen
// centre follows its global position (smoothed when asked), is kept inside the limits, and is then moved
// by `offset` (look-ahead, shake), so a shake still shows at a limit. Zoom 2 shows things twice as big.

#include "engine/scene/node2d.hpp"

class Camera2D : public Node2D {
    QM_CLASS(Camera2D, Node2D)
public:
    enum ProcessCallback { CAMERA2D_PROCESS_PHYSICS, CAMERA2D_PROCESS_IDLE };
    static constexpr int LIMIT_DEFAULT = 10000000;

    void set_enabled(bool e);
    bool is_enabled() const { return _enabled; }
    void make_current();
    bool is_current() const;

    void set_offset(Vector2 o) { _offset = o; }
    Vector2 get_offset() const { return _offset; }
    void set_zoom(Vector2 z);
    Vector2 get_zoom() const { return _zoom; }

    void set_position_smoothing_enabled(bool e) { _smoothing = e; }
    bool is_position_smoothing_enabled() const { return _smoothing; }
    void set_position_smoothing_speed(float s) { _smoothing_speed = std::max(0.0f, s); }
    float get_position_smoothing_speed() const { return _smoothing_speed; }
    // Jumps the smoothed position to the target at once.
    void reset_smoothing();

    // Limits in world pixels: left, top, right, bottom.
    void set_limit(int side, int value);
    int get_limit(int side) const { return _limits[Math::clamp(side, 0, 3)]; }
    void set_limit_left(int v) { set_limit(0, v); }
    void set_limit_top(int v) { set_limit(1, v); }
    void set_limit_right(int v) { set_limit(2, v); }
    void set_limit_bottom(int v) { set_limit(3, v); }
    void set_limit_smoothed(bool s) { _limit_smoothed = s; }
    bool is_limit_smoothed() const { return _limit_smoothed; }

    void set_process_callback(ProcessCallback c) { _callback = c; }
    ProcessCallback get_process_callback() const { return _callback; }

    // Where the camera aims (its global position) and the world point at the middle of the screen.
    Vector2 get_target_position() const { return get_global_position(); }
    Vector2 get_screen_center_position() const;
    // World to view for this camera's present state.
    Transform2D get_camera_canvas_transform() const;
    // Applies the present state to the viewport now (when current).
    void force_update_scroll();

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    void _advance(double delta);
    Rect2 _screen_rect() const; // world rect shown, before the offset
    Vector2 _clamp_center(Vector2 center) const;

    bool _enabled = true;
    Vector2 _offset;
    Vector2 _zoom{1.0f, 1.0f};
    bool _smoothing = false;
    float _smoothing_speed = 5.0f;
    bool _limit_smoothed = false;
    int _limits[4] = {-LIMIT_DEFAULT, -LIMIT_DEFAULT, LIMIT_DEFAULT, LIMIT_DEFAULT};
    ProcessCallback _callback = CAMERA2D_PROCESS_IDLE;
    Vector2 _smoothed;
    bool _smoothed_valid = false;
};
