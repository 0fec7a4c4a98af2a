#pragma once
// GameCamera: the game scene's camera, a child of the player body. It follows the body with its own
// time-based smoothing, looks ahead towards the mouse pointer (desktop) or along the aim (phones), and
// shakes on hits. Any code shakes it through the static `shake`, which acts on the camera now in the
// tree. Look-ahead and shake both follow the camera-shake setting and are off while it is off.
//
// The camera's position is where it looks in the world; its view offset carries the shake alone.

#include <memory>

#include "engine/core/math.hpp"
#include "engine/noise/noise_generator.hpp"
#include "engine/scene/camera_2d.hpp"

// What the camera reads of the body it sits on (the player implements it). Without it the camera only
// follows the body's position and looks ahead with the mouse.
class CameraLookAheadSource {
public:
    virtual ~CameraLookAheadSource() = default;
    // The aim the player gives now (right stick, touch aim); zero when none.
    virtual Vector2 get_effective_aim() const = 0;
    // The movement input now; zero when standing.
    virtual Vector2 get_movement_vector() const = 0;
};

class GameCamera : public Camera2D {
    QM_CLASS(GameCamera, Camera2D)
public:
    static constexpr float NOISE_GROWTH = 750.0f;
    static constexpr float SHAKE_DECAY_RATE = 10.0f;
    // The child of the body whose x scale tells which way it faces.
    static constexpr const char* VISUALS_NODE = "Visuals";

    GameCamera();
    ~GameCamera() override;

    // Settings (the player's scene may change them).
    float mouse_lookahead_distance = 50.0f;
    bool mobile_direction_lookahead = true;
    float camera_smoothing_speed = 10.0f;
    float lookahead_smoothing_speed = 5.0f;
    // Camera shake: the noise sampled for the offset, and the offset in pixels at a full shake.
    std::shared_ptr<NoiseGenerator> noise_texture;
    float shake_strength = 6.0f;

    float noise_offset_x = 0.0f;
    float noise_offset_y = 0.0f;
    float current_shake_percentage = 0.0f;

    // The newest camera in the tree (the game-camera group), or null.
    static GameCamera* current();
    // Starts a shake of strength 0..1 on the camera in the tree (replacing one under way). Ignored
    // without a camera or while camera shake is switched off.
    static void shake(float shake_percent);

    // On the body at once, no look-ahead and no shake, and current.
    void snap_to_player();

    Vector2 get_current_lookahead_offset() const { return _current_lookahead_offset; }
    // The look-ahead the camera is easing towards right now.
    Vector2 compute_lookahead_target() const;
    // The body it follows (its parent), or null.
    Node2D* get_player() const;

    void _enter_tree() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;

private:
    static bool _shake_setting_on();
    void _shake_step(float delta);

    Vector2 _current_lookahead_offset;
};
