#pragma once
// EnemyBossHellCat: a boss that fights mostly at range. An eight-slot pattern (bullet, bullet, grenade,
// bullet, charge, bullet, grenade, charge), corrected by distance and sight, picks each attack:
//   - a burst of 10 burning bullets fanned over bullet_spread_deg while it keeps its distance;
//   - a volley of 3 grenades thrown in a rough ring round the target's spot a little ahead;
//   - a special attack: a charge within 85 px, a jump beyond 340 px, alternating between, the jump
//     landing with the melee hit shape scaled 2.2x and a blast effect, the wall bit of its mask cleared
//     during the flight and restored on every way out.
// Between attacks it closes in beyond preferred_range, backs off inside retreat_range and steps out of
// the target's row and column. Spawners mark it a boss and call apply_dungeon_depth_scaling once. The art
// faces left.
//
// Part files: enemy_boss_hell_cat.cpp (set-up, scaling, choice, chase), enemy_boss_hell_cat_attacks.cpp
// (the four attacks and their exits).

#include <string>

#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

class AudioStreamPlayer;
class CollisionShape2D;
class HitArea2D;

class EnemyBossHellCat : public Enemy {
    QM_CLASS(EnemyBossHellCat, Enemy)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_boss_hell_cat/enemy_boss_hell_cat";
    static constexpr const char* SFX_GATLING_BURST = "机枪声2";
    static constexpr int _PATTERN_LENGTH = 8;

    enum class AttackKind { NONE, BULLET, GRENADE, CHARGE, JUMP };
    enum class AttackPhase { NONE, BULLET, WINDUP, FIRING, RECOVER, DASH, JUMP, LANDING };
    static constexpr AttackKind _ATTACK_PATTERN[_PATTERN_LENGTH] = {
        AttackKind::BULLET, AttackKind::BULLET, AttackKind::GRENADE, AttackKind::BULLET,
        AttackKind::CHARGE, AttackKind::BULLET, AttackKind::GRENADE, AttackKind::CHARGE};

    EnemyBossHellCat();

    // Bullet (normal attack)
    std::string bullet_scene;
    double bullet_attack_range = 500.0;
    double bullet_attack_cooldown = 1.15;
    int bullet_burst_count = 10;
    double bullet_burst_start_sec = 0.12;
    double bullet_burst_gap_sec = 0.09;
    double bullet_spread_deg = 6.0;
    double bullet_damage_ratio = 0.12;
    double bullet_speed = 300.0;
    double bullet_lead_sec = 0.08;
    double bullet_attack_move_speed_mult = 0.3;
    double bullet_burn_damage_ratio = 0.25;
    double bullet_burn_duration = 3.0;
    double bullet_burn_apply_chance = 1.0;
    // Grenade (skill)
    std::string grenade_scene;
    double skill_damage_mult = 1.0;
    double grenade_attack_range = 500.0;
    double grenade_attack_cooldown = 2.2;
    double grenade_windup_sec = 0.55;
    double grenade_recover_sec = 0.42;
    double grenade_cooldown_min = 1.0;
    int grenade_count = 3;
    double grenade_throw_gap_sec = 0.22;
    double grenade_arc_height = 52.0;
    double grenade_flight_duration = 0.58;
    double grenade_spread_radius = 32.0;
    double grenade_lead_sec = 0.18;
    double grenade_explosion_radius = 50.0;
    // Movement, lanes
    double preferred_range = 220.0;
    double retreat_range = 115.0;
    double y_lane_align_tolerance = 18.0;
    double y_lane_align_speed_mult = 1.35;
    double x_lane_align_tolerance = 28.0;
    double x_lane_align_speed_mult = 1.25;
    // Charge (special); the speed and its cap live in the register below
    double charge_attack_range = 340.0;
    double charge_windup_min = 1.0;
    double charge_windup_max = 1.5;
    double charge_duration = 0.38;
    double charge_cooldown = 2.5;
    // Jump (special)
    double jump_attack_min_range = 85.0;
    double jump_windup_min = 1.0;
    double jump_windup_max = 2.0;
    double jump_height = 44.0;
    double jump_landing_hit_sec = 0.12;
    double jump_cooldown = 2.8;
    double jump_landing_anim_min_sec = 0.22;
    double jump_landing_aoe_scale = 2.2;
    double jump_landing_vfx_scale = 1.65;
    double boss_collision_radius = 48.0;
    // Combat feel
    double attack_anim_speed_mult = 1.38;
    double alert_tween_sec = 0.12;
    double attack_reengage_range_mult = 0.42;
    // Depth scaling
    BossDepthScaling depth_scaling{1.0, 1.0, 0.5, 0.25, 30, 0.005, 0.08, 0.1, 1.4};
    double bullet_cooldown_min = 0.42;
    double charge_cooldown_min = 0.95;
    double jump_cooldown_min = 1.1;
    double charge_windup_min_floor = 0.32;
    double charge_windup_max_floor = 0.46;
    double jump_windup_min_floor = 0.52;
    double jump_windup_max_floor = 0.64;

    bool apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth = 1) override;
    void apply_bullet_burn_to_player(Node* player) override;
    void prepare_island_boss_navigation() override { Enemy::prepare_island_boss_navigation(); }

    // The charge and jump speed registers.
    double get_charge_speed() const { return _charge.speed; }
    void set_charge_speed(double v) { _charge.speed = v; }
    double get_max_charge_speed() const { return _charge.max_speed; }
    void register_base_charge_speed() { _charge.register_base(); }
    void multiply_charge_speed(double mult) { _charge.multiply(mult); }
    double get_effective_charge_speed() { return _charge.effective(); }
    double get_jump_speed() const { return _jump.speed; }
    void set_jump_speed(double v) { _jump.speed = v; }
    double get_max_jump_speed() const { return _jump.max_speed; }
    void register_base_jump_speed() { _jump.register_base(); }
    void multiply_jump_speed(double mult) { _jump.multiply(mult); }
    double get_effective_jump_speed() { return _jump.effective(); }

    // Cooldown over, within the engage range, in sight (the player alive).
    bool can_start_attack() override;
    double get_engage_range() const;
    // Mirrors the left-facing art toward the target and aims the melee hit area.
    void update_facing_direction() override;
    void _update_state_idle(double delta) override;
    void _update_state_chase(double delta) override;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;
    void _exit_tree() override;

    // The pattern slot's kind resolved by distance and sight (advances the cycle and may flip the toggle).
    AttackKind _pick_attack_kind();
    AttackKind _resolve_special(double distance);
    Vector2 _predict_player_position(double lead_sec) const;
    // Fires bullet i of n now; answers the bullet (none without a scene or a parent).
    Node2D* _fire_bullet(int index, int count);
    // Throws grenade i of n now; answers the grenade.
    Node2D* _throw_grenade(int index, int count);
    int64_t get_skill_damage() const;
    int64_t get_bullet_damage() const;

    AttackKind get_attack_kind() const { return _attack_kind; }
    AttackPhase get_attack_phase() const { return _attack_phase; }
    int get_attack_cycle_index() const { return _attack_cycle_index; }
    bool get_special_toggle() const { return _special_toggle; }
    int get_bullet_burst_index() const { return _bullet_burst_index; }
    int get_grenade_throw_index() const { return _grenade_throw_index; }
    bool is_passing_obstacles() const { return _flight.passes_obstacles; }
    Vector2 get_target_jump_position() const { return _flight.target; }
    double get_jump_duration() const { return _flight.duration; }
    HitArea2D* get_charge_hit_area() const { return _charge_hit_area; }
    bool is_gun_sound_playing() const;
    bool is_landing_blast_on() const { return _landing_blast_on; }

protected:
    void _enter_tree() override;

private:
    bool _in_range_and_sight(double range);
    void _update_bullet(double delta);
    void _update_grenade(double delta);
    void _update_charge(double delta);
    void _update_jump(double delta);
    void _combat_positioning(double f, double delta);
    bool _in_lane(bool& row, bool& column) const;
    void _lane_separation(double f, double delta);
    void _slide(Vector2 v);
    void _start_gun_sound();
    void _stop_gun_sound();
    void _set_landing_blast(bool on);
    void _play_landing_effect();
    void _stop_landing_effect();
    Vector2 _facing_axis() const;

    BossDashSpeed _charge{480.0, 480.0, 0.0};
    BossDashSpeed _jump{360.0, 450.0, 0.0};
    AttackKind _attack_kind = AttackKind::NONE;
    AttackPhase _attack_phase = AttackPhase::NONE;
    double _phase_timer = 0.0;
    int _attack_cycle_index = 0;
    bool _special_toggle = false;
    Vector2 _charge_direction;
    BossConventions::BossJumpFlight _flight;
    double _landing_anim_elapsed = 0.0;
    double _firing_sub_timer = 0.0;
    int _grenade_throw_index = 0;
    int _bullet_burst_index = 0;
    double _bullet_burst_elapsed = 0.0;
    bool _bullet_burst_started = false;
    bool _landing_blast_on = false;
    double _x_separation_sign = 1.0;
    double _y_separation_sign = 1.0;
    double _x_separation_swap_timer = 1.0;
    double _y_separation_swap_timer = 1.0;

    AudioStreamPlayer* _machine_gun_player = nullptr;
    HitArea2D* _charge_hit_area = nullptr;
    CollisionShape2D* _melee_hit_shape = nullptr;
    Node2D* _muzzle = nullptr;
    Node2D* _hand_pivot = nullptr;
    BossConventions::BossLandingVfx _landing;
};
