#pragma once
// EnemyBossCursedSpirit ("诅咒之灵"): the strongest ranged caster. It keeps its distance with the kiting
// kit, stands still while it casts, and works through eight curse attacks in a fixed rotation — six
// launch CurseProjectiles (nova, rain, spiral, lance, homing, bolt), two place CurseGroundHazards (ground,
// wall). Once per life, at the first attack start at 55 % health or less, it casts an invulnerable
// ultimate: a ring of circles round itself and three quick batches of shots. Crowded, cornered or low it
// may dodge instead. Live shots (30) and circles (12) are capped, the oldest going first. The art faces
// right.

#include <string>
#include <vector>

#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/boss_kiting_kit.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

class EnemyBossCursedSpirit : public Enemy {
    QM_CLASS(EnemyBossCursedSpirit, Enemy)
public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/entities/enemies/enemy_boss_cursed_spirit/enemy_boss_cursed_spirit";
    static constexpr Color CURSE_TINT{0.72f, 0.45f, 1.0f, 1.0f};
    static constexpr double CURSE_GROUND_MAX_RADIUS = 200.0;
    static constexpr double NORMAL_COOLDOWN_MIN = 1.1;
    static constexpr int ULTIMATE_BATCHES = 3;
    static constexpr double ULTIMATE_BATCH_GAP_SEC = 0.05;

    enum class CurseAttack { NONE = 0, BOLT, NOVA, RAIN, GROUND, SPIRAL, LANCE, WALL, HOMING, ULTIMATE, DODGE };
    enum class CursePhase { WINDUP = 0, RECOVER = 1 };
    enum class AttackKind { NONE = 0, DODGE = 1 };
    enum class AttackPhase { NONE = 0, DODGE_SLIDE = 1 };

    EnemyBossCursedSpirit();

    // Movement, dodge and feel (the kit reads them).
    BossKitingTuning kiting{200.0, 120.0, 360.0, 140.0, 0.36, 2.2, 14.0, 48.0, 1.25};
    double dodge_cooldown_min = 1.2;
    double dodge_recover_cooldown = 1.4;
    double low_hp_dodge_threshold_ratio = 0.3;
    double dodge_chance = 0.3;
    double dodge_chance_low_hp = 0.6;
    double dodge_chance_cornered = 0.75;
    double alert_tween_sec = 0.12;
    double attack_reengage_range_mult = 0.42;
    double normal_cooldown = 2.2;
    int64_t max_curse_projectiles = 30;
    int64_t max_curse_ground_hazards = 12;
    std::string projectile_scene;
    std::string curse_ground_scene;
    // The eight attacks.
    double bolt_windup_sec = 0.45, bolt_recover_sec = 0.5, bolt_cooldown = 1.4, bolt_speed = 150.0;
    int64_t bolt_count = 2;
    double bolt_damage_mult = 1.0, bolt_spread_deg = 20.0, bolt_lead_sec = 0.12;
    double nova_windup_sec = 0.6, nova_recover_sec = 0.6, nova_cooldown = 2.0, nova_speed = 175.0;
    int64_t nova_count = 10;
    double nova_damage_mult = 0.8;
    double rain_windup_sec = 0.8, rain_recover_sec = 0.4, rain_cooldown = 2.0, rain_speed = 330.0;
    int64_t rain_count = 5;
    double rain_damage_mult = 0.7, rain_height = 340.0, rain_spread = 150.0;
    double ground_windup_sec = 0.9, ground_recover_sec = 0.5, ground_cooldown = 2.2;
    int64_t ground_count = 2;
    double ground_damage_mult = 1.0, ground_radius = 50.0, ground_fuse_sec = 0.55, ground_active_sec = 1.6,
           ground_offset = 90.0;
    int64_t ground_damage_per_tick = 14;
    double ground_tick_interval = 0.5;
    double spiral_windup_sec = 0.55, spiral_recover_sec = 0.45, spiral_cooldown = 2.2, spiral_speed = 165.0;
    int64_t spiral_count = 12;
    double spiral_damage_mult = 0.7;
    int64_t spiral_arms = 3;
    double spiral_twist_deg = 26.0;
    double lance_windup_sec = 0.5, lance_recover_sec = 0.45, lance_cooldown = 2.4, lance_speed = 420.0;
    int64_t lance_count = 4;
    double lance_damage_mult = 0.9, lance_spacing = 26.0;
    double wall_windup_sec = 0.8, wall_recover_sec = 0.5, wall_cooldown = 2.6;
    int64_t wall_count = 3;
    double wall_damage_mult = 0.9;
    double homing_windup_sec = 0.45, homing_recover_sec = 0.5, homing_cooldown = 2.0, homing_speed = 120.0;
    int64_t homing_count = 3;
    double homing_damage_mult = 0.8, homing_turn_rate_deg = 90.0;
    // Ultimate.
    double ultimate_trigger_hp_ratio = 0.55;
    double ultimate_windup_sec = 1.3;
    double ultimate_recover_sec = 0.9;
    int64_t ultimate_nova_count = 24;
    int64_t ultimate_spiral_count = 16;
    int64_t ultimate_ground_count = 6;
    double ultimate_ground_radius_mult = 1.8;
    double ultimate_damage_mult = 1.0;
    // Depth scaling.
    BossDepthScaling depth_scaling{1.0, 1.0, 0.5, 0.25, 30, 0.005, 0.07, 0.1, 1.0};
    double dodge_distance_per_depth = 2.5;
    double dodge_distance_max = 280.0;

    bool apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth = 1) override;
    void _apply_skill_depth_scaling(int64_t depth_bonus);

    void _process(double delta) override;
    void _resolve_player() override;
    void take_damage(int64_t amount, bool is_critical = false) override;
    bool can_start_attack() override;
    void _update_state_idle(double delta) override;
    void _update_state_chase(double delta) override;
    void _update_state_hurt(double delta) override;
    void update_facing_direction() override;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;

    CurseAttack _pick_curse_attack();
    double health_ratio() const;
    // Launches one curse shot (the cap first); a zero spawn position is the hand point.
    void _spawn_curse_projectile(Vector2 direction, double speed, int64_t damage, Vector2 spawn_position = Vector2(),
                                 double homing_strength = 0.0);
    // Places one curse circle; a damage mult <= 0 takes ground_damage_mult.
    void _spawn_curse_ground(Vector2 position, double damage_mult = -1.0);
    void _play_attack_animation(double duration_sec = -1.0);

    CurseAttack get_curse_kind() const { return _curse_kind; }
    CursePhase get_curse_phase() const { return _curse_phase; }
    int64_t get_curse_cycle() const { return _curse_cycle; }
    bool is_ultimate_used() const { return _ultimate_used; }
    bool is_ultimate_invincible() const { return _ultimate_invincible; }
    int live_curse_projectiles();
    BossKitingKit& kit() { return _kit; }

protected:
    void _enter_tree() override;

private:
    void _finish();
    void _execute(CurseAttack kind);
    void _update_curse(double delta);
    void _update_ultimate(double delta);
    void _execute_ultimate();
    void _launch_ultimate_batch();
    Vector2 _aim_direction(double lead);
    Vector2 _facing_fallback() const;
    int64_t _damage_for(double mult) const;
    double _windup_of(CurseAttack k) const;
    double _recover_of(CurseAttack k) const;
    double _cooldown_of(CurseAttack k) const;

    BossKitingKit _kit;
    CurseAttack _curse_kind = CurseAttack::NONE;
    CursePhase _curse_phase = CursePhase::WINDUP;
    double _curse_timer = 0.0;
    int64_t _curse_cycle = 0;
    bool _ultimate_used = false;
    bool _ultimate_invincible = false;
    AttackKind _attack_kind = AttackKind::NONE;
    AttackPhase _attack_phase = AttackPhase::NONE;
    std::vector<ObjectID> _curse_projectiles;
    struct Shot {
        Vector2 dir;
        double speed;
    };
    std::vector<Shot> _ultimate_shots;
    size_t _ultimate_batch_size = 0;
    int _ultimate_batches_launched = ULTIMATE_BATCHES;
    double _ultimate_batch_timer = 0.0;
    int64_t _ultimate_damage = 1;
};
