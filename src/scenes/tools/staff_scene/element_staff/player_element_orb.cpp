/*
 * Flies one homing orb from launch to its hit or fade-out. setup stores the shot and draws its
 * random flight traits before the orb enters the tree; _enter_tree then places it, applies the hit
 * settings of its mode and starts both process loops. Each physics step checks or replaces the
 * target, steers along a winding path until the lock delay has passed and straight at the target
 * afterwards, and sweeps the hit circle along the movement. A hit, or a spent time or travel
 * budget, calls finish, and the fade begun in on_finished is played out by _process, which then
 * disposes of the orb.
 */
#include "src/scenes/tools/staff_scene/element_staff/player_element_orb.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/components/mesh_trail_2d.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(PlayerElementOrb::SCENE_PATH, PlayerElementOrb)

namespace {

// Squared length under which a vector counts as having no direction, equal to a length of 0.0001.
constexpr float EPS2 = 0.00000001f;
// Shares of the drawn traits: the weave amplitude is scaled by the first while following a target
// and by the second while wandering, where the turn rate is reduced as well.
constexpr double WEAVE_TRACK_SHARE = 0.42;
constexpr double WEAVE_WANDER_SHARE = 0.45;
constexpr double WANDER_TURN_SHARE = 0.55;
constexpr double BIAS_OWN = 0.55;
constexpr double BIAS_DEST = 0.45;
constexpr float HIT_RADIUS = 6.0f;
// Shared by all orbs and not owned: whoever sets it must keep the generator alive until it is
// replaced or set back to null, which selects the global one.
RandomNumberGenerator* g_feel_rng = nullptr;

RandomNumberGenerator& feel_rng() { return g_feel_rng != nullptr ? *g_feel_rng : RandomNumberGenerator::global(); }

bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

Vector2 unit_or(Vector2 v, Vector2 fallback) {
    if (!finite(v) || v.length_squared() < EPS2) return fallback;
    return v.normalized();
}

// `d` unchanged when it already points within the forward cone of `t`, else pulled toward it.
Vector2 bias_toward(Vector2 d, Vector2 t) {
    if (d.length_squared() < EPS2 || t.length_squared() < EPS2) return d;
    d = d.normalized();
    t = t.normalized();
    if (double(d.dot(t)) >= PlayerElementOrb::PATH_MIN_FORWARD_DOT) return d;
    // When the mix is taken, a target direction square to d turns it by about 39 degrees: (1, 0)
    // and (0, 1) give (0.55, 0.45) before normalizing.
    return unit_or(d * float(BIAS_OWN) + t * float(BIAS_DEST), d);
}

// Swings the unit vector b to the side by a sine. An amplitude of 0.2 tilts it by about 11 degrees
// at the peak, and phase 0 leaves it as it is.
Vector2 weave(Vector2 b, double phase, double amplitude) {
    const Vector2 p(-b.y, b.x);
    return unit_or(b + p * float(std::sin(phase) * amplitude), b);
}

// Turns the shorter way round by at most max_step radians. A turn rate of 4 at 60 steps a second
// allows 0.067 rad, or 3.8 degrees, a step.
Vector2 turn_toward(Vector2 heading, Vector2 desired, double max_step) {
    if (desired.length_squared() < EPS2) return heading;
    const double from = heading.angle();
    const double diff = Math::angle_difference(from, desired.angle());
    const double step = std::clamp(diff, -max_step, max_step);
    return Vector2::from_angle(float(from + step));
}

} // namespace

PlayerElementOrb::PlayerElementOrb() {
    set_name("PlayerElementOrb");
    speed = 260.0;
    damage = 10;
    // The circle has the same forward offset as the sprite, so it stays on the drawn orb as the
    // node rotates.
    _hit = add_player_hit_area({.shape = std::make_shared<CircleShape2D>(HIT_RADIUS),
                                .mask = PhysicsLayers::ENEMY_HURT,
                                .shape_offset = Vector2(SPRITE_FORWARD_OFFSET, 0.0f)});

    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(TEXTURE));
    _sprite->set_position(Vector2(SPRITE_FORWARD_OFFSET, 0.0f));

    _trail = make_child<MeshTrail2D>();
    _trail->set_name("MeshTrail2D");
    _trail->max_points = 16;
    _trail->head_width = 7.0f;

    _light = make_child<PointLight2D>();
    _light->set_name("PointLight2D");
    _light->set_color(Color(0.45f, 0.7f, 1.0f, 1.0f));
    _light->set_energy(0.7f);
    _light->set_texture_scale(0.35f);
    _results.reserve(SWEEP_MAX_RESULTS);
    // Room for the largest path, its waypoints plus start and end, so rebuilding it in flight
    // reuses the storage.
    _path.reserve(PATH_WAYPOINT_COUNT_MAX + 2);
    set_physics_process(false);
    set_process(false);
}

void PlayerElementOrb::set_feel_generator(RandomNumberGenerator* rng) { g_feel_rng = rng; }

// With a seeded generator the order of these draws decides which trait gets which value; inserting
// or moving one changes those that follow.
PlayerElementOrb::Feel PlayerElementOrb::draw_feel(RandomNumberGenerator& rng) {
    Feel f;
    f.weave_phase = rng.randf_range(0.0, Math::TAU);
    f.weave_speed = rng.randf_range(2.6, 4.2);
    f.weave_amplitude = rng.randf_range(0.1, 0.22);
    f.turn_rate = rng.randf_range(3.8, 5.4);
    f.launch_angle_bias = rng.randf_range(-LAUNCH_ANGLE_JITTER_RAD, LAUNCH_ANGLE_JITTER_RAD);
    f.aim_lateral_offset = rng.randf_range(-AIM_LATERAL_JITTER_PX, AIM_LATERAL_JITTER_PX);
    f.path_lateral_scale = rng.randf_range(0.9, 1.85);
    f.speed_factor = rng.randf_range(1.0 - SPEED_JITTER, 1.0 + SPEED_JITTER);
    f.lock_delay = rng.randf_range(LOCK_COMMIT_SEC_MIN, LOCK_COMMIT_SEC_MAX);
    return f;
}

// Must run before the orb enters the tree, and before a mode call, since it resets the mode. Bad
// input is replaced: a spawn that is not finite by the origin, a direction without length by
// right, damage under 1 by 1. A travel budget or search range that is not positive leaves the
// current value in place.
void PlayerElementOrb::setup(Vector2 spawn_global, Node2D* target, Vector2 launch_dir, int64_t amount,
                             double move_speed, Node* player, double max_travel, double acquire_range) {
    _spawn = finite(spawn_global) ? spawn_global : Vector2();
    set_position(_spawn);
    _target = WeakRef<Node2D>(target);
    _attacking_player = WeakRef<Node>(player);
    _fallback_dir = unit_or(launch_dir, Vector2(1.0f, 0.0f));
    _heading = _fallback_dir;
    damage = std::max<int64_t>(1, amount);
    speed = std::isfinite(move_speed) ? std::max(MIN_SPEED, move_speed) : 260.0;
    if (std::isfinite(max_travel) && max_travel > 0.0) _travel_budget = max_travel;
    if (std::isfinite(acquire_range) && acquire_range > 0.0) _acquire_range = acquire_range;
    // Capped at the distance is_target_valid accepts. The search is centred on the owner while
    // that check measures from the orb, so a target found can still be turned down.
    _acquire_range = std::min(_acquire_range, TRACK_MAX_RANGE_PX);
    _feel = draw_feel(feel_rng());
    speed *= _feel.speed_factor;
    // The jittered speed is the base that locking multiplies and that losing the target restores.
    _base_speed = speed;
    _locked = false;
    _acquired_at = -1.0;
    _path.clear();
    _path_built = false;
    _mode = Mode::PLAYER;
}

void PlayerElementOrb::setup_for_raid_defender(Node* source) {
    _mode = Mode::RAID_DEFENDER;
    _source = WeakRef<Node>(source);
    // In this mode _reacquire asks the clone for its player, so no account is kept to search
    // around.
    _attacking_player.reset();
    _apply_hit_settings();
}

void PlayerElementOrb::setup_for_ally_summon(Node* summon) {
    _mode = Mode::ALLY_SUMMON;
    _source = WeakRef<Node>(summon);
}

// Answers true on the first call and false afterwards, so an orb can trigger a split once.
bool PlayerElementOrb::consume_staff_split_trigger() {
    if (_split_triggered) return false;
    _split_triggered = true;
    return true;
}

// The queries filter by this mask, so it has to agree with the one on the hit area: the
// constructor's for player and summon orbs, the one from _apply_hit_settings for a raid
// defender's.
uint32_t PlayerElementOrb::_sweep_mask() const {
    return _mode == Mode::RAID_DEFENDER ? PhysicsLayers::PLAYER_HURT : PhysicsLayers::ENEMY_HURT;
}

void PlayerElementOrb::_apply_hit_settings() {
    if (_hit == nullptr) return;
    // Only the raid defender case rewrites layer and mask; the other two rely on what the
    // constructor set up.
    switch (_mode) {
    case Mode::PLAYER: _hit->set_attacking_player(_attacking_player.get()); break;
    case Mode::RAID_DEFENDER:
        _hit->set_attacking_player(nullptr);
        _hit->set_collision_layer(PhysicsLayers::RAID_DEFENDER_HITS);
        _hit->set_collision_mask(PhysicsLayers::PLAYER_HURT);
        WeaponAiWielderUtil::assign_weapon_hit_source(_hit, _source.get());
        break;
    case Mode::ALLY_SUMMON: WeaponAiWielderUtil::assign_weapon_hit_source(_hit, _source.get()); break;
    }
    _hit->set_damage(damage);
    // A finished orb must not regain the ability to hit when the settings are applied again.
    if (!_finished) _hit->enabled_immediate(true);
}

void PlayerElementOrb::_enter_tree() {
    Projectile::_enter_tree();
    // setup could only store a local position; with a parent present the spawn point can be
    // applied as a global one.
    set_global_position(_spawn);
    _apply_hit_settings();
    _trail->use_rainbow_gradient = false;
    _trail->head_color = Color(0.22f, 0.48f, 0.76f, 0.88f);
    _trail->tail_color = Color(0.03f, 0.08f, 0.22f, 0.0f);
    _trail->clear_trail();
    // Both directions get the same jitter, so an orb without a target keeps wandering along the
    // line it was really launched on.
    _fallback_dir = _fallback_dir.rotated(float(_feel.launch_angle_bias));
    _heading = _heading.rotated(float(_feel.launch_angle_bias));
    set_rotation(_heading.angle());
    _sprite->set_position(Vector2(SPRITE_FORWARD_OFFSET, 0.0f));
    if (auto* settings = autoload<GameSettings>()) settings->register_owner_point_light(this, true);
    // A target that is valid at launch starts the lock delay at lifetime 0. A negative value means
    // that no target is held yet.
    if (is_target_valid(_target.get())) _acquired_at = 0.0;
    if (!_finished) set_physics_process(true);
    set_process(true);
}

// An enemy without a HealthComponent passes unless its state is DEAD, while a player needs one
// with health left. Other nodes pass on range alone, measured from the orb.
bool PlayerElementOrb::is_target_valid(Node2D* target) const {
    if (target == nullptr || target->is_queued_for_deletion()) return false;
    if (target->get_global_position().distance_to(get_global_position()) > TRACK_MAX_RANGE_PX) return false;
    auto* health = dynamic_cast<HealthComponent*>(target->get_node_or_null("HealthComponent"));
    if (auto* enemy = dynamic_cast<Enemy*>(target)) {
        if (enemy->active_state == Enemy::State::DEAD) return false;
        return health == nullptr || health->get_current_health() > 0;
    }
    if (dynamic_cast<PlayerBody*>(target) != nullptr) return health != nullptr && health->get_current_health() > 0;
    return true;
}

void PlayerElementOrb::_set_target(Node2D* target) {
    // Setting the same target again keeps its path and the time already counted toward the lock.
    if (target == _target.get() && target != nullptr) return;
    _target = WeakRef<Node2D>(target);
    _path.clear();
    _path_built = false;
    _acquired_at = target != nullptr ? _lifetime : -1.0;
}

// Called on each physics step that lacks a valid target, so the orb picks one up as soon as the
// search allows. Apart from the raid defender case, the search runs around the owner and not
// around the orb.
void PlayerElementOrb::_reacquire() {
    if (_mode == Mode::RAID_DEFENDER) {
        auto* clone = dynamic_cast<Enemy*>(_source.get());
        _set_target(clone != nullptr ? clone->get_player() : nullptr);
        return;
    }
    Node* owner = _attacking_player.get();
    if (owner == nullptr) {
        // A player's orb keeps what it has; a summon's orb without its owner has nobody to search around.
        if (_mode == Mode::ALLY_SUMMON) _set_target(nullptr);
        return;
    }
    Node2D* found = nullptr;
    if (auto* player = dynamic_cast<Player*>(owner)) {
        const std::vector<Node2D*> nearest = player->find_nearest_enemies_within(1, _acquire_range);
        if (!nearest.empty()) found = nearest.front();
    } else if (auto* around = dynamic_cast<Node2D*>(owner)) {
        found = WeaponAiWielderUtil::find_nearest_enemy_within(around, _acquire_range);
    }
    _set_target(found);
}

Vector2 PlayerElementOrb::_approach_destination() const {
    const Vector2 here = get_global_position();
    Node2D* target = _target.get();
    // Without a valid target the goal lies straight ahead, a full travel budget away.
    if (target == nullptr || !is_target_valid(target)) return here + _fallback_dir * float(_travel_budget);
    Vector2 point = target->get_global_position();
    // A raid defender's orb aims at the player's own position; the others use the enemy's aim
    // point when they have an account.
    if (_mode != Mode::RAID_DEFENDER) {
        if (auto* player = dynamic_cast<Player*>(_attacking_player.get()))
            point = player->get_enemy_auto_aim_point(target);
        else if (_attacking_player.get() != nullptr)
            point = WeaponAiWielderUtil::get_enemy_aim_point(target);
    }
    // Before the lock the aim is shifted sideways, so that orbs sent at one target come in along
    // different lines. Flying right, an offset of 10 moves the point 10 px down. A locked orb
    // drops the shift and strikes at the real point.
    if (!_locked && std::fabs(_feel.aim_lateral_offset) > 0.01) {
        const Vector2 along = point - here;
        if (along.length_squared() > EPS2) {
            const Vector2 n = along.normalized();
            point += Vector2(-n.y, n.x) * float(_feel.aim_lateral_offset);
        }
    }
    return point;
}

// Lays waypoints along the chord and pushes each one sideways by a random amount. The output is
// cleared first and always ends with the destination; a chord shorter than the reach distance
// yields the destination alone, which also avoids dividing by a length near zero.
void PlayerElementOrb::build_path(Vector2 from, Vector2 to, double lateral_scale, RandomNumberGenerator& rng,
                                  std::vector<Vector2>& out) {
    out.clear();
    const Vector2 chord = to - from;
    const double length = chord.length();
    if (length < PATH_WAYPOINT_REACH_PX) {
        out.push_back(to);
        return;
    }
    const Vector2 across = Vector2(-chord.y, chord.x) / float(length);
    const int n = int(rng.randi_range(PATH_WAYPOINT_COUNT_MIN, PATH_WAYPOINT_COUNT_MAX));
    out.push_back(from);
    double p = 0.0;
    double w = rng.randf_range(-1.0, 1.0);
    for (int i = 0; i < n; ++i) {
        // Progress grows by 8 to 17 percent of the chord per waypoint and is held at 94 percent,
        // so no waypoint lies level with or beyond the destination.
        p = std::min(p + rng.randf_range(0.08, 0.17), 0.94);
        // Blending with the previous value makes neighbouring waypoints lean to similar sides,
        // which gives a curve rather than a zigzag.
        w = Math::lerp(w, rng.randf_range(-1.0, 1.0), rng.randf_range(0.4, 0.8));
        // The sine is 0 at both ends and 1 halfway, so the path bulges in the middle and narrows
        // again toward the target.
        const double arc = std::sin(p * Math::PI) * rng.randf_range(0.65, 1.2);
        double side = w * lateral_scale * length * PATH_LATERAL_OFFSET_RATIO * arc;
        // The sway is not scaled by the arc, so it can displace a waypoint near either end too:
        // with length 200 and scale 1 by up to 200 x 0.26 = 52 px.
        if (rng.randf() < PATH_SWAY_CHANCE)
            side += rng.randf_range(-1.0, 1.0) * length * rng.randf_range(0.1, 0.26) * lateral_scale;
        out.push_back(from + chord * float(p) + across * float(side));
    }
    out.push_back(to);
}

void PlayerElementOrb::_track_path(double delta, Node2D* target) {
    const Vector2 here = get_global_position();
    if (target == nullptr) {
        // The old path is dropped, so a target found later gets one that starts at the orb's
        // position of that moment.
        _path.clear();
        _path_built = false;
        const Vector2 desired = weave(_fallback_dir, _feel.weave_phase, _feel.weave_amplitude * WEAVE_WANDER_SHARE);
        _heading = turn_toward(_heading, desired, _feel.turn_rate * delta * WANDER_TURN_SHARE);
        return;
    }
    const Vector2 dest = _approach_destination();
    // The path is kept while the destination stays close to the one it was built for, and rebuilt
    // from the current position once it has moved too far.
    if (!_path_built || _path.empty() || dest.distance_to(_path_destination) > PATH_REBUILD_TARGET_MOVE_PX) {
        build_path(here, dest, _feel.path_lateral_scale, feel_rng(), _path);
        // Point 0 is the orb's own position and is skipped, except in the single-point path of a
        // short chord.
        _path_index = _path.size() > 1 ? 1 : 0;
        _path_destination = dest;
        _path_built = true;
    }
    while (_path_index < _path.size() && here.distance_to(_path[_path_index]) <= PATH_WAYPOINT_REACH_PX) ++_path_index;
    const Vector2 to_dest = dest - here;
    const double dest_dist = to_dest.length();
    Vector2 desired;
    // Near the target, or with the waypoints used up, the orb heads straight for the destination.
    // Within the arrival distance it keeps its heading, because the direction to a point almost
    // underneath it would jump about.
    if (dest_dist <= PATH_FINAL_HOMING_DIST || _path_index >= _path.size())
        desired = dest_dist > ARRIVAL_PX ? to_dest.normalized() : _heading;
    else
        desired = bias_toward(unit_or(_path[_path_index] - here, _heading), to_dest);
    desired = weave(desired, _feel.weave_phase, _feel.weave_amplitude * WEAVE_TRACK_SHARE);
    // Pulled a second time because the weave may have swung the direction out of the forward cone
    // again.
    desired = bias_toward(desired, to_dest);
    _heading = turn_toward(_heading, desired, _feel.turn_rate * delta);
}

void PlayerElementOrb::_physics_process(double delta) {
    if (_finished) return;
    _lifetime += delta;
    _feel.weave_phase += delta * _feel.weave_speed;
    // Both limits are tested before moving, so the last step may overrun the travel budget by up
    // to its own length.
    if (_lifetime >= APPROACH_MAX_SEC || _distance >= _travel_budget) {
        finish();
        return;
    }
    Node2D* target = is_target_valid(_target.get()) ? _target.get() : nullptr;
    if (target == nullptr) {
        if (_locked) {
            // The strike lost its target: back to the base speed, and a fresh delay before the next lock.
            _locked = false;
            speed = _base_speed;
            _path.clear();
            _path_built = false;
            _acquired_at = -1.0;
            _feel.lock_delay = feel_rng().randf_range(LOCK_COMMIT_SEC_MIN, LOCK_COMMIT_SEC_MAX);
        }
        _reacquire();
        target = is_target_valid(_target.get()) ? _target.get() : nullptr;
    }
    // Covers a target that becomes valid without passing through a change in _set_target, such as
    // one that was out of range at launch or that was lost and found again.
    if (target != nullptr && _acquired_at < 0.0) _acquired_at = _lifetime;
    // The delay counts from the moment the target was acquired, not from launch, so an orb that
    // finds its target late still flies the winding path for a while.
    if (!_locked && target != nullptr && _lifetime - _acquired_at >= _feel.lock_delay) {
        _locked = true;
        speed = _base_speed * LOCK_SPEED_MULT;
        _path.clear();
        _path_built = false;
        _heading = unit_or(_approach_destination() - get_global_position(), _heading);
    }
    // A locked orb aims afresh on each step with no turn limit, so it follows a target that moves;
    // before that the turn rate bounds its curve.
    if (_locked && target != nullptr)
        _heading = unit_or(_approach_destination() - get_global_position(), _heading);
    else
        _track_path(delta, target);
    _advance(delta);
    _distance += speed * delta;
}

void PlayerElementOrb::_advance(double delta) {
    const Vector2 motion = _heading * float(speed * delta);
    if (motion.length_squared() > EPS2) {
        // A hit can free the orb, so its id is looked up before a member is read again. A sweep
        // that finishes the orb also skips the move, leaving it to fade where the step began.
        const ObjectID self = get_instance_id();
        _sweep(motion);
        if (!ObjectDB::is_valid(self) || _finished) return;
    }
    set_global_position(get_global_position() + motion);
    set_rotation(_heading.angle());
    // Asks the next _process to look for a hit that the hit area made by itself at the new
    // position.
    _overlap_check_pending = true;
}

// Tests the hit circle at several places along the movement, since testing only the end would let
// a fast orb pass over a narrow hurt area. It does nothing while the hit area is not monitoring.
void PlayerElementOrb::_sweep(Vector2 motion) {
    if (_hit == nullptr || !_hit->is_inside_tree() || !_hit->is_monitoring()) return;
    auto* shape = dynamic_cast<CollisionShape2D*>(_hit->get_collision_shape());
    if (shape == nullptr || !shape->get_shape()) return;
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(_hit);
    if (world == nullptr) return;
    _query.shape = shape->get_shape();
    _query.collision_mask = _sweep_mask();
    _query.collide_with_areas = true;
    _query.collide_with_bodies = false;
    _query.exclude.clear();
    _query.exclude.push_back(_hit->get_instance_id());
    const float spacing = ORB_HIT_SWEEP_STEP_PX * (_locked ? LOCKED_SWEEP_STEP_MULT : 1.0f);
    // Rounded up so that the gap never exceeds the spacing: if that were 4 px, a motion of 9 px
    // would take 3 steps and be tested at 0, 3, 6 and 9 px.
    const int steps = std::max(1, int(std::ceil(motion.length() / spacing)));
    const Transform2D start = shape->get_global_transform();
    const ObjectID self = get_instance_id();
    for (int i = 0; i <= steps; ++i) {
        Transform2D at = start;
        at.origin = start.get_origin() + motion * (float(i) / float(steps));
        _query.transform = at;
        world->intersect_shape_into(_query, _results, SWEEP_MAX_RESULTS);
        for (const PhysicsShapeResult& r : _results) {
            auto* hurt = dynamic_cast<HurtArea2D*>(ObjectDB::get_instance(r.collider_id));
            if (hurt == nullptr) continue;
            const bool landed = hurt->apply_hit_from(_hit);
            // The id was taken before the loop because apply_hit_from may end in the orb being
            // freed; the members, the result list included, must not be touched after that.
            if (!ObjectDB::is_valid(self)) return;
            // A hit that is not accepted here still ends the orb if the same hurt area already
            // took one from it in this physics frame; otherwise the orb flies on.
            if (landed || hurt->was_hit_by_area_this_physics_frame(_hit)) {
                finish();
                return;
            }
        }
    }
}

// Only looks and applies no hit: it reports whether a hurt area under the orb was already struck
// by this hit area during the current physics frame.
bool PlayerElementOrb::_overlap_hit_this_frame() {
    if (_hit == nullptr || !_hit->is_inside_tree()) return false;
    auto* shape = dynamic_cast<CollisionShape2D*>(_hit->get_collision_shape());
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(_hit);
    if (shape == nullptr || !shape->get_shape() || world == nullptr) return false;
    _query.shape = shape->get_shape();
    _query.collision_mask = _sweep_mask();
    _query.collide_with_areas = true;
    _query.collide_with_bodies = false;
    _query.exclude.clear();
    _query.exclude.push_back(_hit->get_instance_id());
    _query.transform = shape->get_global_transform();
    world->intersect_shape_into(_query, _results, SWEEP_MAX_RESULTS);
    for (const PhysicsShapeResult& r : _results)
        if (auto* hurt = dynamic_cast<HurtArea2D*>(ObjectDB::get_instance(r.collider_id)))
            if (hurt->was_hit_by_area_this_physics_frame(_hit)) return true;
    return false;
}

void PlayerElementOrb::_process(double delta) {
    // The flag is cleared before the query, so several drawn frames between two physics steps run
    // it once.
    if (_overlap_check_pending && !_finished) {
        _overlap_check_pending = false;
        if (_overlap_hit_this_frame()) finish();
    }
    // A negative value means that no fade is running, and the orb is still in flight.
    if (_fade_left < 0.0) return;
    _fade_left -= delta;
    // The alpha falls in a straight line: half of FADE_OUT_SEC left gives 0.5. The clamp keeps the
    // last frame, which can run past zero, at 0.
    const float alpha = float(std::clamp(_fade_left / FADE_OUT_SEC, 0.0, 1.0));
    Color m = get_modulate();
    m.a = alpha;
    set_modulate(m);
    _trail->set_fade_alpha(alpha);
    if (_fade_left <= 0.0) {
        set_process(false);
        dispose();
    }
}

// Returns true once a fade has begun, after which _process disposes of the orb. Outside the tree
// no frames would play the fade, so it returns false without starting one.
bool PlayerElementOrb::on_finished() {
    _overlap_check_pending = false;
    // Switched off before the fade, so the orb cannot hit while it is still visible.
    if (_hit != nullptr) _hit->enabled(false);
    if (!is_inside_tree()) return false;
    _fade_left = FADE_OUT_SEC;
    set_process(true);
    return true;
}
