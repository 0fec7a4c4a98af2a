/*
 * Runs a melee boss that either swings at a close target or charges at a farther one. Entering the
 * attack state picks one of the two and sets a phase, and the per-frame update then advances that
 * phase until it returns the boss to idle. A charge goes through a windup and then a dash, which
 * share one timer and a direction fixed when the windup ends. Leaving the attack clears the phase,
 * timer, direction and hit areas, so the next attack starts from a known state.
 */
#include "src/scenes/entities/enemies/enemy_boss_dark_warrior/enemy_boss_dark_warrior.hpp"

#include <algorithm>

#include "engine/core/rng.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/entities/enemies/boss_scene.hpp"
#include "src/scenes/entities/enemies/enemy_windup.hpp"

QM_REGISTER_SCENE(EnemyBossDarkWarrior::SCENE_PATH, EnemyBossDarkWarrior)

namespace {

// The charge hit area requested here is the one the constructor keeps in _charge_hit_area. The
// melee area is looked up whenever it is needed.
constexpr BossSceneParts PARTS{
    .name = "EnemyBossDarkWarrior",
    .kind = "enemy_boss_dark_warrior",
    .body_scale = 0.72f,
    .body_radius = 11.0f,
    .hurt_size = {26.0f, 44.0f},
    .hurt_offset = {0.0f, -24.0f},
    .hit_radius = 26.0f,
    .hit_reach = 30.0f,
    .max_health = 1600,
    .top = -64.0f,
    .agent_radius = 13.0f,
    .speed = 40,
    .attack_damage = 24,
    .attack_range = 60.0,
    .coin_drop_amount = 35,
    .hand_pivot = true,
    .hand_at = {-12.0f, -30.0f},
    .charge_hit_area = true,
    .charge_at = {0.0f, -20.0f},
    .charge_radius = 22.0f,
};

} // namespace

EnemyBossDarkWarrior::EnemyBossDarkWarrior() {
    const BossSceneNodes nodes = BossScene::build(*this, PARTS);
    _charge_hit_area = nodes.charge_hit_area;
}

void EnemyBossDarkWarrior::_enter_tree() {
    // Read before the base call, which may change what it tests. Later entries into the tree
    // return without arming the attacks again.
    const bool first = !is_set_up() && !_resolve_tried;
    Enemy::_enter_tree();
    if (!first) return;
    BossConventions::arm_attacks(*this, _charge_hit_area, attack_damage, melee_attack_cooldown);
}

void EnemyBossDarkWarrior::_all_hits_off() {
    BossConventions::set_hit_active(BossConventions::find_melee_hit_area(*this), false);
    BossConventions::set_hit_active(_charge_hit_area, false);
}

bool EnemyBossDarkWarrior::apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth) {
    const double c = BossConventions::scale_dashing_boss(*this, depth_scaling, depth, loot_bonus_per_depth, _charge)
                         .cooldown_divisor;
    melee_attack_cooldown = BossConventions::scale_cooldown(melee_attack_cooldown, c, melee_cooldown_min);
    BossConventions::scale_dash_timing(c, charge_cooldown, charge_cooldown_min, charge_windup_min, charge_windup_max,
                                       charge_windup_min_floor, charge_windup_max_floor);
    // Arming comes last so that the hit areas receive the scaled cooldown instead of the earlier
    // one.
    BossConventions::arm_attacks(*this, _charge_hit_area, attack_damage, melee_attack_cooldown);
    return true;
}

// The larger of two distances sets the reach. With a melee range of 60 the first is 69, so a
// target at 65 can start an attack, and _pick_attack_kind then makes it a charge.
bool EnemyBossDarkWarrior::can_start_attack() {
    if (attack_cooldown > 0.0 || !BossConventions::has_target(*this)) return false;
    const double reach = std::max(melee_attack_range * 1.15, aggro_range * attack_reengage_range_mult);
    return distance_to_player() <= reach && can_see_player();
}

void EnemyBossDarkWarrior::update_facing_direction() { BossConventions::face_target(*this); }

EnemyBossDarkWarrior::AttackKind EnemyBossDarkWarrior::_pick_attack_kind() {
    return distance_to_player() <= melee_attack_range ? AttackKind::MELEE : AttackKind::CHARGE;
}

void EnemyBossDarkWarrior::_enter_state_attack() {
    BossConventions::play_alert_pop(*this, alert_tween_sec);
    set_velocity(Vector2());
    _attack_kind = _pick_attack_kind();
    update_facing_direction();
    _all_hits_off();
    switch (_attack_kind) {
    case AttackKind::MELEE:
        _attack_phase = AttackPhase::MELEE;
        BossConventions::start_swing(*this, melee_attack_cooldown, attack_anim_speed_mult);
        return;
    case AttackKind::CHARGE:
        _attack_phase = AttackPhase::WINDUP;
        _phase_timer = BossConventions::start_windup(*this, charge_cooldown, charge_windup_min, charge_windup_max,
                                                     "charge_attack");
        return;
    case AttackKind::NONE: break;
    }
    // Both real attacks have returned by now, so without a picked attack the boss goes back to
    // idle.
    _attack_phase = AttackPhase::NONE;
    switch_state(State::IDLE);
}

void EnemyBossDarkWarrior::_update_state_attack(double delta) {
    if (_attack_phase == AttackPhase::MELEE) {
        if (!BossConventions::swing_step(*this, melee_hit_start_sec, melee_hit_end_sec)) switch_state(State::IDLE);
        return;
    }
    if (_attack_phase == AttackPhase::WINDUP || _attack_phase == AttackPhase::DASH) {
        _update_dash(delta);
        return;
    }
    // A phase with nothing to advance ends the attack, so the boss can't stay stuck in this state.
    switch_state(State::IDLE);
}

void EnemyBossDarkWarrior::_update_dash(double delta) {
    if (_attack_phase == AttackPhase::WINDUP) {
        // Repeated on each windup frame, so neither area can hit before the dash.
        _all_hits_off();
        if (!EnemyWindup::tick(*this, _phase_timer, delta)) return;
        // Aimed once, as the windup ends, so the target can still sidestep the dash. The lead is a
        // share of the dash time: 0.5 s at a share of 0.4 would give 0.2 s.
        _charge_direction = BossConventions::aim_dash(*this, charge_duration * DASH_LEAD_SHARE, 0.001f,
                                                      BossConventions::visuals_axis(*this));
        _attack_phase = AttackPhase::DASH;
        _phase_timer = charge_duration;
        if (animation_player != nullptr) animation_player->play("walk");
        BossConventions::set_anim_speed(*this, DASH_ANIM_SPEED);
        // Dash movement starts on the next update, with the full charge_duration left on the
        // timer.
        return;
    }
    // This dash keeps to the arena every frame.
    if (BossConventions::dash_frame(*this, _charge_hit_area, _charge_direction * float(get_effective_charge_speed()),
                                    _phase_timer, delta, true))
        switch_state(State::IDLE);
}

void EnemyBossDarkWarrior::exit_attack_state() {
    _all_hits_off();
    set_velocity(Vector2());
    _attack_kind = AttackKind::NONE;
    _attack_phase = AttackPhase::NONE;
    _phase_timer = 0.0;
    _charge_direction = Vector2();
    // Undoes the dash's animation speed, which would otherwise carry over into later animations.
    BossConventions::set_anim_speed(*this, 1.0);
    BossConventions::play_alert_shrink(*this, alert_tween_sec);
}
