#pragma once
// EnemyScarecrow: the training dummy. It stands still, never attacks, takes hits through the ordinary
// damage path and shows "DPS: {0}\n总伤: {1}" — the damage of the last one-second window and the
// session's total — on its ScoreLabel. Five quiet seconds heal it and clear the counters. Killed, it
// counts towards the scarecrow achievement (no loot, coins, corpse or death event) and grows back at its
// starting point three seconds after its death animation; it cannot be hit while it grows (400 ms).
// Its windows and waits run on the millisecond clock, so paused time counts; the checks run per frame.

#include <cstdint>

#include "src/scenes/entities/enemies/enemy.hpp"

class Label;

// The achievement service's step for a scarecrow kill (AchievementManager offers it); absent: nothing counts.
class ScarecrowKillCounter {
public:
    virtual ~ScarecrowKillCounter() = default;
    virtual void notify_scarecrow_killed() = 0;
};

class EnemyScarecrow : public Enemy {
    QM_CLASS(EnemyScarecrow, Enemy)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow";
    static constexpr const char* SCORE_TEXT = "DPS: {0}\n总伤: {1}";
    static constexpr double MEASURE_WINDOW_SEC = 1.0;
    static constexpr double IDLE_RESET_SEC = 5.0;
    static constexpr int64_t SPAWN_GROWTH_MSEC = 400;
    static constexpr float SHADOW_REST_ALPHA = 0.5882353f;
    // A saved maximum above this counts as never set.
    static constexpr int64_t MAX_SAVED_HEALTH = 10000000000LL;

    enum class MeasureState { IDLE, RECORDING, DISPLAY };

    EnemyScarecrow();

    bool respawn_after_death = true;
    double respawn_delay_sec = 3.0;

    // Sets the maximum and current health (a value of 0 or less keeps the maximum) and clears the counters.
    void apply_max_health_override(int64_t value);
    // Back from a clone challenge: alive, full, idle, counters cleared; no pending death or growth.
    void restore_after_training_hide();

    // Replaced hooks.
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
    void take_damage(int64_t amount, bool is_critical = false) override;
    bool is_damageable() const override;
    bool can_start_attack() override { return false; }
    bool can_see_player() override { return false; }
    void move(Vector2 target_position) override;
    void knock_back(Vector2 source_position, double power = 1.0) override;
    void update_facing_direction() override {}
    void _enter_state_idle(State previous_state) override;
    void _enter_state_spawn() override;
    void _enter_state_dead() override;
    void _finalize_death() override;
    void _finish_death_cleanup() override;
    void _set_hurt_area_active(bool enabled) override;
    void drop_loot() override {}
    void _try_drop_special_loot() override {}
    void spawn_corpse() override {}
    void spawn_death_particles() override {}

    MeasureState get_measure_state() const { return _measure_state; }
    int64_t get_total_damage() const { return _total_damage; }
    double get_display_dps() const { return _display_dps; }
    std::string get_score_text() const;
    // The number form of the label: whole from 100, one decimal from 10, two below.
    static std::string format_dps(double dps);

    // Milliseconds since start; tests may replace the clock (null restores it).
    static void set_clock_for_tests(int64_t (*clock)());

private:
    static int64_t _now_msec();
    void _clear_counters();
    void _refresh_label();
    void _restore_full_health();
    void _respawn();
    void _reset_visuals_as_dead();
    void _switch_hurt_area_now(bool enabled);
    void _set_state_directly(State s) { active_state = s; }

    Label* _label = nullptr;
    Node2D* _shadow = nullptr;
    uint32_t _rest_layer = 0;
    uint32_t _rest_mask = 0;
    MeasureState _measure_state = MeasureState::IDLE;
    int64_t _total_damage = 0;
    int64_t _window_damage = 0;
    double _display_dps = 0.0;
    int64_t _window_start_msec = 0;
    int64_t _last_damage_msec = 0;
    int64_t _death_flow_id = 0;
    int _death_wait_phase = 0;
    int64_t _death_wait_flow_id = 0;
    int64_t _death_wait_deadline_msec = 0;
    int64_t _spawn_until_msec = 0;
    bool _entered_once = false;
};
