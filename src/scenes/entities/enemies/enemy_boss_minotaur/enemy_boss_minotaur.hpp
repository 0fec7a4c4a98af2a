#pragma once
// EnemyBossMinotaur: the first and simplest boss. When its cooldown allows an attack it swings a two-hit
// axe combo at a target within melee_attack_range (the hit area live inside two windows of the "attack"
// clip's own time), else it winds up ("confused") and charges in a straight line with ChargeHitArea2D
// live, ending on the first collision or after charge_duration. Between attacks it walks at the target
// as the Enemy base does. Spawners scale it once with apply_dungeon_depth_scaling; the scaling leaves
// dungeon_depth to them. The art faces left.

#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

class HitArea2D;

class EnemyBossMinotaur : public Enemy {
    QM_CLASS(EnemyBossMinotaur, Enemy)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur";
    static constexpr double ALERT_TWEEN_SEC = 0.2;

    enum class ChargePhase { NONE = 0, MELEE = 1, WINDUP = 2, DASH = 3 };

    EnemyBossMinotaur();

    // Melee.
    double melee_attack_range = 72.0;
    double melee_attack_cooldown = 1.35;
    double melee_combo_hit1_start_sec = 0.4;
    double melee_combo_hit1_end_sec = 0.58;
    double melee_combo_hit2_start_sec = 1.0;
    double melee_combo_hit2_end_sec = 1.45;
    // Charge (the speed and its cap live in the register below).
    double charge_windup_min = 1.5;
    double charge_windup_max = 2.0;
    double charge_duration = 0.35;
    double charge_cooldown = 4.0;
    // Depth scaling.
    BossDepthScaling depth_scaling{1.0, 1.0, 0.5, 0.25, 30, 0.005, 0.08, 0.1, 1.35};
    double melee_cooldown_min = 0.55;
    double charge_cooldown_min = 1.25;
    double charge_windup_min_floor = 0.2;
    double charge_windup_max_floor = 0.35;

    bool apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth = 1) override;

    // The charge speed register: charge_speed 500 capped by max_charge_speed 480.
    double get_charge_speed() const { return _charge.speed; }
    void set_charge_speed(double v) { _charge.speed = v; }
    double get_max_charge_speed() const { return _charge.max_speed; }
    void set_max_charge_speed(double v) { _charge.max_speed = v; }
    void register_base_charge_speed() { _charge.register_base(); }
    void multiply_charge_speed(double mult) { _charge.multiply(mult); }
    double get_effective_charge_speed() { return _charge.effective(); }

    // Cooldown over, within aggro_range / 3, in sight.
    bool can_start_attack() override;
    // Mirrors the left-facing art toward the target and aims the melee hit area.
    void update_facing_direction() override;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;

    ChargePhase get_charge_phase() const { return _charge_phase; }
    double get_phase_timer() const { return _phase_timer; }
    Vector2 get_charge_direction() const { return _charge_direction; }
    HitArea2D* get_charge_hit_area() const { return _charge_hit_area; }
    // Whether the combo's animation position t lies inside one of the two hit windows.
    bool is_in_combo_window(double t) const;

protected:
    void _enter_tree() override;

private:
    void _all_hits_off();

    BossDashSpeed _charge{500.0, 480.0, 0.0};
    ChargePhase _charge_phase = ChargePhase::NONE;
    double _phase_timer = 0.0;
    Vector2 _charge_direction;
    HitArea2D* _charge_hit_area = nullptr;
};
