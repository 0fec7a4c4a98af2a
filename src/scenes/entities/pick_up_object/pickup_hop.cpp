/*
 * Advances a thrown pickup's hop: launch sets the starting speeds, and step applies gravity,
 * bounces and the slide until a landing is too weak to rise again. The height is only a number for
 * the caller to draw, while step moves the body itself along the ground.
 */
#include "src/scenes/entities/pick_up_object/pickup_hop.hpp"

#include <cmath>

#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/node2d.hpp"
#include "src/resources/services/physics_layers.hpp"

void PickupHop::launch(Vector2 direction, double speed, double initial_height) {
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(speed) ||
        !std::isfinite(initial_height)) {
        stop();
        return;
    }
    // The direction is not normalised, so its length scales the speed.
    ground_velocity = direction * float(speed);
    height = initial_height;
    vertical_speed = LAUNCH_UP_SPEED;
    bouncing = true;
}

void PickupHop::stop() {
    bouncing = false;
    vertical_speed = 0.0;
    height = 0.0;
    ground_velocity = {};
}

void PickupHop::step(double dt, Node2D& body) {
    if (!bouncing) return;
    vertical_speed -= GRAVITY * dt;
    height += vertical_speed * dt;
    if (height <= 0.0) {
        height = 0.0;
        vertical_speed = -vertical_speed * BOUNCE_DAMPING;
        // From height 20 the first landing, at about 234, rebounds at about 140 and goes on; the
        // second rebounds at about 84, below 125, and ends the hop.
        if (vertical_speed < LAUNCH_UP_SPEED) {
            vertical_speed = 0.0;
            bouncing = false;
            ground_velocity = {};
        }
    }
    if (ground_velocity.x == 0.0f && ground_velocity.y == 0.0f) return;
    const Vector2 motion = ground_velocity * float(dt);
    const Vector2 from = body.get_global_position();
    if (PhysicsWorld2D* world = PhysicsWorld2D::for_node(&body)) {
        PhysicsRayQueryParameters2D q;
        q.from = from;
        q.to = from + motion;
        q.collision_mask = PhysicsLayers::WALLS;
        if (world->intersect_ray(q).hit) {
            ground_velocity = {}; // a wall stops the slide for good; the hop finishes in place
            return;
        }
    }
    body.set_global_position(from + motion);
}
