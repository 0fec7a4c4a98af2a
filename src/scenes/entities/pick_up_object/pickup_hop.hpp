#pragma once
// The hop every world pickup makes when it is thrown out of its source: a height above the ground that
// falls at GRAVITY and bounces with BOUNCE_DAMPING until the upward speed after a bounce is below
// LAUNCH_UP_SPEED, while it slides on the ground until a wall (PhysicsLayers::WALLS) is in the way.

#include "engine/core/math.hpp"

class Node2D;

struct PickupHop {
    static constexpr double GRAVITY = 980.0;
    static constexpr double BOUNCE_DAMPING = 0.6;
    static constexpr double LAUNCH_UP_SPEED = 125.0;

    double height = 0.0;
    double vertical_speed = 0.0;
    Vector2 ground_velocity;
    bool bouncing = false;

    // Starts the hop; non-finite values give no motion at all.
    void launch(Vector2 direction, double speed, double initial_height);
    // Stops it where it is.
    void stop();
    // One frame of the hop for `body` (moved along the ground unless a wall is hit).
    void step(double dt, Node2D& body);
};
