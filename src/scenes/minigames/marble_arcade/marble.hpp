#pragma once
// Marble: the arcade's marble, a rigid body that reports when it has come to rest. Among the pegs it must
// stay still for STILL_FRAMES_PEGS physics steps, at the bottom of the board for STILL_FRAMES_BOTTOM.

#include "engine/core/signal.hpp"
#include "engine/physics/physics_body_2d.hpp"

class Marble : public RigidBody2D {
    QM_CLASS(Marble, RigidBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/minigames/marble_arcade/marble";
    static constexpr const char* GROUP = "marble_arcade_marble";
    static constexpr float STILL_SPEED = 10.0f;
    static constexpr float STILL_ANGULAR_SPEED = 1.0f;
    static constexpr int STILL_FRAMES_PEGS = 50;
    static constexpr int STILL_FRAMES_BOTTOM = 18;
    static constexpr float BOTTOM_ZONE_Y = 340.0f;
    static constexpr float RADIUS = 4.0f;

    Marble();

    void prepare_at_launch();
    void launch(Vector2 impulse);
    bool is_launched() const { return _launched; }
    bool is_rested() const { return _rested; }
    int get_still_steps() const { return _still_steps; }

    Signal<> rested;

    void _ready() override;
    void _physics_process(double delta) override;
    void _draw() override;

private:
    bool _launched = false;
    bool _rested = false;
    int _still_steps = 0;
};
