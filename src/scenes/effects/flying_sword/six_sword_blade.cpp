/*
 * Drives one blade that hangs at an offset from its owner and, once launched, attacks from an
 * orbit around that owner. _physics_process advances _clock and runs update_rest or update_attack;
 * an attack cycles through HOVER, DASH and PASS until the owner is too far away or no valid target
 * is left. Dash and pass hand their motion to sweep_motion, which applies the hits, while
 * _hit_memory and _clock space out repeated hits on one target. setup has to come before the blade
 * enters the tree, since _enter_tree reads its values once.
 */
#include "src/scenes/effects/flying_sword/six_sword_blade.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/components/mesh_trail_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(SixSwordBlade::SCENE_PATH, SixSwordBlade)

namespace {

constexpr float EPS2 = 0.000001f;

// `v` turned toward `to` by at most `max_angle` radians, the shorter way.
Vector2 turn_toward(Vector2 v, Vector2 to, double max_angle) {
    // Without a direction to turn to, v comes back unchanged. Otherwise the result is rebuilt from
    // an angle and has length 1, whatever the length of v.
    if (to.length_squared() <= 0.0f) return v;
    const double current = v.angle();
    const double diff = Math::angle_difference(current, to.angle());
    return Vector2(1.0f, 0.0f).rotated(float(current + std::clamp(diff, -max_angle, max_angle)));
}

double angle_between(Vector2 a, Vector2 b) { return std::abs(Math::angle_difference(a.angle(), b.angle())); }

} // namespace

SixSwordBlade::SixSwordBlade() {
    set_name("SixSwordBlade");
    speed = 520.0;
    damage = 10;
    _hit = add_player_hit_area({.shape = std::make_shared<RectangleShape2D>(Vector2(14.0f, 6.0f)),
                                .mask = PhysicsLayers::ENEMY_HURT,
                                .shape_offset = Vector2(SPRITE_FORWARD_OFFSET, 0.0f),
                                .shape_enabled = true});
    _hit->knockback_power = 0.4;

    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_position(Vector2(SPRITE_FORWARD_OFFSET, 0.0f));
    // Icons are drawn diagonally, point up-right: turn them to point along +x.
    _sprite->set_rotation(float(Math::PI / 4.0));
    _sprite->set_scale(Vector2(0.8f, 0.8f));

    _trail = make_child<MeshTrail2D>();
    _trail->set_name("MeshTrail2D");
    _trail->max_points = 12;
    _trail->head_width = 4.0f;

    // Room for 16 targets up front, so remembering a hit seldom allocates during a flight.
    _hit_memory.reserve(16);
    _results.reserve(SWEEP_MAX_RESULTS);
}

void SixSwordBlade::setup(Node* owner_source, int64_t dmg, double spd, Vector2 rest_offset, TargetQuery query,
                          double hover_seed, int blade_index) {
    _owner_id = owner_source != nullptr ? owner_source->get_instance_id() : ObjectID();
    _query = std::move(query);
    _index = blade_index;
    damage = std::max<int64_t>(1, dmg);
    // A NaN or infinite speed becomes MIN_SPEED, which is also the lower limit for finite ones.
    speed = std::max(MIN_SPEED, std::isfinite(spd) ? spd : MIN_SPEED);
    _rest_offset = rest_offset;
    _direction = Vector2(1.0f, 0.0f);
    // The seed is the starting angle on the orbit, so blades with different seeds begin at
    // different places. A NaN here would spread through cos and sin into the blade's position.
    _orbit_angle = std::isfinite(hover_seed) ? hover_seed : 0.0;
}

void SixSwordBlade::_enter_tree() {
    Projectile::_enter_tree();
    set_top_level(true);
    // The dressing happens on the first entry only; a blade moved to another parent keeps its
    // state.
    if (_dressed) return;
    _dressed = true;
    if (Node* owner = dynamic_cast<Node*>(ObjectDB::get_instance(_owner_id)))
        WeaponAiWielderUtil::assign_weapon_hit_source(_hit, owner);
    _hit->set_damage(damage);
    hit_off();
    _trail->show();
    _trail->configure_pastel_rainbow(-1.0f, 0.3f, 0.45f, 0.98f, 0.82f);
    // An index outside 0 to 5, or a texture that fails to load, leaves the sprite as it was.
    if (_index >= 0 && _index < 6)
        if (Ref<Texture2D> tex = TextureLoader::load(TEXTURES[_index])) _sprite->set_texture(tex);
    set_physics_process(true);
}

Node2D* SixSwordBlade::owner_2d() const {
    auto* n = dynamic_cast<Node2D*>(ObjectDB::get_instance(_owner_id));
    return n != nullptr && !n->is_queued_for_deletion() ? n : nullptr;
}

// May return a target that is dying or queued for deletion; update_attack passes it through
// target_valid before use.
Node2D* SixSwordBlade::get_target() const { return dynamic_cast<Node2D*>(ObjectDB::get_instance(_target_id)); }

bool SixSwordBlade::target_valid(Node2D* target) const {
    if (target == nullptr || target->is_queued_for_deletion()) return false;
    // The gates run in order: a live node, then its own word on being damageable, then health
    // above 0. A target without a health component passes the last one.
    if (auto* d = dynamic_cast<DamageableTarget*>(target); d != nullptr && !d->is_damageable()) return false;
    HealthComponent* h = nullptr;
    if (auto* e = dynamic_cast<Enemy*>(target)) h = e->health_component;
    if (h == nullptr) h = dynamic_cast<HealthComponent*>(target->get_node_or_null(HealthComponent::NODE_NAME));
    return h == nullptr || h->get_current_health() > 0;
}

// Reads the target without a null test, so target_valid has to come first, as it does in
// update_attack.
Vector2 SixSwordBlade::target_point(Node2D* target) const {
    if (auto* enemy = dynamic_cast<Enemy*>(target)) {
        Node2D* hurt = enemy->get_hurt_area();
        if (hurt != nullptr && is_instance_valid(hurt)) return hurt->get_global_position();
    }
    return target->get_global_position();
}

void SixSwordBlade::launch(Node2D* target) {
    if (_blade_finished || !target_valid(target)) return;
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    _target_id = target->get_instance_id();
    // An empty memory lets the new attack hit a target at once, even one struck just before.
    _hit_memory.clear();
    _state = BladeState::ATTACK;
    _flourish_time = 0.0;
    _orbit_dir = rng.randf() < 0.5 ? -1.0 : 1.0;
    _orbit_speed = rng.randf_range(ORBIT_SPEED_MIN, ORBIT_SPEED_MAX);
    _orbit_radius = rng.randf_range(ORBIT_RADIUS_MIN, ORBIT_RADIUS_MAX);
    _phase = AttackPhase::HOVER;
    _aim_lock = AIM_LOCK_ANGLE;
    // The same far past value last_hit_of gives for no hit yet, so the first dash waits for the
    // aim and not for the attack interval.
    _last_attack_clock = -999.0;
    _dash_dir = Vector2(1.0f, 0.0f);
    _face = _direction;
    _hit->set_monitoring(false);
}

void SixSwordBlade::flourish() {
    if (_blade_finished) return;
    const double a = RandomNumberGenerator::global().randf_range(0.0, Math::TAU);
    _flourish_dir = Vector2(1.0f, 0.0f).rotated(float(a));
    _flourish_time = FLOURISH_SEC;
    // A flourish breaks off a running attack: the next physics step goes to update_rest, which
    // pushes the resting place outward until the time runs out.
    _state = BladeState::REST;
    hit_off();
}

void SixSwordBlade::hit_off() {
    // The area never watches overlaps (only the sweep hits): switch it off only when something turned it on.
    if (_hit->is_monitoring() || _hit->is_monitorable()) _hit->enabled(false);
}

void SixSwordBlade::to_rest() {
    _state = BladeState::REST;
    _target_id = ObjectID();
    hit_off();
}

void SixSwordBlade::_physics_process(double delta) {
    if (_blade_finished) return;
    // The clock runs at rest too, so time spent there counts toward the hit interval.
    _clock += delta;
    if (_state == BladeState::REST)
        update_rest(delta);
    else
        update_attack(delta);
}

void SixSwordBlade::update_rest(double delta) {
    Node2D* owner = owner_2d();
    const Vector2 here = get_global_position();
    Vector2 place = (owner != nullptr ? owner->get_global_position() : here) + _rest_offset;
    if (_flourish_time > 0.0) {
        _flourish_time -= delta;
        place += _flourish_dir * FLOURISH_DIST;
    }
    // The factor is capped at 1, so a long frame lands on the place instead of shooting past it. A
    // product of 0.2 closes a fifth of the gap.
    const Vector2 moved = here + (place - here) * float(std::min(1.0, FOLLOW_LERP * delta));
    set_global_position(moved);
    // Within a pixel of the place the direction is left alone, since so short a remainder would
    // make it jitter.
    if ((place - moved).length() > 1.0f) _direction = (place - moved).normalized();
    apply_facing();
    hit_off();
}

void SixSwordBlade::update_attack(double delta) {
    Node2D* owner = owner_2d();
    const Vector2 here = get_global_position();
    // The recall is tested before the target, so a distant blade turns back even in the middle of
    // a dash. Without an owner there is no recall.
    if (owner != nullptr && double((here - owner->get_global_position()).length()) > RECALL_DISTANCE) {
        to_rest();
        return;
    }
    Node2D* target = get_target();
    // target_valid stands first because target_point can't take null. A lost or distant target is
    // replaced through _query; with no query or no valid answer the blade goes to rest.
    if (!target_valid(target) || double((target_point(target) - here).length()) > TARGET_RANGE) {
        target = nullptr;
        _target_id = ObjectID();
        if (_query) {
            Node2D* found = _query();
            if (target_valid(found)) {
                target = found;
                _target_id = found->get_instance_id();
            }
        }
        if (target == nullptr) {
            to_rest();
            return;
        }
    }
    const Vector2 point = target_point(target);
    const Vector2 centre = owner != nullptr ? owner->get_global_position() : here;

    if (_phase == AttackPhase::HOVER) {
        // The point on the ring runs ahead around the owner and the blade chases it; without an
        // owner the ring lies around the blade itself.
        const Vector2 ring =
            centre + Vector2(float(std::cos(_orbit_angle)), float(std::sin(_orbit_angle))) * float(_orbit_radius);
        const float md = (ring - here).length();
        const Vector2 ring_dir = md > 0.001f ? (ring - here) / md : Vector2(1.0f, 0.0f);
        _direction = turn_toward(_direction, ring_dir, HOVER_TURN_EASE * delta);
        // The accepted aim error grows while the blade hovers, so one that can't line up exactly
        // still gets to dash in the end.
        _aim_lock = std::min(MAX_AIM_LOCK_ANGLE, _aim_lock + AIM_LOCK_WIDEN_RATE * delta);
        double f = HOVER_SPEED_MULT;
        const Vector2 to_target = point - here;
        if (to_target.length_squared() > EPS2) {
            // _face follows the target while _direction follows the ring, so the blade can point
            // at the enemy as it drifts sideways.
            _face = turn_toward(_face, to_target, DASH_TURN_EASE * delta);
            const double a = angle_between(_face, to_target);
            const double m = angle_between(_direction, to_target);
            // Flying straight at the target gives f = 1, an angle of ALIGN_SPEED_REF or more gives
            // HOVER_SPEED_MULT, and half that angle the value midway between them.
            f = HOVER_SPEED_MULT + (1.0 - HOVER_SPEED_MULT) * (1.0 - std::clamp(m / ALIGN_SPEED_REF, 0.0, 1.0));
            // The new phase takes effect in the next step; this one still ends with the hover
            // motion below.
            if (_clock >= _last_attack_clock + ATTACK_INTERVAL && a < _aim_lock) {
                _phase = AttackPhase::DASH;
                _dash_dir = _face;
            }
        }
        _orbit_angle += _orbit_dir * _orbit_speed * f * delta;
        set_global_position(here + _direction * float(std::min(speed * f * delta, double(md))));
        if (_phase == AttackPhase::HOVER) hit_off();
    } else if (_phase == AttackPhase::DASH) {
        const double dist = (point - here).length();
        _direction = turn_toward(_direction, point - here, DASH_TURN_EASE * delta);
        // The step is no longer than the distance left to the aim point.
        const Vector2 motion = _direction * float(std::min(speed * DASH_SPEED_MULT * delta, dist));
        set_global_position(here + motion);
        _hit->set_monitoring(false);
        sweep_motion(motion);
        if (!ObjectDB::is_valid(get_instance_id())) return;
        const Vector2 after = get_global_position();
        // Measured along the direction fixed when the dash began. With _dash_dir (1, 0), the
        // target at x = 100 and the blade at x = 130 the product is -30, which ends the dash if
        // PASS_EXTENSION is below 30.
        if (double((point - after).dot(_dash_dir)) < -PASS_EXTENSION || dist < DASH_ARRIVE) {
            _last_attack_clock = _clock;
            _phase = AttackPhase::PASS;
            _pass_distance = 0.0;
        }
    } else {
        // The pass flies straight on without steering, and the last step is cut to the distance
        // that remains.
        const double step = std::min(speed * DASH_SPEED_MULT * delta, PASS_FLY_DIST - _pass_distance);
        const Vector2 motion = _direction * float(step);
        set_global_position(here + motion);
        _pass_distance += step;
        _hit->set_monitoring(false);
        sweep_motion(motion);
        // The small tolerance absorbs rounding in the summed steps, which could otherwise stop
        // just short of the full distance.
        if (_pass_distance >= PASS_FLY_DIST - 1e-9) {
            _pass_distance = 0.0;
            _phase = AttackPhase::HOVER;
            _aim_lock = AIM_LOCK_ANGLE;
            hit_off();
        }
    }
    apply_facing();
}

void SixSwordBlade::apply_facing() { set_global_rotation((_phase == AttackPhase::HOVER ? _face : _direction).angle()); }

double SixSwordBlade::last_hit_of(uint64_t id) const {
    for (const auto& [target, at] : _hit_memory)
        if (target == id) return at;
    return -999.0;
}

void SixSwordBlade::remember_hit(uint64_t id) {
    for (auto& entry : _hit_memory)
        if (entry.first == id) {
            entry.second = _clock;
            return;
        }
    _hit_memory.emplace_back(id, _clock);
}

void SixSwordBlade::sweep_motion(Vector2 motion) {
    if (_state != BladeState::ATTACK || _hit == nullptr || !_hit->is_inside_tree()) return;
    auto* shape = dynamic_cast<CollisionShape2D*>(_hit->get_collision_shape());
    if (shape == nullptr || !shape->get_shape()) return;
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(_hit);
    if (world == nullptr) return;
    PhysicsShapeQueryParameters2D& q = _query_params;
    q.shape = shape->get_shape();
    q.collision_mask = ENEMY_HURT_AREA_MASK;
    q.collide_with_areas = true;
    q.collide_with_bodies = false;
    // The parameters are a member used again by later sweeps, so the list would grow without this
    // clear.
    q.exclude.clear();
    q.exclude.push_back(_hit->get_instance_id());
    const Transform2D start = shape->get_global_transform();
    // At least 1, so a zero motion doesn't divide by zero below. A motion of 2.5 sweep steps gives
    // n = 3 and four samples, at 0, 1/3, 2/3 and the full motion.
    const int n = std::max(1, int(std::ceil(motion.length() / HIT_SWEEP_STEP_PX)));
    // Taken before the loop because a hit can free this blade, and after that no member may be
    // read.
    const ObjectID self = get_instance_id();
    for (int i = 0; i <= n; ++i) {
        Transform2D at = start;
        at.origin = start.get_origin() + motion * (float(i) / float(n));
        q.transform = at;
        world->intersect_shape_into(q, _results, SWEEP_MAX_RESULTS);
        for (const PhysicsShapeResult& r : _results) {
            auto* hurt = dynamic_cast<HurtArea2D*>(ObjectDB::get_instance(r.collider_id));
            if (hurt == nullptr) continue;
            Node* owner = hurt->get_hurt_owner();
            // Keyed by the owner of the hurt area, so a target with several areas shares one
            // interval; an area without an owner counts for itself.
            const uint64_t id = owner != nullptr ? owner->get_instance_id().value : hurt->get_instance_id().value;
            // Also keeps neighbouring samples of one sweep from hitting the same target again.
            if (_clock < last_hit_of(id) + ATTACK_INTERVAL) continue;
            // A refused hit isn't remembered, so a later sample may try the target again.
            if (!hurt->apply_hit_from(_hit)) continue;
            if (!ObjectDB::is_valid(self)) return;
            remember_hit(id);
            ++_hits_landed;
        }
    }
}
