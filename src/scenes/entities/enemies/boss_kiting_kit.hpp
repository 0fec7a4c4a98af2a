#pragma once
// BossKitingKit: the movement kit of the ranged bosses (element mage, cursed spirit; the bloodfiend's
// shift uses its open-ground sampling). It keeps the boss at a chosen distance from its target — backs
// straight off inside retreat_range, closes in beyond the smaller of preferred_range and
// attack_max_range, drifts sideways away from the target's side in between — steers away from walls,
// breaks out of corners, and runs short eased dodge slides whose direction and length come from ray
// probes on the environment layer (Enemy::ENVIRONMENT_COLLISION_MASK, never the boss's own body).
//
// Every free distance is three rays (lanes 0.35 x boss_collision_radius apart, the most open lane
// decides); nothing is cached between calls, and the ray query is kept so a probe does not allocate.
// The boss owns one kit, gives it its tuning and calls it from its per-frame state updates.

#include <cstdint>

#include "engine/core/math.hpp"
#include "engine/physics/physics_world_2d.hpp"

class Enemy;

// The kit's tuning, exported by each boss (the element mage's defaults).
struct BossKitingTuning {
    double preferred_range = 190.0;
    double retreat_range = 115.0;
    double attack_max_range = 340.0;
    double dodge_distance = 130.0;
    double dodge_duration = 0.36;
    double dodge_cooldown = 2.2;
    double dodge_wall_margin = 14.0;
    double boss_collision_radius = 48.0;
    double attack_anim_speed_mult = 1.25;
};

class BossKitingKit {
public:
    static constexpr double COMBAT_STUCK_MOVE_EPSILON = 0.35;
    static constexpr double COMBAT_STUCK_RECOVERY_TIME = 0.3;
    static constexpr int OPEN_DIRECTIONS = 16;
    static constexpr int DODGE_SAMPLES = 16;

    // `art_faces_left`: the boss's Visuals x scale is -1 while it faces the target on its right.
    BossKitingKit(Enemy& boss, BossKitingTuning& tuning, bool art_faces_left = false);

    // ---------------------------------------------------------------- probes
    // Free distance along `dir` up to `wanted` (0 for wanted <= 0; `wanted` without a physics space);
    // a hit lane counts its distance less `margin`, never below 0.
    double compute_safe_distance(Vector2 dir, double wanted, double margin);
    double _compute_safe_dodge_distance(Vector2 dir, double wanted) {
        return compute_safe_distance(dir, wanted, _t.dodge_wall_margin);
    }
    Vector2 _get_flee_direction_from_player();
    bool _is_retreat_direction_blocked(Vector2 retreat);
    bool _is_cornered();
    Vector2 _get_forward_dodge_direction(Vector2 retreat);
    Vector2 _pick_best_open_dodge_direction() {
        return pick_best_open_direction(_t.dodge_distance, _t.dodge_wall_margin);
    }
    Vector2 pick_best_open_direction(double distance, double margin);
    Vector2 _pick_lateral_dodge_direction(Vector2 retreat);
    Vector2 _get_corner_escape_direction();
    // The 16 samples round the flee direction scored by room x away bias; the most open compass
    // direction when none has room.
    Vector2 pick_open_ground_direction(Vector2 flee, double distance, double margin);
    Vector2 _pick_dodge_direction();
    Vector2 _resolve_combat_move_direction(Vector2 wanted);

    // ---------------------------------------------------------------- movement
    // One kiting step at `speed_mult` of the move speed; `delta` is the frame time.
    void _update_combat_movement(double speed_mult, double delta);
    void _try_combat_corner_slide(Vector2 desired_velocity);
    void _tick_combat_stuck_recovery(Vector2 pre_position, Vector2 desired_velocity, double delta);
    // "walk" while moving faster than 2 px/s, unless an attack-like clip plays.
    void _sync_combat_walk_animation();

    // ---------------------------------------------------------------- the dodge slide
    // Starts a slide along the dodge direction for its free length, target clamped into the arena, and
    // starts the dodge cooldown. Plays "walk" at 1.4 x the attack speed (else "idle") unless the boss
    // plays its own "shift" afterwards.
    void _begin_dodge_slide();
    // Starts a slide from here along `dir` for `length` px over `duration` s (clamped into the arena).
    void begin_slide(Vector2 dir, double length, double duration);
    // Advances the slide; true once it has arrived (the position then is the clamped target).
    bool _update_dodge_attack(double delta);
    void tick_dodge_cooldown(double delta);

    double _dodge_cooldown_timer = 0.0;
    double _combat_stuck_time = 0.0;
    Vector2 _dodge_start_position;
    Vector2 _dodge_target_position;
    double _dodge_elapsed = 0.0;
    double _slide_duration = 0.36;
    // Probes made since the counter was last cleared (benchmarks and tests read it).
    int64_t probe_count = 0;

private:
    bool _has_target() const;
    Vector2 _to_target_unit() const; // zero without a target or on the same spot
    float _facing_sign() const;
    double _ray(Vector2 from, Vector2 to, bool& hit);

    Enemy& _boss;
    BossKitingTuning& _t;
    bool _faces_left;
    PhysicsRayQueryParameters2D _query;
};
