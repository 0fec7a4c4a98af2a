#pragma once
// EnemyBossCaster ("火莽"): a ranged boss that never touches the target. It keeps a middle distance
// (backs away inside retreat_range, closes in beyond preferred_range) and, whenever its cooldown allows
// and the target stands within danmaku_attack_max_range in sight, winds up and fires one of three bullet
// curtains from its hand, strictly in turn: a circle cross (pairs of interleaved rings), a random spray
// pulled toward the target, and a carousel (one bullet at a time sweeping a full turn). A windup whose
// target walks out of range or behind a wall is broken off (cooldown cleared, the next pattern comes
// next); once firing, a pattern always completes. Shots are EnemyProjectiles that join the boss's layer
// and outlive it. The art faces right.

#include <string>

#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

class EnemyBossCaster : public Enemy {
    QM_CLASS(EnemyBossCaster, Enemy)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_boss_caster/enemy_boss_caster";
    static constexpr const char* PROJECTILE_SCENE =
        "res://scenes/entities/enemies/enemy_boss_caster/enemy_projectile/enemy_projectile";
    static constexpr double ALERT_SEC = 0.2;
    // The point a retreat walks to lies this far from the boss, straight away from the target.
    static constexpr double RETREAT_STEP_PX = 150.0;

    enum class PatternType { CIRCLE_CROSS = 0, RANDOM = 1, CAROUSEL = 2 };
    enum class AttackPhase { WINDUP = 0, FIRING = 1, RECOVER = 2 };

    EnemyBossCaster();

    // Movement.
    double preferred_range = 180.0;
    double retreat_range = 110.0;
    double danmaku_attack_max_range = 220.0;
    // Circle cross.
    int64_t circle_bullet_count = 16;
    int64_t circle_cross_count = 2;
    double circle_wave_gap_sec = 0.28;
    // Random.
    int64_t random_bullet_count = 14;
    double random_fire_interval_sec = 0.07;
    double random_toward_player_bias = 0.4;
    double random_angle_jitter_deg = 35.0;
    // Carousel.
    int64_t carousel_bullet_count = 28;
    double carousel_sweep_deg = 360.0;
    double carousel_fire_interval_sec = 0.07;
    bool carousel_start_toward_player = true;
    // Projectile.
    std::string projectile_scene = PROJECTILE_SCENE;
    double projectile_speed = 80.0;
    // Attack timing.
    double pattern_windup_sec = 0.75;
    double pattern_recover_sec = 1.1;
    double attack_cooldown_sec = 2.8;
    // Depth scaling.
    BossDepthScaling depth_scaling{1.0, 1.0, 0.5, 0.25, 30, 0.005, 0.06, 0.1, 1.65};
    double attack_cooldown_min = 1.35;

    bool apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth = 1) override;

    // Combat not ignored, cooldown over and the target in pattern range.
    bool can_start_attack() override;
    // A live target within danmaku_attack_max_range and in sight.
    bool is_player_in_pattern_range();
    void _update_state_idle(double delta) override;
    void _update_state_chase(double delta) override;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;

    // One pattern step with the frame time; true once the pattern has fired everything.
    bool tick_circle_cross(double delta);
    bool tick_random(double delta);
    bool tick_carousel(double delta);
    // The random spray's angle: uniform, pulled toward the target by the bias along the shorter arc,
    // then jittered.
    double random_angle();
    // One bullet along `dir` from the hand (none without a projectile scene or a parent).
    void fire_bullet(Vector2 dir);

    PatternType get_current_pattern() const { return _current_pattern; }
    AttackPhase get_attack_phase() const { return _attack_phase; }
    double get_phase_timer() const { return _phase_timer; }
    int64_t get_pattern_cycle_index() const { return _pattern_cycle_index; }
    int64_t get_circle_wave_index() const { return _circle_wave_index; }
    int64_t get_random_fired() const { return _random_fired; }
    int64_t get_carousel_index() const { return _carousel_index; }
    double get_carousel_base_angle() const { return _carousel_base_angle; }

protected:
    void _enter_tree() override;

private:
    PatternType _current_pattern = PatternType::CIRCLE_CROSS;
    AttackPhase _attack_phase = AttackPhase::WINDUP;
    double _phase_timer = 0.0;
    int64_t _pattern_cycle_index = 0;
    int64_t _circle_wave_index = 0;
    int64_t _random_fired = 0;
    int64_t _carousel_index = 0;
    double _firing_sub_timer = 0.0;
    double _carousel_base_angle = 0.0;
};
