/*
 * Counts the current phase down and swaps day and night when it runs out. setup sets the starting
 * phase directly, without a fade; after that _process, or skip_to_night by day, goes through
 * _begin_day and _begin_night, which set the state, emit the signals and then start the tint and
 * light changes. The light helpers do nothing outside the tree, so setup switches the lights only
 * when the node is already inside it.
 */
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/entities/player/player_body.hpp"

DayNightCycle::DayNightCycle() { set_name("DayNightCycle"); }

void DayNightCycle::setup(CanvasModulate* tint, int64_t start_day, bool start_night) {
    _tint_id = tint != nullptr ? tint->get_instance_id() : ObjectID();
    current_day = std::max<int64_t>(1, start_day);
    if (start_night) {
        is_night = true;
        time_left_sec = night_duration_sec;
        if (tint != nullptr) tint->set_color(night_modulate);
        if (enable_player_light_at_night) _set_player_light(true);
    } else {
        is_night = false;
        time_left_sec = day_duration_sec;
        if (tint != nullptr) tint->set_color(day_modulate);
    }
    _report_progress();
    _set_night_lights(is_night ? 1.0 : 0.0, 0.0);
}

void DayNightCycle::skip_to_night() {
    if (is_night) return;
    _begin_night();
}

void DayNightCycle::_process(double delta) {
    time_left_sec -= delta;
    _progress_accumulator += delta;
    if (_progress_accumulator >= PROGRESS_INTERVAL_SEC) {
        _progress_accumulator = 0.0;
        _report_progress();
    }
    // Overshoot is dropped: with 0.01 s left and a delta of 0.05 the next phase still starts at
    // its full duration, and one frame changes phase at most once.
    if (time_left_sec > 0.0) return;
    if (is_night)
        _begin_day();
    else
        _begin_night();
}

void DayNightCycle::_begin_day() {
    // Phase, time and day change before the first signal, so listeners of day_started already read
    // the new day.
    is_night = false;
    time_left_sec = day_duration_sec;
    current_day += 1;
    day_started.emit();
    phase_changed.emit(false);
    day_changed.emit(current_day);
    _report_progress();
    _fade_tint(day_modulate);
    if (enable_player_light_at_night) _set_player_light(false);
    _set_night_lights(0.0, transition_sec);
}

void DayNightCycle::_begin_night() {
    is_night = true;
    time_left_sec = night_duration_sec;
    night_started.emit();
    phase_changed.emit(true);
    _report_progress();
    _fade_tint(night_modulate);
    if (enable_player_light_at_night) _set_player_light(true);
    _set_night_lights(1.0, transition_sec);
}

void DayNightCycle::_report_progress() {
    // Example: 30 s left of 120 reports a progress of 0.75. The floor of 0.001 avoids a division
    // by zero for a phase without length.
    const double duration = std::max(0.001, is_night ? night_duration_sec : day_duration_sec);
    const double t = std::clamp(time_left_sec, 0.0, duration);
    phase_progress_changed.emit(1.0 - t / duration, is_night, t, duration);
}

void DayNightCycle::_fade_tint(Color target) {
    auto* tint = dynamic_cast<CanvasModulate*>(ObjectDB::get_instance(_tint_id));
    if (tint == nullptr) return;
    // Two running fades would both write the colour, so the old one ends first; the new one sets
    // out from the colour reached so far.
    if (_tint_tween) _tint_tween->kill();
    WeakRef<CanvasModulate> weak(tint);
    _tint_tween = tint->create_tween();
    _tint_tween->tween_property<Color>(
        [weak](Color c) {
            if (CanvasModulate* t = weak.get()) t->set_color(c);
        },
        [weak]() {
            CanvasModulate* t = weak.get();
            return t ? t->get_color() : Color();
        },
        target, std::max(0.05, transition_sec));
}

void DayNightCycle::_set_player_light(bool on) {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    if (auto* player = dynamic_cast<PlayerBody*>(tree->get_first_node_in_group(GameGroups::PLAYER)))
        player->enable_point_light(on);
}

void DayNightCycle::_set_night_lights(double factor, double fade_sec) {
    if (!is_inside_tree()) return;
    if (GameSettings* settings = autoload<GameSettings>()) settings->set_night_light_factor(factor, fade_sec);
}

// Stops a fade that is still running and lets go of its tween.
void DayNightCycle::_exit_tree() {
    if (_tint_tween) {
        _tint_tween->kill();
        _tint_tween.reset();
    }
}
