#pragma once
// EnemyBossBloodfiend ("嗜血魔君"): a ranged boss that keeps its distance and fires aimed volleys, now
// standing, now walking (a six-pick cycle: standing, moving, standing, moving, standing, then a shift
// slide out of reach when its own cooldown allows). Whenever its long ultimate cooldown allows and the
// target is within ultimate_drain_range it casts a life drain: a BloodDrainBeam charges for
// ultimate_windup_sec, then takes ultimate_lifesteal_ratio of the target's current health as true damage
// in ticks and heals the boss ultimate_heal_mult times what it took. It grows with depth beyond the
// common scaling (faster, more numerous shots, a stronger drain, a longer shift). The art faces left.

#include <string>

#include "src/scenes/effects/blood_drain_beam/blood_drain_beam.hpp"
#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/boss_kiting_kit.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

class EnemyBossBloodfiend : public Enemy, public BloodDrainBeamSource {
    QM_CLASS(EnemyBossBloodfiend, Enemy)
public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/entities/enemies/enemy_boss_bloodfiend/enemy_boss_bloodfiend";
    static constexpr const char* PROJECTILE_SCENE =
        "res://scenes/entities/enemies/enemy_boss_crystal_knight/enemy_projectile/enemy_projectile";
    static constexpr double MAX_WINDUP_REPOSITION_SEC = 1.25;
    static constexpr double STANDING_VOLLEY_MOVE_MULT = 0.62;

    enum class AttackKind { NONE = 0, RANGED = 1, RANGED_MOVE = 2, SHIFT = 3, ULTIMATE = 4 };
    enum class AttackPhase { NONE = 0, WINDUP = 1, FIRING = 2, RECOVER = 3, SHIFT_SLIDE = 4, ULTIMATE_CAST = 5 };

    EnemyBossBloodfiend();
    ~EnemyBossBloodfiend() override;

    // Ranged.
    double ranged_attack_max_range = 360.0;
    double preferred_range = 200.0;
    double retreat_range = 115.0;
    std::string projectile_scene = PROJECTILE_SCENE;
    double projectile_speed = 120.0;
    double ranged_cooldown = 2.0;
    double ranged_windup_sec = 0.45;
    double ranged_recover_sec = 0.35;
    double ranged_cooldown_min = 0.9;
    int64_t locked_volley_count = 8;
    double locked_fire_interval_sec = 0.18;
    double locked_lead_sec = 0.12;
    // Move + attack.
    double move_attack_cooldown = 2.4;
    double move_attack_windup_sec = 0.35;
    double move_attack_recover_sec = 0.4;
    int64_t move_attack_volley_count = 6;
    double move_attack_fire_interval_sec = 0.2;
    double move_attack_speed_mult = 0.72;
    // Shift skill.
    double shift_distance = 120.0;
    double shift_duration = 0.38;
    double shift_cooldown = 5.5;
    double shift_cooldown_min = 3.2;
    double shift_wall_margin = 14.0;
    // Ultimate: life steal.
    double ultimate_cooldown = 18.0;
    double ultimate_cooldown_min = 10.0;
    double ultimate_lifesteal_ratio = 0.3;
    double ultimate_heal_mult = 10.0;
    double ultimate_windup_sec = 2.0;
    double ultimate_drain_sec = 2.0;
    double ultimate_drain_tick_sec = 0.3;
    double ultimate_drain_range = 350.0;
    // Combat feel.
    double attack_anim_speed_mult = 1.38;
    double alert_tween_sec = 0.12;
    double attack_reengage_range_mult = 0.42;
    double boss_collision_radius = 48.0;
    // Depth scaling.
    BossDepthScaling depth_scaling{1.0, 1.0, 0.5, 0.25, 30, 0.005, 0.08, 0.1, 1.4};
    double projectile_speed_per_depth = 1.5;
    int64_t volley_bonus_every_depth = 12;
    double ultimate_lifesteal_ratio_per_depth = 0.003;
    double ultimate_lifesteal_ratio_max = 0.5;
    double ultimate_heal_mult_per_depth = 0.12;
    double ultimate_heal_mult_max = 18.0;
    double fire_interval_reduction_per_depth = 0.001;
    double fire_interval_min = 0.05;
    double shift_distance_per_depth = 2.0;
    double shift_distance_max = 420.0;

    bool apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth = 1) override;
    void _apply_skill_depth_scaling(int64_t depth_bonus);

    void _process(double delta) override;
    void _resolve_player() override;
    bool can_start_attack() override;
    void _update_state_idle(double delta) override;
    void _update_state_chase(double delta) override;
    void _update_state_hurt(double delta) override;
    void update_facing_direction() override;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;
    Vector2 _get_blood_drain_beam_origin() const override;

    double engage_range() const;
    bool is_ultimate_ready();
    AttackKind _pick_attack_kind();
    // One combat movement step at `k` of the move speed (retreat, close in, drift in the band).
    void _update_combat_movement(double k);
    // Per-tick drain amount for the current budget.
    int64_t drain_tick_amount() const;

    AttackKind get_attack_kind() const { return _attack_kind; }
    AttackPhase get_attack_phase() const { return _attack_phase; }
    double get_phase_timer() const { return _phase_timer; }
    int64_t get_attack_cycle_index() const { return _attack_cycle_index; }
    int64_t get_shots_fired() const { return _shots_fired; }
    double get_shift_cooldown_timer() const { return _shift_cooldown_timer; }
    double get_ultimate_cooldown_timer() const { return _ultimate_cooldown_timer; }
    void set_shift_cooldown_timer(double t) { _shift_cooldown_timer = t; }
    void set_ultimate_cooldown_timer(double t) { _ultimate_cooldown_timer = t; }
    int64_t get_drain_budget() const { return _ultimate_drain_budget; }
    int64_t get_drain_applied() const { return _ultimate_drain_applied; }
    BloodDrainBeam* get_beam() const { return _blood_drain_beam.get(); }
    BossKitingKit& kit() { return _kit; }
    Vector2 get_shift_target_position() const { return _kit._dodge_target_position; }

protected:
    void _enter_tree() override;

private:
    void _tick_own_cooldowns(double delta);
    void _reengage();
    void _begin_windup(double sec);
    void _update_volley(double delta, bool moving);
    void _fire_aimed_shot();
    void _begin_shift();
    void _update_shift(double delta);
    void _begin_ultimate();
    void _update_ultimate(double delta);
    void _apply_drain_tick(int64_t n);
    void _end_ultimate();
    void _remove_beam();
    void _sync_walk_animation();
    HealthComponent* _target_health() const;

    BossKitingTuning _kiting;
    BossKitingKit _kit;
    AttackKind _attack_kind = AttackKind::NONE;
    AttackPhase _attack_phase = AttackPhase::NONE;
    double _phase_timer = 0.0;
    int64_t _attack_cycle_index = 0;
    double _firing_sub_timer = 0.0;
    int64_t _shots_fired = 0;
    double _windup_reposition_elapsed = 0.0;
    double _shift_cooldown_timer = 0.0;
    double _ultimate_cooldown_timer = 0.0;
    int64_t _ultimate_drain_budget = 0;
    int64_t _ultimate_drain_applied = 0;
    double _ultimate_drain_tick_timer = 0.0;
    bool _drain_sound_on = false;
    WeakRef<BloodDrainBeam> _blood_drain_beam;
};
