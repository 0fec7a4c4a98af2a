#pragma once
// EnemyBossDarkWarrior ("暗黑战士"): a melee boss with two attacks. Within melee_attack_range it swings
// its sword (the melee hit area live inside a window of the "attack" clip's own time); from any farther
// distance it winds up and dashes straight at where the target will be a quarter second later, the
// dash hit area live, ending at the first collision of its slide or after charge_duration. Between
// attacks it chases as the Enemy base does. The art faces left.

#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

class HitArea2D;

class EnemyBossDarkWarrior : public Enemy {
    QM_CLASS(EnemyBossDarkWarrior, Enemy)
public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/entities/enemies/enemy_boss_dark_warrior/enemy_boss_dark_warrior";
    // Playback speed of the dash's "walk".
    static constexpr double DASH_ANIM_SPEED = 1.45;
    // Share of charge_duration the dash aims ahead of the target.
    static constexpr double DASH_LEAD_SHARE = 0.65;

    enum class AttackKind { NONE = 0, MELEE = 1, CHARGE = 2 };
    enum class AttackPhase { NONE = 0, MELEE = 1, WINDUP = 2, DASH = 3 };

    EnemyBossDarkWarrior();

    // Melee.
    double melee_attack_range = 88.0;
    double melee_attack_cooldown = 0.95;
    double melee_hit_start_sec = 0.24;
    double melee_hit_end_sec = 0.48;
    // Charge (speed and its ceiling in the register).
    double charge_windup_min = 0.3;
    double charge_windup_max = 0.46;
    double charge_duration = 0.38;
    double charge_cooldown = 2.5;
    // Combat feel.
    double attack_anim_speed_mult = 1.38;
    double alert_tween_sec = 0.12;
    double attack_reengage_range_mult = 0.42;
    // Depth scaling.
    BossDepthScaling depth_scaling{1.0, 1.0, 0.5, 0.25, 30, 0.005, 0.08, 0.1, 1.4};
    double melee_cooldown_min = 0.42;
    double charge_cooldown_min = 0.95;
    double charge_windup_min_floor = 0.14;
    double charge_windup_max_floor = 0.24;

    bool apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth = 1) override;

    double get_charge_speed() const { return _charge.speed; }
    void set_charge_speed(double v) { _charge.speed = v; }
    double get_max_charge_speed() const { return _charge.max_speed; }
    void set_max_charge_speed(double v) { _charge.max_speed = v; }
    void register_base_charge_speed() { _charge.register_base(); }
    void multiply_charge_speed(double mult) { _charge.multiply(mult); }
    double get_effective_charge_speed() { return _charge.effective(); }

    // Cooldown over, within max(melee range x 1.15, aggro range x re-engage share), in sight.
    bool can_start_attack() override;
    // Mirrors the left-facing art toward the target and aims the melee hit area.
    void update_facing_direction() override;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;
    // MELEE at or within melee_attack_range, else CHARGE.
    AttackKind _pick_attack_kind();

    AttackKind get_attack_kind() const { return _attack_kind; }
    AttackPhase get_attack_phase() const { return _attack_phase; }
    double get_phase_timer() const { return _phase_timer; }
    Vector2 get_charge_direction() const { return _charge_direction; }
    HitArea2D* get_charge_hit_area() const { return _charge_hit_area; }

protected:
    void _enter_tree() override;

private:
    void _all_hits_off();
    void _update_dash(double delta);

    BossDashSpeed _charge{480.0, 480.0, 0.0};
    AttackKind _attack_kind = AttackKind::NONE;
    AttackPhase _attack_phase = AttackPhase::NONE;
    double _phase_timer = 0.0;
    Vector2 _charge_direction;
    HitArea2D* _charge_hit_area = nullptr;
};
