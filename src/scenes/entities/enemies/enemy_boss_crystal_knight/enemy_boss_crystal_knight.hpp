#pragma once
// CrystalKnight ("水晶骑士"): a boss that keeps its distance and mixes five attacks in a five-slot cycle:
// three ranged attacks that alternate between a circle cross (interleaved ring pairs that turn 18 degrees
// a pair) and a locked cross (volleys along an X re-aimed at the target, turning a little each volley),
// then a jump over walls that lands with the hit shape grown (a dash when the target is near), then a
// dash (a jump when the target is far). A target within melee_attack_range gets a swing without moving
// the cycle. Between attacks it holds a band round the target like the caster. The jump clears the
// environment bit of its collision mask for the flight and every way out of ATTACK restores it. The art
// faces left.

#include <string>

#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

class CollisionShape2D;
class HitArea2D;

class CrystalKnight : public Enemy {
    QM_CLASS(CrystalKnight, Enemy)
public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/entities/enemies/enemy_boss_crystal_knight/enemy_boss_crystal_knight";
    static constexpr const char* PROJECTILE_SCENE =
        "res://scenes/entities/enemies/enemy_boss_crystal_knight/enemy_projectile/enemy_projectile";
    static constexpr double RETREAT_STEP_PX = 150.0;

    enum class AttackKind { NONE = 0, RANGED = 1, MELEE = 2, CHARGE = 3, JUMP = 4 };
    enum class RangedPattern { CIRCLE_CROSS = 0, LOCKED_CROSS = 1 };
    enum class AttackPhase {
        NONE = 0,
        MELEE = 1,
        WINDUP = 2,
        FIRING = 3,
        RECOVER = 4,
        DASH = 5,
        JUMP = 6,
        LANDING = 7
    };

    CrystalKnight();

    // Ranged.
    double ranged_attack_max_range = 360.0;
    double preferred_range = 200.0;
    double retreat_range = 115.0;
    std::string projectile_scene = PROJECTILE_SCENE;
    double projectile_speed = 120.0;
    double ranged_cooldown = 2.1;
    double ranged_windup_sec = 0.55;
    double ranged_recover_sec = 0.42;
    int64_t circle_bullet_count = 12;
    int64_t circle_cross_count = 2;
    double circle_wave_gap_sec = 0.24;
    double ranged_cooldown_min = 1.0;
    int64_t locked_cross_volley_count = 6;
    int64_t locked_cross_bullets_min = 3;
    int64_t locked_cross_bullets_max = 5;
    double locked_cross_volley_gap_sec = 0.2;
    double locked_cross_spread_deg = 38.0;
    double locked_cross_volley_rotate_deg = 12.0;
    double locked_cross_lead_sec = 0.12;
    // Melee.
    double melee_attack_range = 44.0;
    double melee_attack_cooldown = 0.95;
    double melee_hit_start_sec = 0.24;
    double melee_hit_end_sec = 0.48;
    // Charge (speed and cap in the register).
    double charge_attack_range = 340.0;
    double charge_windup_min = 1.0;
    double charge_windup_max = 1.5;
    double charge_duration = 0.38;
    double charge_cooldown = 2.5;
    // Jump (speed and cap in the register).
    double jump_attack_min_range = 85.0;
    double jump_windup_min = 1.0;
    double jump_windup_max = 2.0;
    double jump_height = 44.0;
    double jump_landing_hit_sec = 0.12;
    double jump_cooldown = 2.8;
    double jump_landing_anim_min_sec = 0.22;
    double jump_landing_aoe_scale = 2.2;
    double jump_landing_vfx_scale = 1.65;
    // Combat feel.
    double attack_anim_speed_mult = 1.38;
    double alert_tween_sec = 0.12;
    double attack_reengage_range_mult = 0.42;
    // Depth scaling.
    BossDepthScaling depth_scaling{1.0, 1.0, 0.5, 0.25, 30, 0.005, 0.08, 0.1, 1.4};
    double melee_cooldown_min = 0.42;
    double charge_cooldown_min = 0.95;
    double jump_cooldown_min = 1.1;
    double charge_windup_min_floor = 0.32;
    double charge_windup_max_floor = 0.46;
    double jump_windup_min_floor = 0.52;
    double jump_windup_max_floor = 0.64;

    bool apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth = 1) override;

    double get_charge_speed() const { return _charge.speed; }
    void register_base_charge_speed() { _charge.register_base(); }
    void multiply_charge_speed(double mult) { _charge.multiply(mult); }
    double get_effective_charge_speed() { return _charge.effective(); }
    double get_jump_speed() const { return _jump.speed; }
    void register_base_jump_speed() { _jump.register_base(); }
    void multiply_jump_speed(double mult) { _jump.multiply(mult); }
    double get_effective_jump_speed() { return _jump.effective(); }

    bool can_start_attack() override;
    void _update_state_idle(double delta) override;
    void _update_state_chase(double delta) override;
    void update_facing_direction() override;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;
    AttackKind _pick_attack_kind();
    // The directions of locked-cross volley `v` with `bullets` bullets round the aim angle (radians).
    static int locked_cross_directions(double aim, int64_t v, int64_t bullets, double spread_deg, double rotate_deg,
                                       Vector2 out[5]);

    AttackKind get_attack_kind() const { return _attack_kind; }
    AttackPhase get_attack_phase() const { return _attack_phase; }
    RangedPattern get_ranged_pattern() const { return _ranged_pattern; }
    int64_t get_attack_cycle_index() const { return _attack_cycle_index; }
    double get_phase_timer() const { return _phase_timer; }
    double get_jump_duration() const { return _flight.duration; }
    Vector2 get_target_jump_position() const { return _flight.target; }
    HitArea2D* get_charge_hit_area() const { return _charge_hit_area; }
    CollisionShape2D* get_melee_hit_shape() const { return _melee_hit_shape; }

protected:
    void _enter_tree() override;

private:
    void _set_landing_hit(bool on);
    void _all_hits_off();
    void _fire(Vector2 dir);
    void _update_ranged(double delta);
    bool _tick_circle_cross(double delta);
    bool _tick_locked_cross(double delta);
    void _update_charge(double delta);
    void _update_jump(double delta);

    BossDashSpeed _charge{480.0, 480.0, 0.0};
    BossDashSpeed _jump{360.0, 450.0, 0.0};
    AttackKind _attack_kind = AttackKind::NONE;
    AttackPhase _attack_phase = AttackPhase::NONE;
    RangedPattern _ranged_pattern = RangedPattern::CIRCLE_CROSS;
    int64_t _ranged_pattern_cycle_index = 0;
    int64_t _attack_cycle_index = 0;
    double _phase_timer = 0.0;
    double _firing_sub_timer = 0.0;
    int64_t _circle_wave_index = 0;
    int64_t _locked_volley_index = 0;
    Vector2 _charge_direction;
    BossConventions::BossJumpFlight _flight;
    double _landing_anim_elapsed = 0.0;
    HitArea2D* _charge_hit_area = nullptr;
    CollisionShape2D* _melee_hit_shape = nullptr;
    BossConventions::BossLandingVfx _landing;
};
