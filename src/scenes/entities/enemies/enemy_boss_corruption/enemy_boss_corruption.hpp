#pragma once
// EnemyBossCorruption ("腐化领主"): a close-combat boss without projectiles. Three melee combos run in a
// fixed cycle (six pokes and a heavy blow, two cuts, two cuts and a heavy blow; each window in the clip's
// own time), a triple dash when the target keeps 180 px or more away, and a rare single surprise dash
// from close range. It lines itself up with the target's height before it strikes and keeps a sideways
// stand-off, moving with its own slide-moves (never the navigation path). Every hit it lands heals it
// by a multiple of the health it removed. The art faces left.

#include <utility>
#include <vector>

#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

class HitArea2D;

class EnemyBossCorruption : public Enemy {
    QM_CLASS(EnemyBossCorruption, Enemy)
public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/entities/enemies/enemy_boss_corruption/enemy_boss_corruption";
    static constexpr double _COMBAT_STUCK_RECOVERY_SEC = 0.35;
    static constexpr double _COMBAT_STUCK_MOVE_EPSILON = 0.75;

    enum class AttackKind { NONE = 0, ATTACK1 = 1, ATTACK2 = 2, ATTACK3 = 3, CHARGE = 4 };
    enum class AttackPhase { NONE = 0, MELEE = 1, WINDUP = 2, DASH = 3, DASH_PAUSE = 4 };
    static constexpr AttackKind ATTACK_CYCLE[4] = {AttackKind::ATTACK1, AttackKind::ATTACK2, AttackKind::ATTACK3,
                                                   AttackKind::CHARGE};

    EnemyBossCorruption();

    // Melee.
    double melee_attack_range = 96.0;
    double melee_attack_cooldown = 1.1;
    double attack_anim_speed_mult = 1.35;
    double attack3_anim_speed_mult = 1.78;
    double attack_reengage_range_mult = 0.42;
    std::vector<std::pair<double, double>> attack1_poke_hit_windows{{0.2, 0.32}, {0.4, 0.52}, {0.6, 0.72},
                                                                    {0.8, 0.92}, {1.0, 1.12}, {1.2, 1.32}};
    double attack1_move_lock_start_sec = 1.8;
    double attack1_heavy_start_sec = 1.75;
    double attack1_heavy_end_sec = 2.05;
    double attack1_heavy_damage_mult = 1.6;
    double attack2_hit1_start_sec = 0.28;
    double attack2_hit1_end_sec = 0.42;
    double attack2_hit2_start_sec = 0.52;
    double attack2_hit2_end_sec = 0.72;
    double attack3_hit1_start_sec = 0.45;
    double attack3_hit1_end_sec = 0.58;
    double attack3_hit2_start_sec = 0.78;
    double attack3_hit2_end_sec = 0.92;
    double attack3_hit3_start_sec = 1.85;
    double attack3_hit3_end_sec = 2.45;
    double attack3_heavy_damage_mult = 1.55;
    // Charge (speed and cap in the register).
    double charge_attack_range = 360.0;
    double charge_prefer_min_range = 180.0;
    double charge_windup_min = 0.35;
    double charge_windup_max = 0.55;
    double charge_duration = 0.5;
    double charge_dash_anim_sec = 0.5;
    int64_t charge_dash_count = 3;
    double charge_dash_pause_sec = 0.12;
    double charge_cooldown = 3.2;
    // Surprise dash.
    double surprise_dash_chance = 0.22;
    double surprise_dash_max_range = 220.0;
    double surprise_dash_cooldown = 6.0;
    double surprise_dash_windup_min = 0.18;
    double surprise_dash_windup_max = 0.28;
    // Melee movement and lateral align.
    double melee_attack_move_speed_mult = 0.55;
    double melee_attack_stop_range = 52.0;
    double lateral_align_y_tolerance = 10.0;
    double lateral_align_x_tolerance = 16.0;
    double lateral_align_y_speed_mult = 1.45;
    double lateral_align_x_speed_mult = 0.85;
    double lateral_align_melee_x_offset = 58.0;
    // Combat feel.
    double alert_tween_sec = 0.12;
    // Depth scaling.
    BossDepthScaling depth_scaling{1.0, 1.0, 0.5, 0.25, 30, 0.005, 0.08, 0.1, 1.35};
    double melee_cooldown_min = 0.48;
    double charge_cooldown_min = 1.05;
    double charge_windup_min_floor = 0.16;
    double charge_windup_max_floor = 0.26;
    double charge_speed_per_depth = 4.0;
    double charge_speed_max = 680.0;
    double surprise_dash_chance_per_depth = 0.0015;
    double surprise_dash_chance_max = 0.4;
    double heavy_damage_mult_per_depth = 0.006;
    double heavy_damage_mult_max = 1.95;
    // Life steal.
    double attack_lifesteal_damage_mult = 1.0;
    double attack_lifesteal_mult_per_depth = 0.2;
    double attack_lifesteal_mult_max = 120.0;

    bool apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth = 1) override;
    void _apply_skill_depth_scaling(int64_t depth_bonus);
    void apply_attack_lifesteal_from_player_hit(int64_t damage_dealt) override;
    void register_base_attack_lifesteal_mult();

    double get_charge_speed() const { return _charge.speed; }
    void set_max_charge_speed(double v) { _charge.max_speed = v; }
    void register_base_charge_speed() { _charge.register_base(); }
    void multiply_charge_speed(double mult) { _charge.multiply(mult); }
    double get_effective_charge_speed() { return _charge.effective(); }

    bool can_start_attack() override;
    void move(Vector2 target_position) override;
    void _update_state_idle(double delta) override;
    void _update_state_chase(double delta) override;
    void _update_state_hurt(double delta) override;
    void update_facing_direction() override;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;
    AttackKind _pick_attack_kind();
    // The line-up movement at `f` of the move speed.
    void _update_lateral_align(double f);
    // The straight run at the move speed.
    void _run_straight();
    double combat_range() const;
    // Whether clip time `t` lies in a window of the combo, and the damage factor there (1 outside heavies).
    bool in_combo_window(AttackKind kind, double t, double& factor) const;

    AttackKind get_attack_kind() const { return _attack_kind; }
    AttackPhase get_attack_phase() const { return _attack_phase; }
    int64_t get_attack_cycle_index() const { return _attack_cycle_index; }
    int64_t get_planned_charge_dashes() const { return _planned_charge_dashes; }
    int64_t get_charge_dashes_done() const { return _charge_dashes_done; }
    double get_surprise_dash_cooldown_timer() const { return _surprise_dash_cooldown_timer; }
    int64_t get_melee_base_damage() const { return _melee_base_damage; }
    HitArea2D* get_charge_hit_area() const { return _charge_hit_area; }

protected:
    void _enter_tree() override;

private:
    void _sync_hit_damage();
    void _all_hits_off();
    void _tick_timers(double delta);
    void _sync_walk();
    void _execute_velocity(Vector2 v, double s, double d);
    void _own_stuck_recovery(Vector2 pre, Vector2 v, double s);
    void _begin_dash();
    void _update_charge(double delta);
    void _update_combo();

    BossDashSpeed _charge{500.0, 480.0, 0.0};
    AttackKind _attack_kind = AttackKind::NONE;
    AttackPhase _attack_phase = AttackPhase::NONE;
    double _phase_timer = 0.0;
    int64_t _attack_cycle_index = 0;
    Vector2 _charge_direction;
    int64_t _charge_dashes_done = 0;
    int64_t _planned_charge_dashes = 3;
    double _surprise_dash_cooldown_timer = 0.0;
    int64_t _melee_base_damage = 0;
    double _base_attack_lifesteal_damage_mult = 0.0;
    double _combat_stuck_time = 0.0;
    HitArea2D* _charge_hit_area = nullptr;
};
