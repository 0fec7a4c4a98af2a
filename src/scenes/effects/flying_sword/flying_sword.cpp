/*
 * Flies one homing blade as a small state machine. setup stores the launch data and draws the
 * random feel; _enter_tree then keeps the blade hidden while _process holds it at its spawn point,
 * until reveal starts the physics steps. From there advance runs the step method of the current
 * mode, which steers _move_dir and lets move_along sweep for hits and move the node. A hit comes
 * back through on_sweep_hit and can change the mode in the middle of a step. setup has to run
 * before the node enters the tree, because _enter_tree reads the owner and the damage.
 */
#include "src/scenes/effects/flying_sword/flying_sword.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/mesh_trail_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(FlyingSword::SCENE_PATH, FlyingSword)

namespace {

// Compared with squared lengths: 0.00000001 stands for a vector 0.0001 long.
constexpr float EPS2 = 0.00000001f;
RandomNumberGenerator* g_feel_rng = nullptr;

// The injected generator is shared by all blades and not owned here, so whoever sets it must reset
// it to null before destroying it.
RandomNumberGenerator& feel_rng() { return g_feel_rng != nullptr ? *g_feel_rng : RandomNumberGenerator::global(); }

Vector2 unit_or_right(Vector2 v) { return v.length_squared() > EPS2 ? v.normalized() : Vector2(1.0f, 0.0f); }

double smoothstep(double from, double to, double x) {
    // Equal bounds would divide by zero below, so they act as a plain step. Otherwise from 0.5, to
    // 0.9 and x 0.7 give t = 0.5 and a result of 0.5.
    if (from == to) return x < from ? 0.0 : 1.0;
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

} // namespace

FlyingSword::FlyingSword() {
    set_name("FlyingSword");
    speed = 500.0;
    damage = 10;

    _hit = add_player_hit_area({.shape = std::make_shared<RectangleShape2D>(Vector2(14.0f, 6.0f)),
                                .mask = PhysicsLayers::ENEMY_HURT,
                                .shape_offset = Vector2(SPRITE_FORWARD_OFFSET, 0.0f)});

    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(TEXTURE));
    _sprite->set_position(Vector2(SPRITE_FORWARD_OFFSET, 0.0f));

    _trail = make_child<MeshTrail2D>();
    _trail->set_name("MeshTrail2D");
    _trail->max_points = 14;
    _trail->head_width = 5.0f;

    _light = make_child<PointLight2D>();
    _light->set_name("PointLight2D");
    _light->set_color(Color::from_html("#D8E4FF"));
    _light->set_energy(0.6f);
    _light->set_texture_scale(0.4f);
}

int FlyingSword::get_active_count(SceneTree* tree) {
    if (tree == nullptr) return 0;
    return int(tree->get_nodes_in_group(GameGroups::FLYING_SWORD).size());
}

void FlyingSword::set_feel_generator(RandomNumberGenerator* rng) { g_feel_rng = rng; }

// The order of the draws is part of the result: with a seeded generator, adding or moving one
// changes the values of those after it.
FlyingSword::Feel FlyingSword::draw_feel(RandomNumberGenerator& rng) {
    Feel f;
    f.weave_phase = rng.randf_range(0.0, Math::TAU);
    f.weave_speed = rng.randf_range(2.2, 3.2);
    f.outward_weave_amplitude = rng.randf_range(0.05, 0.14);
    f.approach_turn_rate = rng.randf_range(3.0, 4.0);
    f.min_pierce_turn_rate = rng.randf_range(0.45, 0.72);
    f.hand_turn_rate = rng.randf_range(5.8, 7.8);
    f.launch_angle_bias = Math::deg_to_rad(rng.randf_range(-LAUNCH_ANGLE_JITTER_DEG, LAUNCH_ANGLE_JITTER_DEG));
    f.return_guide_bias = Math::deg_to_rad(rng.randf_range(-RETURN_GUIDE_JITTER_DEG, RETURN_GUIDE_JITTER_DEG));
    f.spawn_lateral_shift = rng.randf_range(-SPAWN_LATERAL_JITTER_PX, SPAWN_LATERAL_JITTER_PX);
    f.aim_lateral_shift = rng.randf_range(-AIM_LATERAL_JITTER_PX, AIM_LATERAL_JITTER_PX);
    f.speed_factor = rng.randf_range(1.0 - SPEED_JITTER, 1.0 + SPEED_JITTER);
    return f;
}

void FlyingSword::setup(Vector2 spawn_global, Node2D* target, Vector2 fallback_dir, int64_t amount, double flight_speed,
                        Node* source, double fallback_travel) {
    _spawn = spawn_global;
    // Target and owner are kept as ids and looked up again at each use, so either may be freed
    // during the flight without leaving a dangling pointer.
    _target_id = target != nullptr ? target->get_instance_id() : ObjectID();
    _fallback_dir = unit_or_right(fallback_dir);
    direction = _fallback_dir;
    _move_dir = _fallback_dir;
    damage = std::max<int64_t>(1, amount);
    // A NaN or infinite speed falls back to MIN_SPEED before it can reach the position.
    speed = std::max(MIN_SPEED, std::isfinite(flight_speed) ? flight_speed : MIN_SPEED);
    if (fallback_travel > 0.0) _fallback_travel = fallback_travel;
    _owner_id = source != nullptr ? source->get_instance_id() : ObjectID();
    _feel = draw_feel(feel_rng());
    // Applied after the floor, so the final speed can lie below it: 120 px/s with a factor of 0.92
    // flies at 110.4.
    speed *= _feel.speed_factor;
    set_physics_process(false);
    hide();
}

Node* FlyingSword::get_owner_node() const {
    auto* node = dynamic_cast<Node*>(ObjectDB::get_instance(_owner_id));
    return node != nullptr && !node->is_queued_for_deletion() ? node : nullptr;
}

void FlyingSword::place_at_spawn(Vector2 spawn_global, Vector2 dir) {
    _spawn = spawn_global;
    // A zero direction keeps the current one; the overload without arguments relies on this.
    if (dir.length_squared() > EPS2) direction = dir.normalized();
    // Outside the tree the values are only stored, and _process applies them once the blade has
    // entered.
    if (!is_inside_tree()) return;
    set_global_position(_spawn);
    set_global_rotation(direction.angle());
}

void FlyingSword::_enter_tree() {
    Projectile::_enter_tree();
    // Top level frees the blade from its parent's transform, so it doesn't swing along with the
    // node it hangs under.
    set_top_level(true);
    if (!_finished) add_to_group(GameGroups::FLYING_SWORD);
    set_physics_process(false);
    hide();
    set_modulate(Color(1.0f, 1.0f, 1.0f, 0.0f));
    _sprite->hide();
    _trail->hide();
    if (Node* owner = get_owner_node()) WeaponAiWielderUtil::assign_weapon_hit_source(_hit, owner);
    _hit->set_damage(damage);
    if (auto* settings = autoload<GameSettings>()) settings->register_owner_point_light(this, true);
    _placing_frame = 0;
    set_process(!_ready_to_fly && !_finished);
}

void FlyingSword::_exit_tree() {
    remove_from_group(GameGroups::FLYING_SWORD);
    Projectile::_exit_tree();
}

void FlyingSword::_process(double delta) {
    (void)delta;
    if (_ready_to_fly || _finished) {
        set_process(false);
        return;
    }
    // Repeated on each waiting frame, so a spawn point changed through place_at_spawn still takes
    // effect before the launch.
    place_at_spawn();
    if (placed_long_enough(_placing_frame, _spawn, get_owner_node(), SPAWN_POSITION_EPSILON, SPAWN_MAX_PLAYER_DISTANCE))
        reveal();
}

void FlyingSword::reveal() {
    set_process(false);
    place_at_spawn();
    // Launch jitter: the blade leaves a little off the straight line and a little to the side.
    const float bias = float(_feel.launch_angle_bias);
    // The three directions turn by the same angle, so the first approach step starts along the
    // heading that is shown.
    _fallback_dir = _fallback_dir.rotated(bias);
    direction = direction.rotated(bias);
    _move_dir = _move_dir.rotated(bias);
    // Uses the direction already rotated, so the shift is square to the real launch line.
    _spawn += _fallback_dir.orthogonal() * float(_feel.spawn_lateral_shift);
    set_global_position(_spawn);
    set_global_rotation(_move_dir.angle());
    set_modulate(Color(1.0f, 1.0f, 1.0f, 1.0f));
    show();
    _sprite->show();
    _trail->show();
    RandomNumberGenerator& rng = feel_rng();
    _trail->configure_pastel_rainbow(-1.0f, float(rng.randf_range(0.24, 0.4)), float(rng.randf_range(0.3, 0.48)),
                                     float(rng.randf_range(0.94, 1.0)), float(rng.randf_range(0.62, 0.82)));
    // Cleared after the move to the final spawn point, so the trail begins there.
    _trail->clear_trail();
    _ready_to_fly = true;
    set_physics_process(true);
    set_mode(FlightMode::APPROACH_ENEMY);
    _outward = 0.0;
}

void FlyingSword::set_mode(FlightMode mode) {
    _mode = mode;
    // The time limits of approach and return count from the moment their mode began.
    _mode_time = 0.0;
}

void FlyingSword::advance(double delta) {
    if (!_ready_to_fly || _finished) return;
    _lifetime += delta;
    if (_lifetime >= MAX_LIFETIME_SEC) {
        // Without an owner hand_position would answer with the spawn point, so the blade then ends
        // where it is instead of jumping back there.
        if (get_owner_node() != nullptr) set_global_position(hand_position());
        finish();
        return;
    }
    _mode_time += delta;
    _feel.weave_phase += delta * _feel.weave_speed;
    switch (_mode) {
    case FlightMode::APPROACH_ENEMY: step_approach(delta); break;
    case FlightMode::PIERCE: step_pierce(delta); break;
    case FlightMode::RETURN_TO_HAND: step_return(delta); break;
    case FlightMode::FINISHED: break;
    }
}

// Looked up afresh in each approach step. A target that dies in flight turns into null and the
// blade goes on along _fallback_dir; one without a HealthComponent counts as alive.
Node2D* FlyingSword::valid_target() const {
    auto* target = dynamic_cast<Node2D*>(ObjectDB::get_instance(_target_id));
    if (target == nullptr || target->is_queued_for_deletion() || !target->is_inside_tree()) return nullptr;
    if (auto* enemy = dynamic_cast<Enemy*>(target); enemy != nullptr && enemy->active_state == Enemy::State::DEAD)
        return nullptr;
    if (auto* h = dynamic_cast<HealthComponent*>(target->get_node_or_null("HealthComponent"));
        h != nullptr && h->get_current_health() <= 0)
        return nullptr;
    return target;
}

Vector2 FlyingSword::hand_position() const {
    Node* owner = get_owner_node();
    if (auto* player = dynamic_cast<PlayerBody*>(owner)) return player->get_hand_global_position();
    if (auto* body = dynamic_cast<Node2D*>(owner)) return body->get_global_position();
    return _spawn;
}

Vector2 FlyingSword::weave(Vector2 base, double amplitude) const {
    // Adds a sideways part that swings with the phase. For a unit base and amplitude 0.1 the peak
    // is about 5.7 degrees to either side.
    const Vector2 w = base + base.orthogonal() * float(std::sin(_feel.weave_phase) * amplitude);
    return w.length_squared() > EPS2 ? w.normalized() : base;
}

void FlyingSword::steer_toward(Vector2 desired, double max_angle) {
    if (desired.length_squared() <= EPS2) return;
    const double current = _move_dir.angle();
    // The signed difference takes the shorter way round. At 3.5 rad/s and a step of 1/60 s the
    // heading turns by at most 0.058 rad, about 3.3 degrees; rebuilding it from the angle keeps
    // its length at 1.
    const double diff = Math::angle_difference(current, desired.angle());
    const double turn = std::clamp(diff, -max_angle, max_angle);
    _move_dir = Vector2(1.0f, 0.0f).rotated(float(current + turn));
}

void FlyingSword::move_along(double delta) {
    const Vector2 motion = _move_dir * float(speed * delta);
    // The sweep runs before the node moves, from the place where the step starts. It can also end
    // the flight, hence the check that follows.
    if (motion.length_squared() > 0.0f) sweep_hits(motion, PhysicsLayers::ENEMY_HURT);
    if (_finished) return;
    set_global_position(get_global_position() + motion);
    direction = _move_dir;
    set_global_rotation(_move_dir.angle());
}

void FlyingSword::step_approach(double delta) {
    // A fallback travel of 150 px ends the approach at 150, one of 300 at 200.
    const double limit = std::min(_fallback_travel, OUTWARD_LIMIT_PX);
    if (_outward >= limit || _mode_time >= APPROACH_MAX_SEC) {
        set_mode(FlightMode::RETURN_TO_HAND);
        step_return(delta);
        return;
    }
    if (Node2D* target = valid_target()) {
        Vector2 dest = target->get_global_position();
        if (dynamic_cast<PlayerBody*>(get_owner_node()) != nullptr)
            dest = WeaponAiWielderUtil::get_enemy_aim_point(target);
        else if (auto* hurt = dynamic_cast<Node2D*>(target->get_node_or_null("HurtArea2D")))
            dest = hurt->get_global_position();
        const Vector2 way = dest - get_global_position();
        // Shifts the aim point square to the line of flight, so blades sent at the same enemy come
        // in on different lines.
        if (way.length_squared() > EPS2) dest += way.normalized().orthogonal() * float(_feel.aim_lateral_shift);
        const Vector2 to_dest = dest - get_global_position();
        // This close to the aim point a small miss would swing the wanted direction round sharply,
        // so the blade holds its heading and flies through.
        Vector2 desired = to_dest.length() > ENEMY_ARRIVAL_PX ? to_dest.normalized() : _move_dir;
        desired = weave(desired, _feel.outward_weave_amplitude);
        steer_toward(desired, _feel.approach_turn_rate * delta);
    } else {
        const Vector2 desired = weave(_fallback_dir, _feel.outward_weave_amplitude * 0.45);
        steer_toward(desired, 0.55 * _feel.approach_turn_rate * delta);
    }
    move_along(delta);
    // Counts path length, not distance from the spawn point, so a curved approach uses up the
    // limit sooner.
    _outward += speed * delta;
}

void FlyingSword::on_sweep_hit(Node* target) {
    (void)target;
    // Hits during the pierce or the return still damage, but don't restart the pierce.
    if (_mode != FlightMode::APPROACH_ENEMY) return;
    _pierce_dir = _move_dir;
    _pierced = 0.0;
    set_mode(FlightMode::PIERCE);
}

void FlyingSword::step_pierce(double delta) {
    const double t = std::clamp(_pierced / PIERCE_DISTANCE_PX, 0.0, 1.0);
    const Vector2 to_hand = hand_position() - get_global_position();
    const float guide_bias = float(_feel.return_guide_bias);
    const Vector2 hand_guide = (to_hand.length_squared() > EPS2 ? to_hand.normalized() : _move_dir).rotated(guide_bias);
    Vector2 desired = _pierce_dir;
    double rate = _feel.min_pierce_turn_rate;
    if (t >= PIERCE_STRAIGHT_RATIO) {
        // The power delays the turn. At t = 0.7 smoothstep gives 0.5 and u is only 0.03; at t =
        // 0.9, after 46.8 px, u reaches 1.
        const double u = std::pow(smoothstep(PIERCE_STRAIGHT_RATIO, PIERCE_TURN_END_RATIO, t), PIERCE_TURN_SHARPNESS);
        const Vector2 reverse = (-_pierce_dir).rotated(0.7f * guide_bias);
        // Two blends by the same u: the fold moves from straight back to the hand, and the wanted
        // direction from the pierce line to the fold. At u = 1 only the way to the hand is left.
        const Vector2 fold = unit_or_right(reverse.lerp(hand_guide, float(u)));
        const Vector2 blend = _pierce_dir.lerp(fold, float(u));
        // Opposite directions of like weight can cancel out; the blade then keeps to the pierce
        // line.
        desired = blend.length_squared() > EPS2 ? blend.normalized() : _pierce_dir;
        rate = Math::lerp(_feel.min_pierce_turn_rate, 1.15 * _feel.hand_turn_rate, u);
    }
    steer_toward(desired, rate * delta);
    move_along(delta);
    // Without this return the set_mode below could overwrite FINISHED.
    if (_finished) return;
    _pierced += speed * delta;
    if (_pierced >= PIERCE_DISTANCE_PX) set_mode(FlightMode::RETURN_TO_HAND);
}

void FlyingSword::step_return(double delta) {
    if (get_owner_node() == nullptr) {
        finish();
        return;
    }
    const Vector2 hand = hand_position();
    const Vector2 to_hand = hand - get_global_position();
    const double dist = to_hand.length();
    if (dist <= PLAYER_ARRIVAL_PX || _mode_time >= RETURN_MAX_SEC) {
        set_global_position(hand);
        finish();
        return;
    }
    // Turns harder when far away: 1.45 times the hand rate from 56 px on, 1.25 times at 28 px.
    const double rate =
        Math::lerp(1.05 * _feel.hand_turn_rate, 1.45 * _feel.hand_turn_rate, std::min(1.0, dist / 56.0));
    steer_toward(to_hand, rate * delta);
    move_along(delta);
}

bool FlyingSword::on_finished() {
    _mode = FlightMode::FINISHED;
    _ready_to_fly = false;
    // Leaving the group here lowers get_active_count at once, without waiting for _exit_tree.
    remove_from_group(GameGroups::FLYING_SWORD);
    _hit->enabled(false);
    return false;
}
