/*
 * Flies an arrow along a ballistic arc and takes it through sticking and dissolving. _ready turns
 * target_global into a launch velocity; _physics_process then tests hurt areas, next solid bodies,
 * and moves only if neither ends the flight. _process runs the clocks that start and finish the
 * dissolve. The flags for stuck, dissolving and used hit keep these paths apart, and
 * reset_for_reuse clears them for the next flight. The spawner must set position, direction,
 * target and damage before the arrow enters the tree.
 */
#include "src/scenes/tools/bow_scene/bow_projectile/bow_projectile.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/deferred.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/tools/gun_scene/gun_projectile/gun_projectile.hpp"

QM_REGISTER_SCENE(BowProjectile::SCENE_PATH, BowProjectile)

namespace {
constexpr double ARROW_SPEED = 75.0;
constexpr int64_t ARROW_DAMAGE = 10;
} // namespace

BowProjectile::BowProjectile() {
    set_name("BowProjectile");
    speed = ARROW_SPEED;
    damage = ARROW_DAMAGE;
    contact_mask = PhysicsLayers::WALLS | PhysicsLayers::ENEMY_BODY;
    _hit_area = add_player_hit_area({.shape = std::make_shared<CircleShape2D>(2.5f),
                                     .mask = HURT_AREA_SWEEP_MASK,
                                     .area_offset = Vector2(4.0f, 0.0f)});
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(TEXTURE));
    // The queries and the result list are members with room reserved, so a physics step can reuse
    // their storage.
    _ray.exclude.reserve(2);
    _query.exclude.reserve(2);
    _results.reserve(SWEEP_MAX_RESULTS);
}

// Restores the state a flight or its shooter changes. Only what is named here or in the base class
// is put back, so a new field that changes in flight needs a line here.
void BowProjectile::reset_for_reuse() {
    Projectile::reset_for_reuse();
    speed = ARROW_SPEED;
    damage = ARROW_DAMAGE;
    direction = Vector2(1.0f, 0.0f);
    target_global = Vector2();
    velocity = Vector2();
    _has_aim = _stuck = _dissolving = _hit_used = _dissolve_pending = false;
    _flight_time = _clock = _stuck_clock = _dissolve_clock = 0.0;
    // Removes the former shooter and the raid defender mark, so the next flight is not credited to
    // the wrong side.
    if (_hit_area != nullptr) {
        _hit_area->set_attacking_player(nullptr);
        _hit_area->remove_meta(HitArea2D::RAID_DEFENDER_SOURCE_META);
    }
    if (_sprite != nullptr) _sprite->effects().dissolve_amount = 0.0f;
}

void BowProjectile::_ready() {
    _spawn_point = get_position();
    Node* parent = get_parent();
    auto* parent2d = dynamic_cast<Node2D*>(parent);
    if (parent == nullptr) {
        push_error("BowProjectile: needs parent for local aim.");
        velocity = direction * float(speed);
        _has_aim = false;
    } else {
        // The target is in world space, while the spawn point and the landing test use the
        // parent's space, so it is converted first.
        _aim_point = parent2d != nullptr ? parent2d->get_global_transform().xform_inv(target_global) : target_global;
        Vector2 delta = _aim_point - _spawn_point;
        // An aim within 1 px gives no usable direction, so the point moves ahead along
        // `direction`. At speed 75 that is max(3.75, 8) = 8 px.
        if (delta.length() < 1.0f) {
            delta = direction * float(std::max(speed * 0.05, 8.0));
            _aim_point = _spawn_point + delta;
        }
        _has_aim = true;
        const bool no_gravity = arc_gravity_direction.length_squared() < 0.0001f;
        _gravity = no_gravity ? Vector2() : arc_gravity_direction.normalized() * float(arc_gravity);
        // At speed 75, 60 px takes 0.8 s, while 150 px would take 2 s and is held to 1.15 s, so
        // long shots fly faster. The floor below only matters for a ballistic_time set by hand, as
        // the clamp already starts at 0.18.
        double t = ballistic_time > 0.0
                       ? ballistic_time
                       : std::clamp(double(delta.length()) / std::max(speed, 40.0), MIN_FLIGHT_SEC, MAX_FLIGHT_SEC);
        t = std::max(t, FLOOR_FLIGHT_SEC);
        _flight_time = t;
        // Solves delta = v * t + g * t * t / 2 for v. For delta (60, 0), t = 0.8 and gravity (0,
        // 320), the drop is 102.4 px, so v is (75, -128), about 148 px/s and under the cap of 300.
        velocity = no_gravity ? delta / float(t) : (delta - _gravity * float(t * t * 0.5)) / float(t);
        const float cap = float(speed * VELOCITY_CAP_MULT);
        if (velocity.length() > cap) velocity = velocity.normalized() * cap;
    }
    set_rotation(velocity.angle());
    if (_hit_area != nullptr) _hit_area->set_damage(damage);
    set_process(true);
    set_physics_process(true);
}

void BowProjectile::_process(double delta) {
    if (_finished) return;
    _clock += delta;
    // Tested before _stuck, because start_dissolve sets both flags; the other way round the
    // dissolve clock would not advance.
    if (_dissolving) {
        _dissolve_clock += delta;
        const double t = std::clamp(_dissolve_clock / dissolve_duration, 0.0, 1.0);
        // The cube keeps the arrow mostly whole at first: half way through, the amount is 0.125.
        if (_sprite != nullptr) _sprite->effects().dissolve_amount = float(t * t * t);
        if (t >= 1.0) dispose();
        return;
    }
    if (_stuck) {
        _stuck_clock += delta;
        if (_stuck_clock >= stuck_lifetime) start_dissolve();
        return;
    }
    if (_clock >= lifetime) start_dissolve();
}

void BowProjectile::_physics_process(double delta) {
    if (_finished || _stuck || _dissolving) return;
    velocity += _gravity * float(delta);
    const Vector2 motion = velocity * float(delta);
    const ObjectID self = get_instance_id();
    if (_sweep(motion) > 0) {
        // Applying a hit can free the arrow, so it is looked up by id before a member is touched.
        // The dissolve is deferred, and _dissolve_pending stops the arrow from moving if another
        // physics step comes first.
        if (ObjectDB::is_valid(self)) {
            const ObjectID id = self;
            _dissolve_pending = true;
            call_deferred([id]() {
                if (auto* arrow = dynamic_cast<BowProjectile*>(ObjectDB::get_instance(id))) arrow->start_dissolve();
            });
        }
        return;
    }
    if (!ObjectDB::is_valid(self) || _dissolve_pending) return;
    if (PhysicsWorld2D* world = PhysicsWorld2D::for_node(this)) {
        _ray.from = get_global_position();
        _ray.to = _ray.from + motion;
        _ray.collision_mask = contact_mask;
        _ray.collide_with_bodies = true;
        _ray.collide_with_areas = false;
        _ray.hit_from_inside = false;
        const PhysicsRayResult hit = world->intersect_ray(_ray);
        if (hit.hit && hit.collider != nullptr && !_on_body_contact(hit.collider)) {
            // Both a stick and a started dissolve set _stuck, so either way the arrow is placed on
            // the contact point.
            if (_stuck) set_global_position(hit.position);
            return;
        }
    }
    set_global_position(get_global_position() + motion);
    set_rotation(velocity.angle());
    _travelled += double(motion.length());
    // Stepping drifts a little from the exact arc: after 0.8 s at 60 steps a second it is about 2
    // px too low, which the 10 px radius absorbs. The snap then puts the arrow exactly on the aim
    // point.
    if (_has_aim && (get_position() - _aim_point).length() <= float(land_snap_radius)) {
        set_position(_aim_point);
        stick();
    }
}

int BowProjectile::_sweep(Vector2 motion) {
    if (_hit_used || _hit_area == nullptr) return 0;
    auto* shape = dynamic_cast<CollisionShape2D*>(_hit_area->get_collision_shape());
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(this);
    if (shape == nullptr || !shape->get_shape() || world == nullptr) return 0;
    _query.shape = shape->get_shape();
    _query.collision_mask = HURT_AREA_SWEEP_MASK;
    _query.collide_with_areas = true;
    _query.collide_with_bodies = false;
    _query.exclude.clear();
    _query.exclude.push_back(_hit_area->get_instance_id());
    const Transform2D start = shape->get_global_transform();
    // Samples include both ends of the motion: 10 px gives 4 steps and 5 samples, 2.5 px apart.
    // The minimum of 1 keeps the division below defined when there is no motion.
    const int steps = std::max(1, int(std::ceil(motion.length() / BOW_HIT_SWEEP_STEP_PX)));
    for (int i = 0; i <= steps; ++i) {
        Transform2D at = start;
        at.origin = start.get_origin() + motion * (float(i) / float(steps));
        _query.transform = at;
        world->intersect_shape_into(_query, _results, SWEEP_MAX_RESULTS);
        for (const PhysicsShapeResult& r : _results) {
            auto* hurt = dynamic_cast<HurtArea2D*>(ObjectDB::get_instance(r.collider_id));
            if (hurt == nullptr) continue;
            const ObjectID self = get_instance_id();
            // A refused hit does not use up the arrow; the search goes on with the next result.
            if (!hurt->apply_hit_from(_hit_area)) continue;
            if (!ObjectDB::is_valid(self)) return 1;
            _hit_used = true;
            _hit_area->set_monitoring(false);
            return 1;
        }
    }
    return 0;
}

bool BowProjectile::_on_body_contact(Node* body) {
    // Must precede the moving body test, which would otherwise end the flight on a friendly body
    // of that kind.
    if (body->is_in_group(GameGroups::PLAYER) || GunProjectile::is_friendly_summon(body)) return true;
    if (dynamic_cast<CharacterBody2D*>(body) != nullptr) {
        // A moving body: its hurt box (when the hit applies) or the body itself ends the flight.
        if (auto* hurt = dynamic_cast<HurtArea2D*>(body->find_child("HurtArea2D", false));
            hurt != nullptr && !_hit_used && hurt->apply_hit_from(_hit_area))
            _hit_used = true;
        start_dissolve();
        return false;
    }
    stick();
    return false;
}

void BowProjectile::stick() {
    if (_stuck || _dissolving) return;
    _stuck = true;
    _stuck_clock = 0.0;
    velocity = Vector2();
    if (_hit_area != nullptr) _hit_area->set_monitoring(false);
}

void BowProjectile::start_dissolve() {
    // Repeated calls must not restart the clock, for instance a deferred one that arrives after
    // the lifetime ran out.
    if (_dissolving || !is_inside_tree()) return;
    _dissolving = true;
    _stuck = true;
    velocity = Vector2();
    _dissolve_clock = 0.0;
    if (_sprite == nullptr || dissolve_duration <= 0.0) {
        dispose();
        return;
    }
    _sprite->effects().dissolve_amount = 0.0f;
    _sprite->effects().dissolve_noise_scale = float(dissolve_noise_scale);
}
