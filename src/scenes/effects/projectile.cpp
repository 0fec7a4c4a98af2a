/*
 * Moves a projectile each physics frame, sweeps the path it covered for hits, and ends it by
 * distance or age. `finish` ends the flight once and lets `on_finished` decide whether disposal
 * follows at once. `dispose` frees the node or hands it back to its pool, and `reset_for_reuse`
 * clears the flags for another flight. `_finished` is the shared guard that stops movement and
 * hits.
 */
#include "src/scenes/effects/projectile.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/deferred.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/effects/projectile_pool.hpp"

void Projectile::_physics_process(double delta) {
    if (_finished) return;
    const Vector2 from = get_global_position();
    advance(delta);
    const Vector2 to = get_global_position();
    _travelled += (to - from).length();
    _age += delta;
    sweep(from, to);
    if (_finished) return;
    // A limit of 0 or less means no limit. The test follows the sweep, so the last step can still
    // hit.
    if ((max_distance > 0.0 && _travelled >= max_distance) || (lifetime_sec > 0.0 && _age >= lifetime_sec)) finish();
}

void Projectile::advance(double delta) {
    set_global_position(get_global_position() + direction * static_cast<float>(speed * delta));
}

void Projectile::finish() {
    if (_finished) return;
    _finished = true;
    set_physics_process(false);
    // When `on_finished` returns true the projectile stays, already stopped, until something calls
    // `dispose`.
    if (!on_finished()) dispose();
}

void Projectile::dispose() {
    // Keeps a second call from queuing another release of the same projectile.
    if (_dispose_pending) return;
    _dispose_pending = true;
    _finished = true;
    set_physics_process(false);
    if (_pool_path == nullptr) {
        queue_free();
        return;
    }
    // Release waits for the deferred call, so code still using the projectile can return first.
    // The id is captured because the node may be gone by then.
    const ObjectID id = get_instance_id();
    call_deferred([id]() {
        auto* self = dynamic_cast<Projectile*>(ObjectDB::get_instance(id));
        if (self == nullptr) return;
        ProjectilePool* pool = ProjectilePool::for_tree(self->get_tree(), false);
        if (pool != nullptr)
            pool->release(self);
        else
            self->queue_free();
    });
}

// Old target ids must go, or the next flight would pass through those targets. Speed, direction
// and the limits are not touched here.
void Projectile::reset_for_reuse() {
    _finished = false;
    _dispose_pending = false;
    _travelled = 0.0;
    _age = 0.0;
    _hit_targets.clear();
    spawn_critical = false;
    set_physics_process(true);
    set_rotation(0.0f);
    set_scale(Vector2(1.0f, 1.0f));
}

bool Projectile::has_hit_target(uint64_t id) const {
    return std::find(_hit_targets.begin(), _hit_targets.end(), id) != _hit_targets.end();
}

// Sweeps from the shape's present place along `motion`, so the caller must pass a motion that
// starts there. Returns the number of accepted hits.
int Projectile::sweep_hits(Vector2 motion, uint32_t mask) {
    if (_finished) return 0;
    HitArea2D* hit = get_hit_area();
    if (hit == nullptr || !hit->is_inside_tree()) return 0;
    auto* shape = dynamic_cast<CollisionShape2D*>(hit->get_collision_shape());
    if (shape == nullptr || !shape->get_shape()) return 0;
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(hit);
    if (world == nullptr) return 0;

    PhysicsShapeQueryParameters2D& q = _sweep_query;
    q.shape = shape->get_shape();
    q.collision_mask = mask;
    q.collide_with_areas = true;
    q.collide_with_bodies = false;
    q.exclude.clear();
    q.exclude.push_back(hit->get_instance_id());
    _sweep_results.reserve(SWEEP_MAX_RESULTS);
    if (_hit_targets.capacity() == 0) _hit_targets.reserve(16);

    const Transform2D start = shape->get_global_transform();
    const float distance = motion.length();
    // At least one step keeps the division below defined for zero motion. Both ends are tested:
    // with a step of 4 px, a motion of 10 px gives 3 steps and 4 tests.
    const int steps = std::max(1, int(std::ceil(distance / HIT_SWEEP_STEP_PX)));
    const ObjectID self = get_instance_id();
    int landed = 0;
    for (int i = 0; i <= steps; ++i) {
        Transform2D at = start;
        at.origin = start.get_origin() + motion * (float(i) / float(steps));
        q.transform = at;
        world->intersect_shape_into(q, _sweep_results, SWEEP_MAX_RESULTS);
        for (const PhysicsShapeResult& r : _sweep_results) {
            auto* hurt = dynamic_cast<HurtArea2D*>(ObjectDB::get_instance(r.collider_id));
            if (hurt == nullptr) continue;
            Node* owner = hurt->get_hurt_owner();
            // Keyed by owner, so a target with several hurt areas is hit once; an area without an
            // owner counts as its own target.
            const uint64_t target = owner != nullptr ? owner->get_instance_id().value : hurt->get_instance_id().value;
            if (has_hit_target(target)) continue;
            // A refused hit is not remembered, so the same target can still be struck at a later
            // step.
            if (!hurt->apply_hit_from(hit)) continue;
            _hit_targets.push_back(target);
            ++landed;
            on_sweep_hit(owner != nullptr ? owner : hurt);
            // A hit may end the flight or free the projectile.
            if (!ObjectDB::is_valid(self) || _finished) return landed;
        }
    }
    return landed;
}

bool Projectile::placed_long_enough(int& frame, Vector2 spawn, Node* owner_node, float epsilon,
                                    float max_owner_distance) {
    // The first call is always false and the third and later are true. Only the second looks at
    // positions: the projectile must be within `epsilon` of its spawn point and near enough to its
    // owner, if it has a 2D one.
    ++frame;
    if (frame < 2) return false;
    if (frame > 2) return true;
    if (get_global_position().distance_to(spawn) > epsilon) return false;
    auto* owner = dynamic_cast<Node2D*>(owner_node);
    return owner == nullptr || owner->get_global_position().distance_to(get_global_position()) <= max_owner_distance;
}
