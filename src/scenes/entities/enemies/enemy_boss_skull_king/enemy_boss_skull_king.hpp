#pragma once
// EnemyBossSkullKing: the boss form of the skull. The skull kit runs its whole fight with the king's
// settings — 3-shot volleys fanned over 14 degrees from 360 px, a bite within 45 px, no dash after a
// volley — and it adds depth scaling (the melee interval lengthens with depth up to 1.5 s) and an ally
// mode, summoned by the skull king staff: scaled by the staff's star (size, health x 50 x m, damage =
// the owner's weapon damage x 10 x m), hunting the enemies near its owner on a 220 px leash, dashing after
// its volleys, its bone shots passing walls and hitting enemies as the owner's hits.

#include "src/scenes/entities/enemies/boss_ally_summon.hpp"
#include "src/scenes/entities/enemies/enemy_skull/enemy_skull.hpp"

class EnemyBossSkullKing : public EnemySkull {
    QM_CLASS(EnemyBossSkullKing, EnemySkull)
public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/entities/enemies/enemy_boss_skull_king/enemy_boss_skull_king";
    static constexpr const char* ALLY_GROUP = "skull_king_ally_summon";
    static constexpr double ALLY_HUNT_RETARGET_SEC = 0.28;
    static constexpr Color ALLY_TINT{0.72f, 1.0f, 0.75f, 1.0f};
    static constexpr Vector2 ALLY_FOLLOW_OFFSET{48.0f, -6.0f};
    static constexpr double ALLY_FOLLOW_SPEED_MULT = 1.2;
    static constexpr double ALLY_LEASHED_CATCHUP_MULT = 1.7;
    static constexpr double ALLY_FOLLOW_SMOOTH = 9.0;
    static constexpr double ALLY_ARRIVE_SLOWDOWN_DIST = 70.0;

    EnemyBossSkullKing();

    // Depth Scaling
    double depth_hp_mult = 1.0;
    double depth_damage_mult = 1.0;
    double health_multiplier_per_depth = 0.5;
    double damage_multiplier_per_depth = 0.25;
    int64_t damage_late_game_pivot = 30;
    double damage_late_game_accel = 0.005;
    double speed_multiplier_per_depth = 0.06;
    double attack_cooldown_speed_multiplier_per_depth = 0.08;
    double attack_cooldown_min = 0.35;
    double attack_cooldown_max = 1.5;
    double visual_scale = 1.0;
    // Ally Summon
    double ally_recall_distance = 220.0;
    double ally_attack_max_owner_distance = 320.0;
    double ally_health_mult = 50.0;
    double ally_damage_player_mult = 10.0;

    bool apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth = 2) override;
    void configure_as_player_ally(Node2D* owner_player, int64_t star_level) override;
    bool is_player_ally_summon() const override { return _ally.ally_mode; }
    bool is_ally_leashed() const { return _ally.leashed; }
    PlayerBody* get_summon_owner() const { return _ally.get_owner(); }
    double combat_radius() const;

    bool can_start_attack() override;
    void move(Vector2 target_position) override;
    void drop_loot() override;
    void _try_drop_special_loot() override;
    void _update_state_idle(double delta) override;
    void _update_state_chase(double delta) override;
    void _configure_spawned_projectile(Node* shot) override;
    void _tick_ally_hunt(double delta);

protected:
    void _enter_tree() override;

private:
    void _follow_owner();

    BossAllySummon _ally;
    bool _exit_hook = false;
};
