#pragma once
// DayNightCycle: the clock of the outer island. It alternates a day phase and a night phase
// (`day_duration_sec`, `night_duration_sec`), counts survival days (up by one at each dawn), tints the
// level, switches the player's light and the night-only decorative lights, and reports the phase and its
// progress. A fresh island starts in the night of day 1. It stands still while the level is detached.
//
// Signal order at dawn: day_started, phase_changed(false), day_changed(day); at dusk: night_started,
// phase_changed(true). Listeners (the night spawner's boss, the game scene's music) rely on it.

#include <cstdint>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/tween.hpp"

class CanvasModulate;

class DayNightCycle : public Node {
    QM_CLASS(DayNightCycle, Node)

public:
    static constexpr double PROGRESS_INTERVAL_SEC = 0.2;

    DayNightCycle();

    double day_duration_sec = 120.0;
    double night_duration_sec = 120.0;
    double transition_sec = 2.5;
    Color day_modulate{1.0f, 1.0f, 1.0f, 1.0f};
    Color night_modulate{0.101f, 0.125f, 0.231f, 1.0f};
    bool enable_player_light_at_night = true;
    bool start_at_night = true;

    bool is_night = false;
    double time_left_sec = 0.0;
    int64_t current_day = 1;

    // Binds the tint and sets the start state; emits only a progress report.
    void setup(CanvasModulate* tint, int64_t start_day = 1, bool start_night = true);
    // By day: ends the day now. At night: nothing.
    void skip_to_night();

    void _process(double delta) override;
    void _exit_tree() override;

    Signal<> day_started;
    Signal<> night_started;
    Signal<bool> phase_changed;
    Signal<int64_t> day_changed;
    // progress 0..1, is_night, time_left_sec, duration_sec
    Signal<double, bool, double, double> phase_progress_changed;

private:
    void _begin_day();
    void _begin_night();
    void _report_progress();
    void _fade_tint(Color target);
    void _set_player_light(bool on);
    void _set_night_lights(double factor, double fade_sec);

    ObjectID _tint_id;
    Ref<Tween> _tint_tween;
    double _progress_accumulator = 0.0;
};
