/*
 * Runs an attack in two stages: entering ATTACK starts a windup timer, the update counts it down,
 * fixes a direction and then dashes along it until the step helper reports the end. The phase, the
 * timer and the direction are shared by these steps and cleared by exit_attack_state. The speed
 * methods record a base charge speed on first use, so that repeated multipliers stay bounded by
 * that base.
 */
#include "src/scenes/entities/enemies/enemy_charger/enemy_charge_base.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/animation_player.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/effects/enemy_death_burst/enemy_death_burst.hpp"
#include "src/scenes/entities/enemies/enemy_windup.hpp"

EnemyChargeBase::EnemyChargeBase(const EnemySceneSpec& spec) {
    EnemySceneKit::build(this, spec);
    death_packed = EnemyDeathBurst::SCENE_PATH;
}

void EnemyChargeBase::_enter_tree() {
    // Taken before Enemy::_enter_tree runs, so that the test describes the state on arrival and
    // not what the base call leaves behind.
    const bool first = !is_set_up() && !_resolve_tried;
    Enemy::_enter_tree();
    if (!first) return;
    EnemyWindup::order_bounds(charge_windup_min, charge_windup_max);
    if (is_set_up() && (hit_area == nullptr || alert_sprite == nullptr))
        push_error("EnemyChargeBase: " + get_name() + " needs its HitArea2D and AlertSprite; the charge does no harm");
}

void EnemyChargeBase::register_base_charge_speed() {
    // A positive base doubles as the mark that it was recorded; the floor of 1.0 below makes sure
    // the first call leaves one.
    if (_base_charge_speed > 0.0) return;
    _base_charge_speed = std::max(1.0, std::isfinite(charge_speed) ? charge_speed : 1.0);
}

void EnemyChargeBase::multiply_charge_speed(double mult) {
    register_base_charge_speed();
    if (!std::isfinite(mult)) return;
    // The cap is applied last and so wins over the floor of 1. With the default speed of 250, a
    // factor of 2 asks for 500 and gets at most 420.
    const double cap = std::min(max_charge_speed, _base_charge_speed * MAX_MOVE_SPEED_MULT);
    charge_speed = std::min(std::max(1.0, charge_speed * mult), cap);
}

double EnemyChargeBase::get_effective_charge_speed() {
    register_base_charge_speed();
    // Clamped again on reading, because charge_speed is a public field and can be written without
    // going through multiply_charge_speed.
    return std::min(charge_speed, std::min(max_charge_speed, _base_charge_speed * MAX_MOVE_SPEED_MULT));
}

bool EnemyChargeBase::can_start_attack() {
    if (_should_ignore_player_combat()) return false;
    return attack_cooldown <= 0.0 && distance_to_player() <= aggro_range / 3.0 && can_see_player();
}

void EnemyChargeBase::update_facing_direction() { Enemy::update_facing_direction(); }

void EnemyChargeBase::_enter_state_attack() {
    _charge_phase = ChargePhase::WINDUP;
    _phase_timer = EnemyWindup::begin(*this, charge_cooldown, charge_windup_min, charge_windup_max, "confused", "idle");
}

void EnemyChargeBase::_update_state_attack(double delta) {
    if (_charge_phase == ChargePhase::WINDUP) {
        if (!EnemyWindup::tick(*this, _phase_timer, delta)) return;
        // Without a live player the dash goes right. A player on almost the same spot gives no
        // usable direction, so the sign of the visuals' x scale decides instead.
        Vector2 dir(1.0f, 0.0f);
        if (Node2D* p = get_player(); p != nullptr && !p->is_queued_for_deletion()) {
            const Vector2 to = p->get_global_position() - get_global_position();
            if (to.length_squared() > 0.001f)
                dir = to.normalized();
            else if (visuals != nullptr)
                dir = Vector2(visuals->get_scale().x < 0.0f ? -1.0f : 1.0f, 0.0f);
        }
        // Fixed once for the whole dash: the charge does not follow a player who steps aside.
        _charge_direction = dir;
        _charge_phase = ChargePhase::DASH;
        _phase_timer = charge_duration;
        if (animation_player != nullptr) animation_player->play("walk");
        return;
    }
    if (_charge_phase == ChargePhase::DASH) {
        if (hit_area != nullptr) hit_area->enabled(true);
        // The speed is read anew on each tick, so a multiplier applied during the dash takes
        // effect at once.
        if (EnemyWindup::dash_step(*this, _charge_direction * float(get_effective_charge_speed()), _phase_timer,
                                   delta)) {
            if (hit_area != nullptr) hit_area->enabled(false);
            switch_state(State::IDLE);
        }
        return;
    }
    // Reached when ATTACK is updated with no phase set; going back to IDLE keeps the enemy from
    // staying in ATTACK without a timer.
    if (hit_area != nullptr) hit_area->enabled(false);
    switch_state(State::IDLE);
}

void EnemyChargeBase::exit_attack_state() {
    set_velocity(Vector2());
    _charge_phase = ChargePhase::NONE;
    _phase_timer = 0.0;
    _charge_direction = Vector2();
    if (hit_area != nullptr) hit_area->enabled(false);
    EnemyWindup::shrink_alert(*this);
}
