#pragma once
// EnemyBossStoneStatue: a heavy ground boss with three attacks — a close swing within melee_attack_range,
// a straight charge at the target's predicted position, and a jump onto where the target is heading
// that lands with the melee hit shape grown by jump_landing_aoe_scale. Beyond charge_attack_range it
// always jumps; between the two ranges it jumps and charges in turn. The jump clears the environment bit
// of the body's collision mask for the flight (it passes over walls) and every way out of ATTACK puts the
// mask, the visuals' height, the hit shape and the landing effect back. The art faces left.

#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

class AnimatedSprite2D;
class AnimationPlayer;
class CollisionShape2D;
class HitArea2D;

class EnemyBossStoneStatue : public Enemy {
    QM_CLASS(EnemyBossStoneStatue, Enemy)
public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/entities/enemies/enemy_boss_stone_statue/enemy_boss_stone_statue";

    enum class AttackKind { NONE = 0, MELEE = 1, CHARGE = 2, JUMP = 3 };
    enum class AttackPhase { NONE = 0, MELEE = 1, WINDUP = 2, DASH = 3, JUMP = 4, LANDING = 5 };

    EnemyBossStoneStatue();

    // Melee.
    double melee_attack_range = 44.0;
    double melee_attack_cooldown = 0.95;
    double melee_hit_start_sec = 0.24;
    double melee_hit_end_sec = 0.48;
    // Charge (speed and cap in the register).
    double charge_attack_range = 340.0;
    double charge_windup_min = 0.3;
    double charge_windup_max = 0.46;
    double charge_duration = 0.38;
    double charge_cooldown = 2.5;
    // Jump (speed and cap in the register).
    double jump_windup_min = 0.26;
    double jump_windup_max = 0.4;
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
    double charge_windup_min_floor = 0.14;
    double charge_windup_max_floor = 0.24;
    double jump_windup_min_floor = 0.12;
    double jump_windup_max_floor = 0.2;

    bool apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth = 1) override;

    double get_charge_speed() const { return _charge.speed; }
    void set_charge_speed(double v) { _charge.speed = v; }
    void set_max_charge_speed(double v) { _charge.max_speed = v; }
    void register_base_charge_speed() { _charge.register_base(); }
    void multiply_charge_speed(double mult) { _charge.multiply(mult); }
    double get_effective_charge_speed() { return _charge.effective(); }
    double get_jump_speed() const { return _jump.speed; }
    void set_jump_speed(double v) { _jump.speed = v; }
    void set_max_jump_speed(double v) { _jump.max_speed = v; }
    void register_base_jump_speed() { _jump.register_base(); }
    void multiply_jump_speed(double mult) { _jump.multiply(mult); }
    double get_effective_jump_speed() { return _jump.effective(); }

    bool can_start_attack() override;
    void update_facing_direction() override;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;

    // The choice by distance; the middle band takes JUMP and CHARGE in turn and advances the turn.
    AttackKind _pick_attack_kind();

    AttackKind get_attack_kind() const { return _attack_kind; }
    AttackPhase get_attack_phase() const { return _attack_phase; }
    double get_phase_timer() const { return _phase_timer; }
    int64_t get_attack_cycle_index() const { return _attack_cycle_index; }
    Vector2 get_charge_direction() const { return _charge_direction; }
    Vector2 get_target_jump_position() const { return _flight.target; }
    double get_jump_duration() const { return _flight.duration; }
    HitArea2D* get_charge_hit_area() const { return _charge_hit_area; }
    CollisionShape2D* get_melee_hit_shape() const { return _melee_hit_shape; }
    AnimationPlayer* get_landing_vfx_player() const { return _landing.player; }

protected:
    void _enter_tree() override;

private:
    void _set_jump_landing_hit_active(bool on);
    void _all_hits_off();
    void _start_landing_effect();
    void _stop_landing_effect();
    void _update_charge(double delta);
    void _update_jump(double delta);

    BossDashSpeed _charge{480.0, 480.0, 0.0};
    BossDashSpeed _jump{360.0, 450.0, 0.0};
    AttackKind _attack_kind = AttackKind::NONE;
    AttackPhase _attack_phase = AttackPhase::NONE;
    double _phase_timer = 0.0;
    Vector2 _charge_direction;
    BossConventions::BossJumpFlight _flight;
    int64_t _attack_cycle_index = 0;
    double _landing_anim_elapsed = 0.0;
    HitArea2D* _charge_hit_area = nullptr;
    CollisionShape2D* _melee_hit_shape = nullptr;
    BossConventions::BossLandingVfx _landing;
};
