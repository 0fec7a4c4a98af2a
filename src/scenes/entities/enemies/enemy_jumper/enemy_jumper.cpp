/*
 * Runs a leap as three timed phases inside the attack state, with _phase_timer reused by each
 * phase in turn. The flight is not driven by velocity: each step places the body by interpolating
 * between the take-off point and the target saved when the windup ends. That take-off point is
 * also what _restore_obstacle_collision searches back towards when the landing spot is blocked.
 * The phases change the collision mask, the drawing's offset, the hit shape's scale and the hit
 * area, and exit_attack_state puts these back whichever phase it interrupts.
 */
#include "src/scenes/entities/enemies/enemy_jumper/enemy_jumper.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/effects/enemy_death_burst/enemy_death_burst.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"
#include "src/scenes/entities/enemies/enemy_windup.hpp"

QM_REGISTER_SCENE(EnemyJumper::SCENE_PATH, EnemyJumper)

namespace {

constexpr const char* CORPSE = "res://scenes/entities/enemies/enemy_jumper/enemy_jumper_corpse";

EnemySceneSpec jumper_spec() {
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/enemy_jumper/enemy_jumper";
    spec.max_health = 70;
    spec.hit_radius = 8.0f;
    spec.hit_reach = 0.0f;
    return spec;
}

// Initialising this constant is what performs the registration, at static initialisation; the
// bool's value is not read here.
const bool g_corpse = EnemySceneKit::register_corpse(CORPSE, "res://assets/Enemies/enemy_jumper/corpse");

} // namespace

EnemyJumper::EnemyJumper() {
    set_name("EnemyJumper");
    EnemySceneKit::build(this, jumper_spec());
    speed = 30;
    attack_damage = 13;
    death_packed = EnemyDeathBurst::SCENE_PATH;
    corpse_packed = CORPSE;
}

void EnemyJumper::_enter_tree() {
    // Sampled before the base call so that it describes the state before this entry; a later entry
    // skips the one-time work below.
    const bool first = !is_set_up() && !_resolve_tried;
    Enemy::_enter_tree();
    if (!first) return;
    EnemyWindup::order_bounds(jump_windup_min, jump_windup_max);
    // A shape assigned beforehand is kept. The cast gives null when the first child is of another
    // type, which the check below reports.
    if (hit_area != nullptr && hit_collision_shape == nullptr)
        hit_collision_shape = dynamic_cast<CollisionShape2D*>(hit_area->get_child(0));
    if (is_set_up() && hit_collision_shape == nullptr)
        push_error("EnemyJumper: " + get_name() + " has no hit area shape; the landing does no harm");
}

void EnemyJumper::register_base_jump_speed() {
    // Zero means no base has been recorded yet. The base is taken once, so later changes of
    // jump_speed do not raise the cap derived from it.
    if (_base_jump_speed > 0.0) return;
    _base_jump_speed = std::max(1.0, std::isfinite(jump_speed) ? jump_speed : 1.0);
}

void EnemyJumper::multiply_jump_speed(double mult) {
    register_base_jump_speed();
    if (!std::isfinite(mult)) return;
    // The factor compounds on the current speed, unlike multiply_move_speed, which scales the
    // base. From 250, a factor of 1.2 gives 300, then 360, and a third call would give 432 but
    // stops at max_jump_speed, 380, or earlier if the multiple of the base is lower.
    jump_speed =
        std::min(std::max(1.0, jump_speed * mult), std::min(max_jump_speed, _base_jump_speed * MAX_MOVE_SPEED_MULT));
}

double EnemyJumper::get_effective_jump_speed() {
    register_base_jump_speed();
    // Capped again on reading, because jump_speed is a public field that can be written without
    // going through multiply_jump_speed.
    return std::min(jump_speed, std::min(max_jump_speed, _base_jump_speed * MAX_MOVE_SPEED_MULT));
}

void EnemyJumper::_begin_jump_pass_over_obstacles() {
    // A second call must not save the mask again: the wall bit is already cleared by then, and the
    // backup would lose it.
    if (_jump_passes_obstacles) return;
    _attack_collision_mask_backup = get_collision_mask();
    set_collision_mask(get_collision_mask() & ~ENVIRONMENT_COLLISION_MASK);
    _jump_passes_obstacles = true;
}

bool EnemyJumper::_overlaps_environment_at(Vector2 p) {
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(this);
    // Without a physics world the point counts as clear, so the caller leaves the body where it
    // is.
    if (world == nullptr) return false;
    // The body's shape is a circle above the feet: its centre and its foot point must be clear.
    PhysicsPointQueryParameters2D q;
    q.collision_mask = ENVIRONMENT_COLLISION_MASK;
    for (const Vector2 probe : {p, p + Vector2(0.0f, -5.0f)}) {
        q.position = probe;
        if (!world->intersect_point(q, 1).empty()) return true;
    }
    return false;
}

void EnemyJumper::_restore_obstacle_collision() {
    if (!_jump_passes_obstacles) return;
    set_collision_mask(_attack_collision_mask_backup);
    _jump_passes_obstacles = false;
    // The mask is back by now even for an enemy outside the tree; only the position search needs
    // the tree.
    if (!is_inside_tree() || !_overlaps_environment_at(get_global_position())) return;
    // Inside a wall or prop: back along the flight line to the nearest free point (the take-off at worst).
    const Vector2 here = get_global_position();
    for (int i = 1; i <= FREE_POINT_STEPS; ++i) {
        // Step i lies i/24 of the way back. From 48 px away the probes are 2 px apart, and the
        // last one is the take-off point itself.
        const Vector2 p = here.lerp(_jump_start_position, float(i) / float(FREE_POINT_STEPS));
        if (!_overlaps_environment_at(p)) {
            set_global_position(p);
            return;
        }
    }
    set_global_position(_jump_start_position);
}

bool EnemyJumper::can_start_attack() {
    if (_should_ignore_player_combat()) return false;
    // The sight test casts a physics ray, so it comes last and runs only when cooldown and
    // distance already allow the jump.
    return attack_cooldown <= 0.0 && distance_to_player() <= aggro_range / 3.0 && can_see_player();
}

void EnemyJumper::update_facing_direction() { Enemy::update_facing_direction(); }

void EnemyJumper::_set_shape_scale(float s) {
    if (hit_collision_shape != nullptr) hit_collision_shape->set_scale({s, s});
}

void EnemyJumper::_enter_state_attack() {
    _charge_phase = ChargePhase::WINDUP;
    _phase_timer = EnemyWindup::begin(*this, jump_cooldown, jump_windup_min, jump_windup_max, "charge_attack");
}

void EnemyJumper::_update_state_attack(double delta) {
    switch (_charge_phase) {
    case ChargePhase::WINDUP: {
        if (!EnemyWindup::tick(*this, _phase_timer, delta)) return;
        Node2D* p = get_player();
        // The target is fixed at take-off and does not follow the player during the flight.
        // Without a live player the enemy jumps on its own spot.
        _target_jump_position =
            (p != nullptr && !p->is_queued_for_deletion()) ? p->get_global_position() : get_global_position();
        _target_jump_position = _clamp_point_to_arena(_target_jump_position);
        _jump_start_position = get_global_position();
        // At 250 px/s, 100 px take 0.4 s; 10 px would take 0.04 s and are raised to 0.1 s. The
        // floor also keeps the division by _jump_duration below away from zero.
        _jump_duration =
            std::max(0.1, double(_jump_start_position.distance_to(_target_jump_position)) / get_effective_jump_speed());
        _phase_timer = _jump_duration;
        _charge_phase = ChargePhase::JUMP;
        _begin_jump_pass_over_obstacles();
        if (animation_player != nullptr && animation_player->has_animation("RESET")) animation_player->play("RESET");
        return;
    }
    case ChargePhase::JUMP: {
        if (hit_area != nullptr) hit_area->enabled(false);
        _phase_timer -= delta;
        // With a 0.4 s flight and 0.1 s left, progress is 0.75. The clamp covers the last step,
        // where the timer drops below zero.
        const double progress = std::clamp(1.0 - _phase_timer / _jump_duration, 0.0, 1.0);
        Vector2 at = _jump_start_position.lerp(_target_jump_position, float(progress));
        // The position is computed afresh from the flight line each step, so a push shifts the
        // body by one step's worth and does not add up.
        if (_is_knockback_steering()) at = at + pushback_force * float(delta);
        set_global_position(at);
        _clamp_to_arena();
        set_velocity(Vector2());
        // Only the drawing rises: the sine is 0 at both ends and 1 halfway, which lifts it by
        // jump_height, while the body stays on the ground line.
        if (visuals != nullptr) visuals->set_position({0.0f, -float(std::sin(progress * Math::PI) * jump_height)});
        if (_phase_timer > 0.0) return;
        // The exact target comes first, since the overlap search starts from the body's position.
        // The clamp is repeated after it because the search may have moved the body.
        set_global_position(_target_jump_position);
        if (visuals != nullptr) visuals->set_position({0.0f, 0.0f});
        _restore_obstacle_collision();
        _clamp_to_arena();
        _charge_phase = ChargePhase::LANDING;
        _phase_timer = LANDING_HIT_SEC;
        if (animation_player != nullptr) animation_player->play("attack");
        _set_shape_scale(LANDING_SHAPE_SCALE);
        return;
    }
    case ChargePhase::LANDING: {
        set_velocity(Vector2());
        if (_phase_timer > 0.0) {
            if (hit_area != nullptr) hit_area->enabled(true);
            _landing_hit_on = true;
            _phase_timer -= delta;
        } else if (_landing_hit_on) {
            // The doubled landing hit lasts its 0.15 s only: a standing jumper hurts nobody by contact.
            if (hit_area != nullptr) hit_area->enabled(false);
            _landing_hit_on = false;
        }
        if (animation_player == nullptr || !animation_player->is_playing() ||
            animation_player->get_current_animation() != "attack") {
            _set_shape_scale(1.0f);
            switch_state(State::IDLE);
        }
        return;
    }
    case ChargePhase::NONE: break;
    }
    // Reached with phase NONE, as the other cases return on every path: an attack update without a
    // running phase resets the jump's changes and goes idle.
    _restore_obstacle_collision();
    _set_shape_scale(1.0f);
    if (visuals != nullptr) visuals->set_position({0.0f, 0.0f});
    switch_state(State::IDLE);
}

void EnemyJumper::exit_attack_state() {
    _restore_obstacle_collision();
    set_velocity(Vector2());
    _charge_phase = ChargePhase::NONE;
    _phase_timer = 0.0;
    if (visuals != nullptr) visuals->set_position({0.0f, 0.0f});
    _set_shape_scale(1.0f);
    if (hit_area != nullptr) hit_area->enabled(false);
    _landing_hit_on = false;
    EnemyWindup::shrink_alert(*this);
}
