/*
 * Moves a bullet in a straight line and tests its hit shape along each step before taking it, so a
 * long step cannot jump over a hurt area. advance() drives this: it asks _sweep() whether a hit
 * landed, then either finishes the bullet or applies the whole motion. Both depend on the hit area
 * that _enter_tree() prepares on the first entry. _query and _results are members so that sweeps
 * reuse them.
 */
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_bullet/hell_cat_bullet.hpp"

#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/physics_layers.hpp"

QM_REGISTER_SCENE(HellCatBulletProjectile::SCENE_PATH, HellCatBulletProjectile)

HellCatBulletProjectile::HellCatBulletProjectile()
    : EnemyProjectile("res://assets/Enemies/enemy_boss_hell_cat/hell_cat_bullet", Color::from_html("#FF7A2A")) {
    set_name("HellCatBulletProjectile");
    speed = 300.0;
    lifetime = 3.0;
    _results.reserve(SWEEP_RESULTS);
}

void HellCatBulletProjectile::_enter_tree() {
    // A later entry runs only the base part; the metas and the immediate enabling belong to the
    // first one.
    if (_bullet_entered) {
        EnemyProjectile::_enter_tree();
        return;
    }
    _bullet_entered = true;
    // Set ahead of the base call so that anything run on entering already sees it.
    blockable_by_player_attacks = false;
    EnemyProjectile::_enter_tree();
    HitArea2D* hit = get_hit_area();
    if (hit == nullptr) return;
    hit->set_meta(HitArea2D::SUPPRESS_WEAPON_HIT_AFFIXES_META, Variant(true));
    // The id is stored instead of the pointer, so the meta cannot dangle once the boss is gone.
    if (Node* source = get_source_enemy(); source != nullptr && !source->is_queued_for_deletion())
        hit->set_meta(HitArea2D::ENEMY_BULLET_BURN_SOURCE_META, Variant(source->get_instance_id()));
    hit->enabled_immediate(true);
}

void HellCatBulletProjectile::advance(double delta) {
    if (_hit_consumed) return;
    const Vector2 motion = direction * float(speed * delta);
    if (_sweep(motion)) {
        _hit_consumed = true;
        finish();
        return;
    }
    set_global_position(get_global_position() + motion);
}

bool HellCatBulletProjectile::_sweep(Vector2 motion) {
    _last_sweep_tests = 0;
    HitArea2D* hit = get_hit_area();
    // Without a usable hit area, shape or world the sweep reports no hit and the bullet simply
    // flies on.
    if (hit == nullptr || !hit->is_inside_tree() || !hit->is_monitoring()) return false;
    auto* shape = dynamic_cast<CollisionShape2D*>(hit->get_collision_shape());
    if (shape == nullptr || !shape->get_shape()) return false;
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(hit);
    if (world == nullptr) return false;
    _query.shape = shape->get_shape();
    _query.collision_mask = PhysicsLayers::PLAYER_HURT;
    _query.collide_with_areas = true;
    _query.collide_with_bodies = false;
    // assign() replaces the list, so it stays at one entry however many sweeps run.
    _query.exclude.assign(1, hit->get_instance_id());
    const Transform2D start = shape->get_global_transform();
    // At speed 300, a unit direction and a delta of 1/60 s, the motion is 5 px: ceil(5 / 3) gives
    // 2 steps and tests at 0, 2.5 and 5 px. The minimum of 1 keeps the division by steps valid
    // when the motion is zero.
    const int steps = std::max(1, int(std::ceil(motion.length() / HIT_SWEEP_STEP_PX)));
    const ObjectID self = get_instance_id();
    for (int i = 0; i <= steps; ++i) {
        Transform2D at = start;
        at.origin = start.get_origin() + motion * (float(i) / float(steps));
        _query.transform = at;
        ++_last_sweep_tests;
        world->intersect_shape_into(_query, _results, SWEEP_RESULTS);
        for (const PhysicsShapeResult& r : _results) {
            auto* hurt = dynamic_cast<HurtArea2D*>(ObjectDB::get_instance(r.collider_id));
            if (hurt == nullptr) continue;
            const bool landed = hurt->apply_hit_from(hit);
            if (!ObjectDB::is_valid(self)) return true;
            // A hit that did not land lets the sweep continue, so the same area can be tried again
            // at the next position.
            if (landed) {
                // Stops at the tested position, 2.5 px along for step 1 of 2 over 5 px; advance()
                // adds no motion after this.
                set_global_position(get_global_position() + motion * (float(i) / float(steps)));
                return true;
            }
        }
    }
    return false;
}
