#pragma once
// EnemyBossEye ("Vhorrun之眼"): a flying eye that collides with nothing, hovers on a ring round its target
// (the orbit's direction fixed by the parity of its instance id) and attacks only by runs of dashes: a
// windup, then 3 dashes aimed ahead of the target with short pauses (5 when the run starts at 45 %
// health or less; enraged pauses are shorter and enraged dashes faster). Item summons make it a hostile
// boss or the player's ally: the ally hunts the enemies near its owner on a 200 px leash, its hits count
// as the owner's, and it drops nothing. The body sprite alone turns toward the target; it never mirrors.

#include "src/scenes/entities/enemies/boss_ally_summon.hpp"
#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

class HitArea2D;

class EnemyBossEye : public Enemy {
    QM_CLASS(EnemyBossEye, Enemy)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_boss_eye/enemy_boss_eye";
    static constexpr const char* ALLY_GROUP = "eye_ally_summon";
    static constexpr double ALLY_HUNT_RETARGET_SEC = 0.28;
    static constexpr double ALLY_FOLLOW_SPEED_MULT = 1.35;
    static constexpr double ALLY_LEASHED_CATCHUP_MULT = 1.7;
    static constexpr Color ALLY_TINT{0.62f, 1.0f, 0.82f, 1.0f};
    static constexpr Color HOSTILE_TINT{1.0f, 0.55f, 0.55f, 1.0f};
    static constexpr Vector2 ALLY_FOLLOW_OFFSET{42.0f, -10.0f};
    static constexpr double TARGET_LEAD_MAX_SEC = 0.45;

    enum class ChargePhase { NONE, WINDUP, DASH, DASH_PAUSE };

    EnemyBossEye();

    // Charge
    double charge_attack_range = 520.0;
    double charge_windup_min = 0.55;
    double charge_windup_max = 0.85;
    double charge_speed = 380.0;
    double max_charge_speed = 520.0;
    double charge_duration = 0.72;
    double charge_cooldown = 2.6;
    int charge_dash_count = 3;
    double charge_dash_pause_sec = 0.22;
    double windup_hover_speed_mult = 1.35;
    double pause_hover_speed_mult = 1.1;
    double charge_aim_lead_sec = 0.28;
    double hover_standoff_min = 110.0;
    double hover_orbit_band = 28.0;
    double hover_orbit_speed_mult = 1.05;
    double aim_turn_speed = 12.0;
    double ally_recall_distance = 200.0;
    double ally_attack_max_owner_distance = 300.0;
    // Enrage
    double enrage_health_ratio = 0.45;
    int enrage_dash_count = 5;
    double enrage_charge_speed_mult = 1.18;
    double enrage_dash_pause_sec = 0.14;
    double enrage_windup_scale = 0.75;
    // Depth scaling
    BossDepthScaling depth_scaling{1.0, 1.0, 0.5, 0.25, 30, 0.005, 0.08, 0.1, 1.35};
    double charge_cooldown_min = 1.1;
    double charge_windup_min_floor = 0.22;
    double charge_windup_max_floor = 0.36;

    void configure_as_hostile_summon() override;
    void configure_as_player_ally(Node2D* owner_player, int64_t star_level) override;
    bool is_player_ally_summon() const override { return _ally.ally_mode; }
    bool is_item_summon() const { return _ally.item_summon; }
    bool is_ally_leashed() const { return _ally.leashed; }
    PlayerBody* get_summon_owner() const { return _ally.get_owner(); }
    bool apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth = 1) override;

    void register_base_charge_speed();
    double get_effective_charge_speed();
    void multiply_charge_speed(double mult);
    bool is_enraged() const;
    int planned_dashes() const;
    double next_windup_sec();
    double pause_sec() const;
    double combat_radius() const;
    int get_orbit_sign() const { return _orbit_sign; }

    bool can_start_attack() override;
    void move(Vector2 target_position) override;
    void update_facing_direction() override;
    void _update_state_idle(double delta) override;
    void _update_state_chase(double delta) override;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;
    void drop_loot() override;
    void _try_drop_special_loot() override;
    void _play_enemy_attack_sfx() override;

    // One hunt step of the ally (retargets at once with 0).
    void _tick_ally_hunt(double delta);
    // The hover of the chase, windup and pauses at `factor` of the move speed.
    void _hover(Vector2 target_position, double factor);

    ChargePhase get_charge_phase() const { return _charge_phase; }
    int get_dashes_done() const { return _charge_dashes_done; }
    int get_planned_charge_dashes() const { return _planned_charge_dashes; }
    Vector2 get_charge_direction() const { return _charge_direction; }
    HitArea2D* get_charge_hit_area() const { return _charge_hit_area; }
    Node2D* get_body_sprite() const { return _body; }

protected:
    void _enter_tree() override;

private:
    void _begin_dash();
    void _end_run();
    void _follow_owner(double factor);
    void _engage_enemy(Vector2 target_position, double factor);
    void _fly(Vector2 velocity);
    void _turn_body_toward(Vector2 point, bool at_once);
    void _set_dash_hit(bool on);
    void _tint(Color c);

    BossAllySummon _ally;
    ChargePhase _charge_phase = ChargePhase::NONE;
    double _phase_timer = 0.0;
    Vector2 _charge_direction;
    int _charge_dashes_done = 0;
    int _planned_charge_dashes = 3;
    double _base_charge_speed = 0.0;
    int _orbit_sign = 1;
    bool _exit_hook = false;
    bool _dash_hit_on = false;
    HitArea2D* _charge_hit_area = nullptr;
    Node2D* _body = nullptr;
};
