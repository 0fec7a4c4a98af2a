/*
 * Runs a boss with two attacks: a two-hit melee combo up close, and a wind-up followed by a
 * straight dash from further away. _enter_state_attack() chooses one and records it in
 * _charge_phase, _update_state_attack() carries that phase forward, and exit_attack_state() clears
 * it. _phase_timer serves first the wind-up and then the dash. The melee uses hit_area and the
 * dash _charge_hit_area, and both are switched off when an attack starts and when it ends.
 */
#include "src/scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur.hpp"

#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/entities/enemies/boss_scene.hpp"
#include "src/scenes/entities/enemies/enemy_windup.hpp"

QM_REGISTER_SCENE(EnemyBossMinotaur::SCENE_PATH, EnemyBossMinotaur)

namespace {

// The sheet is drawn at 96 px cells; the body shows at 0.75, so the depth scaling's 1.35 keeps a scaled
// boss inside the boss height band.
constexpr BossSceneParts PARTS{
    .name = "EnemyBossMinotaur",
    .kind = "enemy_boss_minotaur",
    .body_scale = 0.75f,
    .body_radius = 12.0f,
    .hurt_size = {30.0f, 44.0f},
    .hurt_offset = {0.0f, -24.0f},
    .hit_radius = 22.0f,
    .hit_reach = 26.0f,
    .max_health = 900,
    .top = -64.0f,
    .agent_radius = 14.0f,
    .speed = 42,
    .attack_damage = 16,
    .attack_range = 60.0,
    .coin_drop_amount = 25,
    .charge_hit_area = true,
    .charge_at = {0.0f, -20.0f},
    .charge_radius = 24.0f,
};

} // namespace

EnemyBossMinotaur::EnemyBossMinotaur() { _charge_hit_area = BossScene::build(*this, PARTS).charge_hit_area; }

void EnemyBossMinotaur::_enter_tree() {
    // Taken before the base call, which may change these flags, so it tells whether this is the
    // first entry.
    const bool first = !is_set_up() && !_resolve_tried;
    Enemy::_enter_tree();
    if (!first) return;
    BossConventions::arm_attacks(*this, _charge_hit_area, attack_damage, charge_cooldown);
}

void EnemyBossMinotaur::_all_hits_off() {
    BossConventions::set_hit_active(hit_area, false);
    BossConventions::set_hit_active(_charge_hit_area, false);
}

bool EnemyBossMinotaur::apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth) {
    const double c = BossConventions::scale_dashing_boss(*this, depth_scaling, depth, loot_bonus_per_depth, _charge)
                         .cooldown_divisor;
    // The same divisor goes to the melee cooldown and to the dash timings, each with its own
    // minimum.
    melee_attack_cooldown = BossConventions::scale_cooldown(melee_attack_cooldown, c, melee_cooldown_min);
    BossConventions::scale_dash_timing(c, charge_cooldown, charge_cooldown_min, charge_windup_min, charge_windup_max,
                                       charge_windup_min_floor, charge_windup_max_floor);
    // Comes last so that the hit areas are armed with the damage and cooldown as they stand after
    // scaling.
    BossConventions::arm_attacks(*this, _charge_hit_area, attack_damage, charge_cooldown);
    return true;
}

bool EnemyBossMinotaur::can_start_attack() {
    if (attack_cooldown > 0.0 || !BossConventions::has_target(*this)) return false;
    // Attacks start only within a third of the aggro range: a range of 300 would allow them up to
    // 100 px. Sight is checked last, only for a target that is near enough.
    return distance_to_player() <= aggro_range / 3.0 && can_see_player();
}

// The art faces left: mirrored while the target is at or right of the boss.
void EnemyBossMinotaur::update_facing_direction() { BossConventions::face_target(*this); }

bool EnemyBossMinotaur::is_in_combo_window(double t) const {
    // Each window includes its start and excludes its end, so at exactly melee_combo_hit1_end_sec
    // the first hit is already over.
    return (t >= melee_combo_hit1_start_sec && t < melee_combo_hit1_end_sec) ||
           (t >= melee_combo_hit2_start_sec && t < melee_combo_hit2_end_sec);
}

void EnemyBossMinotaur::_enter_state_attack() {
    BossConventions::play_alert_pop(*this, ALERT_TWEEN_SEC);
    set_velocity(Vector2());
    // Decided once per attack: a target that steps out of range afterwards does not turn the melee
    // into a charge. The matching cooldown is set here at the start, not when the attack finishes.
    if (distance_to_player() <= melee_attack_range) {
        attack_cooldown = melee_attack_cooldown;
        _charge_phase = ChargePhase::MELEE;
        update_facing_direction();
        _all_hits_off();
        if (animation_player != nullptr) animation_player->play("attack");
        return;
    }
    attack_cooldown = charge_cooldown;
    _charge_phase = ChargePhase::WINDUP;
    // A fresh random length each time, so the moment of the dash varies.
    _phase_timer = randf_range(charge_windup_min, charge_windup_max);
    _all_hits_off();
    if (animation_player != nullptr)
        animation_player->play(animation_player->has_animation("confused") ? "confused" : "idle");
}

void EnemyBossMinotaur::_update_state_attack(double delta) {
    switch (_charge_phase) {
    case ChargePhase::MELEE: {
        set_velocity(Vector2());
        update_facing_direction();
        // Also false when there is no animation player or another clip has taken over, so the
        // attack falls back to idle instead of waiting for an end that never comes.
        const bool swinging = animation_player != nullptr && animation_player->is_playing() &&
                              animation_player->get_current_animation() == "attack";
        if (swinging && hit_area != nullptr) {
            // The clip position drives the hit area, which is therefore off before, between and
            // after the two swings.
            hit_area->enabled(is_in_combo_window(animation_player->get_current_animation_position()));
        }
        if (!swinging) {
            BossConventions::set_hit_active(hit_area, false);
            switch_state(State::IDLE);
        }
        return;
    }
    case ChargePhase::WINDUP: {
        _all_hits_off();
        if (!EnemyWindup::tick(*this, _phase_timer, delta)) return;
        // Used when the target has been lost during the wind-up: the boss then dashes to the
        // right.
        Vector2 dir(1.0f, 0.0f);
        if (BossConventions::has_target(*this)) {
            const Vector2 to = get_player()->get_global_position() - get_global_position();
            // A target at exactly the boss's position gives a zero vector with no direction, so
            // the facing axis is used.
            if (to.length_squared() > 0.0f)
                dir = to;
            else
                dir = BossConventions::visuals_axis(*this);
        }
        // Fixed for the whole dash, which does not follow the target. An offset of (30, 40)
        // becomes (0.6, 0.8), so distance has no effect on speed.
        _charge_direction = dir.normalized();
        _charge_phase = ChargePhase::DASH;
        _phase_timer = charge_duration;
        if (animation_player != nullptr) animation_player->play("walk");
        return;
    }
    case ChargePhase::DASH: {
        // A true result ends the dash. The speed is read again on every update, so a change to it
        // acts in mid-dash.
        if (BossConventions::dash_frame(*this, _charge_hit_area,
                                        _charge_direction * float(get_effective_charge_speed()), _phase_timer, delta))
            switch_state(State::IDLE);
        return;
    }
    // No attack has been chosen, so the boss goes back to idle instead of staying in the attack
    // state.
    case ChargePhase::NONE:
        _all_hits_off();
        switch_state(State::IDLE);
        return;
    }
}

void EnemyBossMinotaur::exit_attack_state() {
    // Cleans up after whichever phase was running, so no hit area, speed or dash direction carries
    // over into the next state.
    _all_hits_off();
    set_velocity(Vector2());
    _charge_phase = ChargePhase::NONE;
    _phase_timer = 0.0;
    _charge_direction = Vector2();
    BossConventions::play_alert_shrink(*this, ALERT_TWEEN_SEC);
}
