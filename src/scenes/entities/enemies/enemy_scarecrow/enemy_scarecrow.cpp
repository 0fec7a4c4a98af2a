/*
 * Stands as a target that measures the damage it takes, dies and grows back. take_damage() feeds
 * the counters, and _process() handles everything timed by comparing the clock with stored times:
 * the death wait, the growth, the close of the measuring window and the reset after quiet. Death
 * runs from _enter_state_dead() through _finish_death_cleanup() to _respawn() and
 * _enter_state_spawn(), with _death_wait_phase telling which wait is on. A flow id ties a wait to
 * the death that began it, so leaving the tree or restore_after_training_hide() makes it void.
 */
#include "src/scenes/entities/enemies/enemy_scarecrow/enemy_scarecrow.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/deferred.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

QM_REGISTER_SCENE(EnemyScarecrow::SCENE_PATH, EnemyScarecrow)

namespace {

int64_t (*g_clock)() = nullptr;

} // namespace

void EnemyScarecrow::set_clock_for_tests(int64_t (*clock)()) { g_clock = clock; }

int64_t EnemyScarecrow::_now_msec() { return g_clock != nullptr ? g_clock() : int64_t(Time::get_ticks_msec()); }

EnemyScarecrow::EnemyScarecrow() {
    set_name("EnemyScarecrow");
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/enemy_scarecrow/enemy_scarecrow";
    spec.max_health = 1000;
    spec.hurt_size = {14.0f, 24.0f};
    spec.hurt_offset = {0.0f, -12.0f};
    spec.top = -30.0f;
    spec.avoidance = false;
    EnemySceneKit::build(this, spec);
    _label = make_child<Label>();
    _label->set_name("ScoreLabel");
    _label->set_position({-30.0f, -50.0f});
    _label->set_size({60.0f, 16.0f});
    _label->add_theme_font_size_override("font_size", 7);
    _label->add_theme_constant_override("outline_size", 2);
    _label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _shadow = get_node_as<Node2D>("Shadow");
}

// ------------------------------------------------------------------------------------------- entering

void EnemyScarecrow::_enter_tree() {
    // Done before Enemy::_enter_tree(), so the base class starts with the zeroed values, and not
    // repeated after a completed entry, because death sets the collision layer and mask to 0 and a
    // later reading could save those.
    if (!_entered_once) {
        aggro_range = 0.0;
        attack_range = 0.0;
        speed = 0;
        attack_damage = 0;
        coin_drop_amount = 0;
        knockback_force = 0.0;
        _rest_layer = get_collision_layer();
        _rest_mask = get_collision_mask();
    }
    Enemy::_enter_tree();
    // If the set-up did not succeed, _entered_once stays false and the next entry runs all of this
    // again.
    if (_entered_once || !is_set_up()) return;
    _entered_once = true;
    add_to_group(GameGroups::TRAINING_SCARECROW);
    if (hit_area != nullptr) hit_area->enabled_immediate(false);
    _clear_counters();
    // The deferred call may run after the node is gone, so it holds the id and looks the object up
    // again instead of keeping `this`.
    const ObjectID id = get_instance_id();
    call_deferred([id]() {
        auto* s = dynamic_cast<EnemyScarecrow*>(ObjectDB::get_instance(id));
        auto* pm = autoload<PlayerManager>();
        if (s == nullptr || pm == nullptr) return;
        const int64_t saved = pm->get_scarecrow_max_hp();
        // A saved value that is not a sane health counts as never set.
        if (saved > 0 && saved <= MAX_SAVED_HEALTH) s->apply_max_health_override(saved);
    });
}

void EnemyScarecrow::_exit_tree() {
    // A new flow id outdates a wait that was begun earlier; a pending growth is dropped too.
    ++_death_flow_id;
    _death_wait_phase = 0;
    _spawn_until_msec = 0;
    Enemy::_exit_tree();
}

// ------------------------------------------------------------------------------------------- measuring

std::string EnemyScarecrow::format_dps(double dps) {
    // NaN, infinity and negative values count as 0, which comes out as "0.0".
    if (!std::isfinite(dps) || dps < 0.0) dps = 0.0;
    char buf[48];
    if (dps >= 100.0) {
        std::snprintf(buf, sizeof buf, "%.0f", std::round(dps));
        return buf;
    }
    // The range is chosen before rounding: 12.34 gives "12.3", 5.678 gives "5.68", and 9.996
    // rounds to "10.00", which the trimming below makes "10.0".
    std::snprintf(buf, sizeof buf, dps >= 10.0 ? "%.1f" : "%.2f",
                  dps >= 10.0 ? std::round(dps * 10.0) / 10.0 : std::round(dps * 100.0) / 100.0);
    // The shortest form that keeps one decimal: 5.00 -> 5.0, 5.50 -> 5.5.
    std::string out = buf;
    const size_t dot = out.find('.');
    while (dot != std::string::npos && out.size() - dot - 1 > 1 && out.back() == '0') out.pop_back();
    return out;
}

std::string EnemyScarecrow::get_score_text() const {
    const std::string dps = _measure_state == MeasureState::IDLE ? "0" : format_dps(_display_dps);
    const std::string total = _measure_state == MeasureState::IDLE ? "0" : std::to_string(_total_damage);
    if (auto* locale = autoload<LocaleManager>()) return locale->translate_fmt(SCORE_TEXT, {dps, total});
    std::string text = SCORE_TEXT;
    // Without the locale service the placeholders are filled in here. SCORE_TEXT must hold both:
    // find() would otherwise give npos and replace() would throw.
    text.replace(text.find("{0}"), 3, dps);
    text.replace(text.find("{1}"), 3, total);
    return text;
}

void EnemyScarecrow::_refresh_label() {
    if (_label != nullptr) _label->set_text(get_score_text());
}

void EnemyScarecrow::_clear_counters() {
    _measure_state = MeasureState::IDLE;
    _total_damage = 0;
    _window_damage = 0;
    _display_dps = 0.0;
    _window_start_msec = 0;
    _last_damage_msec = 0;
    _refresh_label();
}

bool EnemyScarecrow::is_damageable() const {
    if (active_state == State::SPAWN) return false;
    return Enemy::is_damageable();
}

void EnemyScarecrow::take_damage(int64_t amount, bool is_critical) {
    if (!is_damageable() || health_component == nullptr) return;
    // The health really lost is counted, not the amount asked for: a hit of 100 that takes 30
    // health adds 30.
    const int64_t before = health_component->get_current_health();
    if (amount <= 0) return;
    const ObjectID id = get_instance_id();
    Enemy::take_damage(amount, is_critical);
    // Guards against the object having been freed during the base call; no member may be read
    // before this check.
    if (!ObjectDB::is_valid(id)) return;
    const int64_t dealt = before - health_component->get_current_health();
    // A hit that takes no health, or that leaves the dummy DEAD, does not reach the counters.
    if (dealt <= 0 || active_state == State::DEAD) return;
    const int64_t now = _now_msec();
    _last_damage_msec = now;
    _total_damage += dealt;
    // The first hit after IDLE or DISPLAY opens a new window, while _total_damage runs on until
    // _clear_counters(). _display_dps keeps the last result until this window closes.
    if (_measure_state != MeasureState::RECORDING) {
        _measure_state = MeasureState::RECORDING;
        _window_damage = 0;
        _window_start_msec = now;
    }
    _window_damage += dealt;
    _refresh_label();
}

// ------------------------------------------------------------------------------------------- frames

void EnemyScarecrow::_process(double delta) {
    (void)delta;
    const int64_t now = _now_msec();
    // The death wait.
    if (_death_wait_phase != 0) {
        // A wait whose flow id is out of date belongs to an earlier death and is dropped without
        // effect.
        if (_death_wait_flow_id != _death_flow_id || !is_inside_tree()) {
            _death_wait_phase = 0;
        } else if (now >= _death_wait_deadline_msec) {
            if (_death_wait_phase == 1) {
                // Cleared before the call, because _finish_death_cleanup() sets the phase to 2
                // when the dummy is to respawn.
                _death_wait_phase = 0;
                if (active_state == State::DEAD) _finish_death_cleanup();
            } else {
                _death_wait_phase = 0;
                _respawn();
            }
        }
    }
    // The growth after a respawn.
    if (active_state == State::SPAWN && _spawn_until_msec != 0) {
        if (visuals == nullptr) {
            _spawn_until_msec = 0;
        } else {
            const double left = double(_spawn_until_msec - now);
            // The scale goes from 0 to 1 as the time runs out: 100 ms left of 400 gives 0.75. The
            // clamp covers a late frame, and also a growth begun by _respawn() in this same frame,
            // whose deadline can lie slightly more than 400 ms after `now`.
            const float k = float(std::clamp(1.0 - left / double(SPAWN_GROWTH_MSEC), 0.0, 1.0));
            visuals->set_scale({k, k});
            if (now >= _spawn_until_msec) {
                visuals->set_scale({1.0f, 1.0f});
                if (_shadow != nullptr) {
                    _shadow->set_visible(true);
                    _shadow->set_modulate(Color(1, 1, 1, SHADOW_REST_ALPHA));
                }
                _switch_hurt_area_now(true);
                // Zeroed before the switch, so _enter_state_idle() does not take the growth for an
                // interrupted one and finish it again.
                _spawn_until_msec = 0;
                switch_state(State::IDLE);
            }
        }
    }
    if (_measure_state == MeasureState::RECORDING && _window_start_msec != 0 &&
        now - _window_start_msec >= int64_t(MEASURE_WINDOW_SEC * 1000.0)) {
        // Divided by the fixed window length, not by the time that really passed: hits of 30 and
        // 50 in a one-second window show 80, even if the closing frame comes late.
        _display_dps = double(_window_damage) / MEASURE_WINDOW_SEC;
        _measure_state = MeasureState::DISPLAY;
        _window_damage = 0;
        _window_start_msec = 0;
        _refresh_label();
    }
    // An open window has to close first. _clear_counters() sets _last_damage_msec to 0, so this
    // runs once per pause in the hits.
    if (_last_damage_msec != 0 && _measure_state != MeasureState::RECORDING &&
        now - _last_damage_msec >= int64_t(IDLE_RESET_SEC * 1000.0)) {
        _clear_counters();
        _restore_full_health();
    }
}

void EnemyScarecrow::_physics_process(double delta) {
    (void)delta;
    if (active_state == State::DEAD) return;
    // Cleared at each step so that no push set elsewhere moves the dummy.
    pushback_force = Vector2();
    set_velocity(Vector2());
}

void EnemyScarecrow::move(Vector2 target_position) {
    (void)target_position;
    stop_movement();
}

void EnemyScarecrow::knock_back(Vector2 source_position, double power) {
    (void)source_position;
    (void)power;
}

// ------------------------------------------------------------------------------------------- states

void EnemyScarecrow::_enter_state_idle(State previous_state) {
    // Sent straight to idle while it was still growing in (the spawning staff places a dummy so): the
    // growth ends at once, with its shadow and its hurt area, or it would stand there unhittable.
    if (previous_state == State::SPAWN && _spawn_until_msec != 0) {
        _spawn_until_msec = 0;
        if (visuals != nullptr) visuals->set_scale({1.0f, 1.0f});
        if (_shadow != nullptr) {
            _shadow->set_visible(true);
            _shadow->set_modulate(Color(1, 1, 1, SHADOW_REST_ALPHA));
        }
        _switch_hurt_area_now(true);
    }
    if (animation_player != nullptr && animation_player->has_animation("idle")) animation_player->play("idle");
}

void EnemyScarecrow::_enter_state_spawn() {
    // Only starts the growth: scale, shadow and hurt area are put back by _process(), or by
    // _enter_state_idle() when the growth is cut short.
    if (visuals != nullptr) visuals->set_scale({0.0f, 0.0f});
    if (_shadow != nullptr) _shadow->set_visible(false);
    _switch_hurt_area_now(false);
    _spawn_until_msec = _now_msec() + SPAWN_GROWTH_MSEC;
}

void EnemyScarecrow::_finalize_death() {
    // A second call on a dead dummy must not enter DEAD again, which would restart the death wait.
    if (active_state == State::DEAD) return;
    _switch_hurt_area_now(false);
    switch_state(State::DEAD); // no death event: a scarecrow kill is no kill
}

void EnemyScarecrow::_enter_state_dead() {
    // A fresh id, copied to the wait, marks this death as the current one; whatever raises
    // _death_flow_id afterwards cancels the wait.
    ++_death_flow_id;
    _death_wait_flow_id = _death_flow_id;
    _spawn_until_msec = 0;
    set_death_cleanup_done(false);
    _switch_hurt_area_now(false);
    if (animation_player != nullptr && animation_player->has_animation("death")) animation_player->play("death");
    set_collision_layer(0);
    set_collision_mask(0);
    set_velocity(Vector2());
    _death_wait_phase = 1;
    _death_wait_deadline_msec = _now_msec() + int64_t(std::llround(get_death_wait_sec() * 1000.0));
}

void EnemyScarecrow::_finish_death_cleanup() {
    // The done flag is tested here and set right after, so a second call counts no second kill.
    if (is_death_cleanup_done() || !is_inside_tree() || _death_wait_flow_id != _death_flow_id) return;
    set_death_cleanup_done(true);
    if (auto* achievements = autoload<ScarecrowKillCounter>()) achievements->notify_scarecrow_killed();
    if (respawn_after_death) {
        _death_wait_phase = 2;
        _death_wait_flow_id = _death_flow_id;
        // A negative delay counts as 0; the default of 3.0 gives 3000 ms. _process() calls
        // _respawn() once it is over.
        _death_wait_deadline_msec = _now_msec() + int64_t(std::llround(std::max(0.0, respawn_delay_sec) * 1000.0));
    } else {
        queue_free();
    }
}

// Left empty so that calls to this hook change nothing; the dummy switches its hurt area through
// _switch_hurt_area_now() instead.
void EnemyScarecrow::_set_hurt_area_active(bool enabled) { (void)enabled; }

void EnemyScarecrow::_switch_hurt_area_now(bool enabled) {
    if (hurt_area == nullptr) return;
    hurt_area->set_monitoring(enabled);
    hurt_area->set_monitorable(enabled);
    if (auto* shape = dynamic_cast<CollisionShape2D*>(hurt_area->get_child(0))) shape->set_disabled(!enabled);
    if (enabled) {
        // The saved position is written back as it was, so repeated switching causes no drift.
        const Vector2 p = hurt_area->get_position();
        hurt_area->set_position({p.x + 0.0001f, p.y});
        hurt_area->set_position(p);
    }
}

// ------------------------------------------------------------------------------------------- health

void EnemyScarecrow::apply_max_health_override(int64_t value) {
    if (health_component == nullptr) return;
    if (value > 0) {
        health_component->set_max_health(value);
        health_component->set_current_health(value);
    }
    if (health_bar != nullptr) {
        health_bar->setup_health_bar(double(health_component->get_max_health()));
        health_bar->set_visible(false);
    }
    _clear_counters();
}

void EnemyScarecrow::_restore_full_health() {
    if (active_state == State::DEAD) {
        set_death_cleanup_done(false);
        set_collision_layer(_rest_layer);
        set_collision_mask(_rest_mask);
        _switch_hurt_area_now(true);
        _set_state_directly(State::IDLE);
        _reset_visuals_as_dead();
        if (animation_player != nullptr && animation_player->has_animation("idle")) animation_player->play("idle");
    } else if (active_state == State::HURT) {
        switch_state(State::IDLE);
    }
    if (health_component != nullptr) health_component->set_current_health(health_component->get_max_health());
    if (health_bar != nullptr && health_component != nullptr) {
        health_bar->setup_health_bar(double(health_component->get_max_health()));
        health_bar->set_visible(false);
    }
}

void EnemyScarecrow::_reset_visuals_as_dead() {
    if (visuals != nullptr) visuals->set_scale({0.0f, 0.0f});
    if (_shadow != nullptr) _shadow->set_visible(false);
    if (_body_sprite != nullptr) _body_sprite->set_modulate(Color(1, 1, 1, 1));
    if (alert_sprite != nullptr) alert_sprite->set_modulate(Color(1, 1, 1, 1));
    if (animation_player != nullptr && animation_player->has_animation("RESET")) animation_player->play("RESET");
}

void EnemyScarecrow::_respawn() {
    set_global_position(spawn_point);
    set_collision_layer(_rest_layer);
    set_collision_mask(_rest_mask);
    if (health_component != nullptr) health_component->set_current_health(health_component->get_max_health());
    if (health_bar != nullptr && health_component != nullptr) {
        health_bar->setup_health_bar(double(health_component->get_max_health()));
        health_bar->set_visible(false);
    }
    _clear_counters();
    set_death_cleanup_done(false);
    _switch_hurt_area_now(false);
    // Set directly, so no enter hook runs and the switch below goes from IDLE to SPAWN, not from
    // DEAD. That switch comes last, as it starts the growth on a dummy that is already full, in
    // place and scaled to nothing.
    _set_state_directly(State::IDLE);
    _reset_visuals_as_dead();
    switch_state(State::SPAWN);
}

void EnemyScarecrow::restore_after_training_hide() {
    // Voids a death wait from before the hide, so no respawn follows later.
    ++_death_flow_id;
    _death_wait_phase = 0;
    _death_wait_deadline_msec = 0;
    _spawn_until_msec = 0;
    set_death_cleanup_done(false);
    set_collision_layer(_rest_layer);
    set_collision_mask(_rest_mask);
    _switch_hurt_area_now(true);
    if (health_component != nullptr) health_component->set_current_health(health_component->get_max_health());
    if (health_bar != nullptr && health_component != nullptr) {
        health_bar->setup_health_bar(double(health_component->get_max_health()));
        health_bar->set_visible(false);
    }
    _clear_counters();
    if (visuals != nullptr) visuals->set_scale({1.0f, 1.0f});
    if (_shadow != nullptr) _shadow->set_visible(true);
    if (_body_sprite != nullptr) _body_sprite->set_modulate(Color(1, 1, 1, 1));
    if (alert_sprite != nullptr) alert_sprite->set_modulate(Color(1, 1, 1, 1));
    // Set directly, without the enter hook, so the idle animation has to be started by hand on the
    // next line.
    _set_state_directly(State::IDLE);
    if (animation_player != nullptr && animation_player->has_animation("idle")) animation_player->play("idle");
}
