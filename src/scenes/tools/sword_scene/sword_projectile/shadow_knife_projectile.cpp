/*
 * Runs a spinning vortex that flies out, stops, drags enemies in while it damages them, then fades
 * and frees itself. Setup picks the first phase, and entering the tree arms the hit area to match
 * it. Physics steps then either move the vortex or, once it is active, spin it, pull and pulse;
 * fading hands over to the frame step. Pulses come from two separate counters, one for full turns
 * and one for elapsed time. The pulse, the path test and the pull share one query object, so they
 * cannot be nested.
 */
#include "src/scenes/tools/sword_scene/sword_projectile/shadow_knife_projectile.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_frames.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

QM_REGISTER_SCENE(ShadowKnifeProjectile::SCENE_PATH, ShadowKnifeProjectile)

namespace {

constexpr float EPS2 = 0.00000001f;
constexpr double TAU = 6.283185307179586;
constexpr double HIT_RADIUS = 14.0;

// Looks at direct children in their order and skips shapes that are disabled or empty; null when
// none is left.
CollisionShape2D* first_enabled_shape(Node* body) {
    for (int i = 0; i < body->get_child_count(); ++i) {
        auto* cs = dynamic_cast<CollisionShape2D*>(body->get_child(i));
        if (cs != nullptr && !cs->is_disabled() && cs->get_shape()) return cs;
    }
    return nullptr;
}

} // namespace

ShadowKnifeProjectile::ShadowKnifeProjectile() {
    set_name("ShadowKnifeProjectile");
    damage = 10;
    _sprite = make_child<AnimatedSprite2D>();
    _sprite->set_name("AnimatedSprite2D");
    // One read of the sheet for every vortex (the frames are shared and never changed).
    static Ref<SpriteFrames> kept; // kept once the sheet has loaded whole; read again until then
    // Being static, this registers the callback once, however many vortices are made. Clearing the
    // cache drops the kept frames, and the next vortex reads the sheet again.
    static const bool forgets = PackagedCache::on_clear([] { kept.reset(); });
    (void)forgets;
    Ref<SpriteFrames> frames = kept ? kept : SpriteFrames::load_sheet(SHEET);
    // A sheet with a missing texture is used for this vortex but not kept, so a later one gets
    // another try at loading it whole.
    if (!kept && frames && !frames->has_missing_texture()) kept = frames;
    if (frames) _sprite->set_sprite_frames(frames);
    _hit = add_player_hit_area({.shape = std::make_shared<CircleShape2D>(float(HIT_RADIUS)),
                                .mask = PhysicsLayers::ENEMY_HURT,
                                .shape_enabled = true});
    _hit->knockback_power = 0.3;
    // Room for a full pulse is set aside once, so that pulses need not grow these lists during
    // play.
    _results.reserve(PULSE_MAX_RESULTS);
    _pulse_seen.reserve(PULSE_MAX_RESULTS);
}

ShadowKnifeProjectile* ShadowKnifeProjectile::spawn(Node* parent, Vector2 world_position, Node* player, int64_t dmg,
                                                    Vector2 dir, double travel_distance, int64_t star_level) {
    if (parent == nullptr || !is_instance_valid(parent) || player == nullptr || !is_instance_valid(player) ||
        player->is_queued_for_deletion())
        return nullptr;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(SCENE_PATH);
    auto* vortex = dynamic_cast<ShadowKnifeProjectile*>(made.get());
    if (vortex == nullptr) return nullptr;
    // Must run before add_child, because _enter_tree reads the phase, the damage and the player id
    // that it sets.
    vortex->setup_with_travel(world_position, player, dmg, dir, travel_distance, star_level);
    parent->add_child(std::move(made));
    // Setup stored the world position as a local one. Under a parent at (100, 0), a target of
    // (150, 0) would end up at (250, 0); setting the global position inside the tree corrects
    // that.
    vortex->set_global_position(world_position);
    return vortex;
}

void ShadowKnifeProjectile::setup_with_travel(Vector2 world_position, Node* player, int64_t dmg, Vector2 dir,
                                              double travel_distance, int64_t star_level) {
    set_position(world_position);
    _player_id = player != nullptr ? player->get_instance_id() : ObjectID();
    damage = std::max<int64_t>(1, dmg);
    _elapsed = 0.0;
    _tick_acc = 0.0;
    _turn_acc = 0.0;
    // A direction too short to normalise becomes right, so travel and rotation have a unit vector
    // to work with.
    direction = dir.length_squared() > EPS2 ? dir.normalized() : Vector2(1.0f, 0.0f);
    // Infinite, NaN and negative distances become 0, and a distance of 0 skips the flight: the
    // vortex starts active where it is placed.
    _travel_distance = std::isfinite(travel_distance) ? std::max(0.0, travel_distance) : 0.0;
    _travelled_px = 0.0;
    _phase = _travel_distance > 0.0 ? Phase::TRAVEL : Phase::ACTIVE;
    set_rotation(direction.angle());
    apply_star_scale(star_level);
}

void ShadowKnifeProjectile::apply_star_scale(int64_t star_level) {
    const int64_t level = EquipStarUtil::clamp_star(star_level);
    if (level == 0) return;
    const double m = EquipStarUtil::get_stat_multiplier(level);
    // Both lines multiply the current values, so a second setup of the same vortex would compound
    // the bonus. With a multiplier of 1.5 the hit circle grows through the node's scale, while the
    // pull radius, a plain number, has to be multiplied by itself.
    set_scale(get_scale() * float(m));
    pull_radius_px *= m;
}

void ShadowKnifeProjectile::_enter_tree() {
    Projectile::_enter_tree();
    if (_hit == nullptr || _hit->get_parent() != this) {
        push_error("ShadowKnifeProjectile: missing HitArea2D child");
        _broken = true;
        set_physics_process(false);
        return;
    }
    // The player is kept as an id and looked up here, so one freed since the setup is not reached
    // through a stale pointer.
    _hit->set_attacking_player(dynamic_cast<Node*>(ObjectDB::get_instance(_player_id)));
    _hit->set_damage(damage);
    // A vortex in flight enters with its hit area off; become_active turns it on at arrival.
    _hit->enabled_immediate(_phase == Phase::ACTIVE);
    if (_sprite != nullptr) _sprite->play("default");
    set_process_priority(-50);
    // Written for entering again as well: a vortex that was fading goes on fading, and a finished
    // one starts no physics steps.
    set_physics_process(!_done && !_fading);
    set_process(_fading);
}

void ShadowKnifeProjectile::_physics_process(double delta) {
    if (_fading || _done || _broken) return;
    if (_phase == Phase::TRAVEL)
        travel_step(delta);
    else
        active_step(delta);
}

void ShadowKnifeProjectile::travel_step(double delta) {
    const double step = travel_speed_px_per_sec * delta;
    const double remaining = _travel_distance - _travelled_px;
    // The last step is cut to what is left: with 5 px to go and a step of 8 px it moves 5 and
    // turns active. An exact landing also activates in the same step.
    if (step >= remaining) {
        set_global_position(get_global_position() + direction * float(std::max(0.0, remaining)));
        _travelled_px = _travel_distance;
        become_active();
        return;
    }
    set_global_position(get_global_position() + direction * float(step));
    _travelled_px += step;
    set_rotation(float(get_rotation() + Math::deg_to_rad(rotation_deg_per_sec) * delta));
}

void ShadowKnifeProjectile::become_active() {
    _phase = Phase::ACTIVE;
    // The lifetime and both pulse counters start from arrival, so the flight uses up none of the
    // active time.
    _elapsed = 0.0;
    _tick_acc = 0.0;
    _turn_acc = 0.0;
    if (_hit != nullptr) _hit->enabled_immediate(true);
}

void ShadowKnifeProjectile::active_step(double delta) {
    _elapsed += delta;
    // The small tolerance absorbs rounding in the summed deltas; ten steps of 0.1 add up to
    // slightly less than 1. Expiry is tested first, so the final step neither pulls nor pulses.
    if (_elapsed >= lifetime_sec - 1e-9) {
        begin_fade();
        return;
    }
    const double turn = Math::deg_to_rad(rotation_deg_per_sec) * delta;
    set_rotation(float(get_rotation() + turn));
    // The absolute value lets a negative rotation speed count towards full turns too.
    _turn_acc += std::abs(turn);
    if (_turn_acc >= TAU - 1e-9) {
        // The remainder carries over to the next turn. A step that covers several turns still
        // gives one pulse here, unlike the catch-up loop for ticks below.
        _turn_acc = std::fmod(_turn_acc, TAU);
        // If the sum was a hair under a full turn, fmod returns it unchanged, and the next step
        // would count the same turn twice; it is reset to 0 instead.
        if (_turn_acc > TAU - 1e-9) _turn_acc = 0.0;
        damage_pulse();
        if (_fading || _done) return;
    }
    pull_enemies(delta);
    _tick_acc += delta;
    // Catches up after a long step: with an interval of 0.2 s and 0.5 s collected it pulses twice
    // and keeps 0.1 s. An interval of 0 or less must not enter the loop, since the counter would
    // not shrink.
    while (_tick_acc >= tick_interval_sec - 1e-9 && tick_interval_sec > 0.0) {
        _tick_acc = std::max(0.0, _tick_acc - tick_interval_sec);
        damage_pulse();
        if (_fading || _done) return;
    }
}

void ShadowKnifeProjectile::damage_pulse() {
    if (_fading || _done || _hit == nullptr || !_hit->is_inside_tree()) return;
    auto* shape = dynamic_cast<CollisionShape2D*>(_hit->get_collision_shape());
    if (shape == nullptr || !shape->get_shape()) return;
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(_hit);
    if (world == nullptr) return;
    ++_pulses;
    _query.shape = shape->get_shape();
    // The global transform carries the star scale: at a scale of 1.5 the 14 px circle reaches 21
    // px.
    _query.transform = shape->get_global_transform();
    _query.collision_mask = ENEMY_HURT_COLLISION_MASK;
    _query.collide_with_areas = true;
    _query.collide_with_bodies = false;
    _query.exclude.clear();
    _query.exclude.push_back(_hit->get_instance_id());
    world->intersect_shape_into(_query, _results, PULSE_MAX_RESULTS);
    _pulse_seen.clear();
    const ObjectID self = get_instance_id();
    for (const PhysicsShapeResult& r : _results) {
        // One area can appear in several results, for example through several shapes, and is hit
        // once per pulse.
        if (std::find(_pulse_seen.begin(), _pulse_seen.end(), r.collider_id) != _pulse_seen.end()) continue;
        _pulse_seen.push_back(r.collider_id);
        auto* hurt = dynamic_cast<HurtArea2D*>(ObjectDB::get_instance(r.collider_id));
        if (hurt == nullptr) continue;
        hurt->apply_hit_from(_hit);
        // A hit can run code that frees this vortex. The id was copied to a local beforehand so
        // that the test, and leaving the loop, touch no member.
        if (!ObjectDB::is_valid(self)) return;
    }
}

bool ShadowKnifeProjectile::is_pull_path_clear(CharacterBody2D* body) const {
    if (body == nullptr) return false;
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(this);
    if (world == nullptr) return true;
    const Vector2 centre = get_global_position();
    const Vector2 offset = centre - body->get_global_position();
    const float dist = offset.length();
    // Closer than the margin, the path counts as clear without a query.
    if (dist <= PULL_LOS_MARGIN_PX) return true;
    CollisionShape2D* shape = first_enabled_shape(body);
    if (shape == nullptr) {
        PhysicsRayQueryParameters2D ray;
        ray.from = body->get_global_position();
        ray.to = centre;
        ray.collision_mask = ENVIRONMENT_COLLISION_MASK;
        ray.exclude.push_back(body->get_instance_id());
        const PhysicsRayResult hit = world->intersect_ray(ray);
        if (!hit.hit) return true;
        return (hit.position - ray.from).length() >= dist - PULL_LOS_MARGIN_PX;
    }
    // Sweeps the body's own shape rather than a line, so a gap too narrow for the body counts as
    // blocked even if a ray would pass through it.
    _query.shape = shape->get_shape();
    _query.transform = shape->get_global_transform();
    _query.motion = offset;
    _query.collision_mask = ENVIRONMENT_COLLISION_MASK;
    _query.collide_with_areas = false;
    _query.collide_with_bodies = true;
    _query.exclude.clear();
    _query.exclude.push_back(body->get_instance_id());
    const PhysicsCastResult cast = world->cast_motion(_query);
    if (!cast.hit) return true;
    // A wall may stop the sweep within the margin of the centre. If the margin were 4 px, a body
    // 100 px away would need 96 px of free path: a safe fraction of 0.97 passes, 0.9 does not.
    return double(dist) * double(cast.safe_fraction) >= double(dist) - PULL_LOS_MARGIN_PX;
}

void ShadowKnifeProjectile::safe_pull(CharacterBody2D* body, Vector2 move) {
    CollisionShape2D* shape = first_enabled_shape(body);
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(this);
    if (shape == nullptr || world == nullptr || double(move.length_squared()) < 1e-12) return;
    _query.shape = shape->get_shape();
    _query.transform = shape->get_global_transform();
    _query.motion = move;
    _query.collision_mask = ENVIRONMENT_COLLISION_MASK;
    _query.collide_with_areas = false;
    _query.collide_with_bodies = true;
    _query.exclude.clear();
    _query.exclude.push_back(body->get_instance_id());
    const PhysicsCastResult cast = world->cast_motion(_query);
    // Shortens the move to the part free of walls: 6 px with a safe fraction of 0.5 becomes 3 px.
    // A fraction of 0 leaves the body where it is.
    const float fraction = cast.hit ? cast.safe_fraction : 1.0f;
    if (fraction <= 0.0f) return;
    const Vector2 motion = fraction >= 1.0f ? move : move * fraction;
    if (double(motion.length_squared()) < 1e-12) return;
    // The position is written directly, without a collision response from the body, so the sweep
    // above is what keeps the pull from dragging it into a wall.
    body->set_global_position(body->get_global_position() + motion);
}

void ShadowKnifeProjectile::pull_enemies(double delta) {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    const Vector2 centre = get_global_position();
    const double r2 = pull_radius_px * pull_radius_px;
    for (Node* n : tree->get_group_members(GameGroups::ENEMY)) {
        auto* enemy = dynamic_cast<Enemy*>(n);
        if (enemy == nullptr || enemy->is_queued_for_deletion() || enemy->active_state == Enemy::State::DEAD) continue;
        const Vector2 offset = centre - enemy->get_global_position();
        const double d2 = double(offset.length_squared());
        // Distances are compared squared, so 4.0 means 2 px: an enemy that close to the centre is
        // left alone, which also keeps a near-zero offset out of normalized().
        if (d2 > r2 || d2 <= 4.0) continue;
        HealthComponent* h = enemy->health_component;
        if (h == nullptr) h = dynamic_cast<HealthComponent*>(enemy->get_node_or_null(HealthComponent::NODE_NAME));
        // An enemy with no health component is still pulled; one whose health has run out is not,
        // even before its state says DEAD.
        if (h != nullptr && h->get_current_health() <= 0) continue;
        if (!is_pull_path_clear(enemy)) continue;
        Vector2 move = offset.normalized() * float(pull_speed_px_per_sec * delta);
        // Stops the pull from overshooting the centre and swinging the enemy back and forth: 3 px
        // away with a 5 px move, it moves 3 px.
        if (move.length_squared() > offset.length_squared()) move = offset;
        safe_pull(enemy, move);
    }
}

void ShadowKnifeProjectile::begin_fade() {
    if (_fading) return;
    _fading = true;
    if (_hit != nullptr) _hit->enabled(false);
    // Swaps the physics step for the frame step, which drives the fade; the flag set above also
    // makes further pulses and physics steps return early.
    set_physics_process(false);
    set_process(true);
}

void ShadowKnifeProjectile::_process(double delta) {
    if (!_fading || _done) return;
    Color c = get_modulate();
    // Alpha falls at a constant rate: from 1 with a fade of 0.5 s, a frame of 0.1 s takes off 0.2.
    // A fade time of 0 or less clears it in one frame.
    c.a = fade_out_sec > 0.0 ? float(std::max(0.0, double(c.a) - delta / fade_out_sec)) : 0.0f;
    set_modulate(c);
    if (c.a <= 0.0f) {
        // Set before queue_free, because the node still exists until the deletion is carried out
        // and a further frame step must return at once.
        _done = true;
        _finished = true;
        queue_free();
    }
}
