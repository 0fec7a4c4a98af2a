#pragma once
// EnemyBossElementMage ("元素法师"): a ranged boss that keeps its distance with the kiting kit. An
// eight-slot cycle mixes a short scatter of straight shots, dodge slides and a long elemental cast that
// sends a wave of homing ElementOrbProjectiles every second for 8 s, during which it takes only a fifth
// of the damage. Once its health falls to half it breaks off whatever it casts and heals itself over
// time (a tick every 0.5 s for 10 s) while it fights on. At low health it dodges first. It grows with
// depth beyond the common scaling (faster shots and orbs, more shots, longer dodges, stronger orbs).
// The art faces right.

#include <string>

#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/boss_kiting_kit.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

class EnemyBossElementMage : public Enemy {
    QM_CLASS(EnemyBossElementMage, Enemy)
public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/entities/enemies/enemy_boss_element_mage/enemy_boss_element_mage";
    static constexpr const char* PROJECTILE_SCENE =
        "res://scenes/entities/enemies/enemy_boss_element_mage/enemy_projectile/enemy_projectile";
    static constexpr const char* HEAL_EFFECT_SCENE = "res://scenes/effects/heal/heal";
    static constexpr double MAX_WINDUP_REPOSITION_SEC = 1.2;
    static constexpr int64_t NORMAL_SHOT_COUNT_MAX = 20;
    static constexpr double NORMAL_COOLDOWN_MIN = 1.1;
    static constexpr double ELEMENTAL_COOLDOWN_MIN = 2.5;

    enum class AttackKind { NONE = 0, NORMAL = 1, DODGE = 2, ELEMENTAL = 3, HEAL = 4 };
    enum class AttackPhase { NONE = 0, WINDUP = 1, FIRING = 2, RECOVER = 3, DODGE_SLIDE = 4, HEAL_CAST = 5 };

    EnemyBossElementMage();
    ~EnemyBossElementMage() override;

    // Movement and dodge (the kit reads them): preferred 190, retreat 115, attack max 340, dodge 130 /
    // 0.36 s / 2.2 s, margin 14, collision radius 48, attack animation speed 1.25.
    BossKitingTuning kiting;
    double dodge_cooldown_min = 1.2;
    double low_hp_dodge_threshold_ratio = 0.3;
    // Normal attack.
    std::string projectile_scene = PROJECTILE_SCENE;
    double projectile_speed = 115.0;
    double normal_cooldown = 2.2;
    double normal_windup_sec = 0.5;
    double normal_recover_sec = 0.45;
    int64_t normal_shot_count = 3;
    double normal_spread_deg = 36.0;
    double normal_lead_sec = 0.1;
    // Elemental attack.
    std::string orb_scene;
    double orb_speed = 260.0;
    double elemental_cooldown = 12.0;
    double elemental_windup_sec = 0.85;
    double elemental_recover_sec = 0.9;
    double elemental_duration_sec = 8.0;
    int64_t elemental_orb_count = 5;
    double elemental_wave_interval_sec = 1.0;
    double elemental_orb_spread_deg = 48.0;
    double elemental_damage_mult = 1.15;
    double elemental_cast_damage_reduction = 0.8;
    // Life regeneration.
    double heal_hp_threshold_ratio = 0.5;
    double heal_cooldown = 28.0;
    double heal_cooldown_min = 16.0;
    double heal_cast_sec = 1.6;
    double heal_regen_duration_sec = 10.0;
    int64_t heal_per_tick = 10;
    double heal_tick_sec = 0.5;
    std::string heal_effect_scene = HEAL_EFFECT_SCENE;
    // Combat feel.
    double alert_tween_sec = 0.12;
    double attack_reengage_range_mult = 0.42;
    // Depth scaling.
    BossDepthScaling depth_scaling{1.0, 1.0, 0.5, 0.25, 30, 0.005, 0.07, 0.1, 1.55};
    double projectile_speed_per_depth = 2.0;
    double orb_speed_per_depth = 2.5;
    int64_t shot_bonus_every_depth = 14;
    int64_t orb_bonus_every_depth = 0;
    double dodge_distance_per_depth = 2.5;
    double dodge_distance_max = 280.0;
    double elemental_damage_mult_per_depth = 0.015;
    double elemental_damage_mult_max = 1.75;

    bool apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth = 1) override;
    void _apply_skill_depth_scaling(int64_t depth_bonus);

    void _process(double delta) override;
    void _exit_tree() override;
    void _resolve_player() override;
    void take_damage(int64_t amount, bool is_critical = false) override;
    void switch_state(State to_state) override;
    bool can_start_attack() override;
    void _update_state_idle(double delta) override;
    void _update_state_chase(double delta) override;
    void _update_state_hurt(double delta) override;
    void update_facing_direction() override;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;

    double engage_range() const;
    double health_ratio() const;
    bool is_heal_usable() const;
    bool can_attempt_heal() const;
    bool is_pursuing() const;
    AttackKind _pick_attack_kind();
    // Applies one regeneration tick (nothing at full health).
    void _apply_regen_tick();

    AttackKind get_attack_kind() const { return _attack_kind; }
    AttackPhase get_attack_phase() const { return _attack_phase; }
    int64_t get_attack_cycle_index() const { return _attack_cycle_index; }
    double get_elemental_cooldown_timer() const { return _elemental_cooldown_timer; }
    double get_heal_cooldown_timer() const { return _heal_cooldown_timer; }
    bool is_elemental_cast_active() const { return _elemental_cast_active; }
    bool is_regenerating() const { return _is_regenerating; }
    int64_t get_waves_fired() const { return _waves_fired; }
    Node2D* get_heal_effect() const { return _heal_effect.get(); }
    BossKitingKit& kit() { return _kit; }

protected:
    void _enter_tree() override;

private:
    void _tick_skill_cooldowns(double delta);
    void _finish_attack_and_reengage();
    void _commit_elemental_cooldown();
    void _begin_heal_cast();
    void _update_normal(double delta);
    void _fire_scatter();
    void _update_elemental(double delta);
    void _fire_wave();
    void _update_heal(double delta);
    void _start_regeneration();
    void _stop_regeneration();
    void _regen_step(double delta);
    void _sync_health_bar();
    void _face(bool exact);
    void _play_fitted(const char* name, const char* fallback, double sec);

    BossKitingKit _kit;
    AttackKind _attack_kind = AttackKind::NONE;
    AttackPhase _attack_phase = AttackPhase::NONE;
    double _phase_timer = 0.0;
    int64_t _attack_cycle_index = 0;
    double _firing_sub_timer = 0.0;
    double _firing_time_left = 0.0;
    int64_t _waves_fired = 0;
    double _heal_cooldown_timer = 0.0;
    double _elemental_cooldown_timer = 0.0;
    bool _elemental_cast_active = false;
    double _windup_reposition_elapsed = 0.0;
    bool _is_regenerating = false;
    double _regen_time_left = 0.0;
    double _regen_tick_timer = 0.0;
    WeakRef<Node2D> _heal_effect;
};
