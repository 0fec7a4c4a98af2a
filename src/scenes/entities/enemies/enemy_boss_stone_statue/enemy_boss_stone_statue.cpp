/*
 * Runs the stone statue's swing, charge and jump as a small state machine inside the ATTACK state.
 * Entering ATTACK picks a kind by distance and sets the first phase, each update advances that
 * kind, and a finished attack switches to IDLE. _phase_timer is shared by the phases and is
 * reloaded at each change: windup left, then dash or flight time, then the time the landing hit
 * stays live. The swing and the landing also share one hit area, so its shape has to return to
 * normal size between them. exit_attack_state resets what an attack changed.
 */
#include "src/scenes/entities/enemies/enemy_boss_stone_statue/enemy_boss_stone_statue.hpp"

#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/entities/enemies/boss_scene.hpp"
#include "src/scenes/entities/enemies/enemy_windup.hpp"

QM_REGISTER_SCENE(EnemyBossStoneStatue::SCENE_PATH, EnemyBossStoneStatue)

namespace {

constexpr BossSceneParts PARTS{
    .name = "EnemyBossStoneStatue",
    .kind = "enemy_boss_stone_statue",
    .body_scale = 0.75f,
    .body_radius = 12.0f,
    .hurt_size = {32.0f, 40.0f},
    .hurt_offset = {0.0f, -22.0f},
    .hit_radius = 18.0f,
    .hit_reach = 20.0f,
    .max_health = 1400,
    .top = -60.0f,
    .agent_radius = 14.0f,
    .speed = 34,
    .attack_damage = 20,
    .attack_range = 40.0,
    .coin_drop_amount = 30,
    .charge_hit_area = true,
    .charge_at = {0.0f, -18.0f},
    .charge_radius = 22.0f,
    // A rock burst and a dust cloud at the feet.
    .landing = true,
};

} // namespace

EnemyBossStoneStatue::EnemyBossStoneStatue() {
    BossSceneNodes nodes = BossScene::build(*this, PARTS);
    _melee_hit_shape = nodes.melee_hit_shape;
    _charge_hit_area = nodes.charge_hit_area;
    _landing = nodes.landing;
}

void EnemyBossStoneStatue::_enter_tree() {
    // Read before Enemy::_enter_tree, which may change both flags, so that re-entering the tree
    // doesn't arm the attacks again.
    const bool first = !is_set_up() && !_resolve_tried;
    Enemy::_enter_tree();
    if (!first) return;
    _landing.set_scale(float(jump_landing_vfx_scale));
    BossConventions::arm_attacks(*this, _charge_hit_area, attack_damage, melee_attack_cooldown);
}

bool EnemyBossStoneStatue::apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth) {
    // One call scales the common stats and both speed registers, and its cooldown divisor then
    // shortens the swing, charge and jump timings, each held above its own minimum.
    const double c =
        BossConventions::scale_dashing_boss(*this, depth_scaling, depth, loot_bonus_per_depth, _charge, &_jump)
            .cooldown_divisor;
    melee_attack_cooldown = BossConventions::scale_cooldown(melee_attack_cooldown, c, melee_cooldown_min);
    BossConventions::scale_dash_timing(c, charge_cooldown, charge_cooldown_min, charge_windup_min, charge_windup_max,
                                       charge_windup_min_floor, charge_windup_max_floor);
    BossConventions::scale_dash_timing(c, jump_cooldown, jump_cooldown_min, jump_windup_min, jump_windup_max,
                                       jump_windup_min_floor, jump_windup_max_floor);
    // Armed again because attack_damage and melee_attack_cooldown have changed since the tree
    // entry handed them over.
    BossConventions::arm_attacks(*this, _charge_hit_area, attack_damage, melee_attack_cooldown);
    return true;
}

bool EnemyBossStoneStatue::can_start_attack() {
    if (attack_cooldown > 0.0 || !BossConventions::has_target(*this)) return false;
    // The swing range gets 15 percent of slack, 44 * 1.15 = 50.6, and the aggro share takes over
    // when larger: an aggro_range of 300 gives 126. The target check above must come before
    // distance_to_player, and the sight check runs last, only for a target in reach.
    const double reach = std::max(melee_attack_range * 1.15, aggro_range * attack_reengage_range_mult);
    return distance_to_player() <= reach && can_see_player();
}

void EnemyBossStoneStatue::update_facing_direction() { BossConventions::face_target(*this); }

EnemyBossStoneStatue::AttackKind EnemyBossStoneStatue::_pick_attack_kind() {
    const double d = distance_to_player();
    if (d <= melee_attack_range) return AttackKind::MELEE;
    if (d > charge_attack_range) return AttackKind::JUMP;
    // Only this middle band moves the index, and nothing resets it between attacks, so the turn
    // survives swings and long jumps. Starting from 0, targets at 200, 200, 30 and 200 px get a
    // jump, a charge, a swing and a jump.
    const AttackKind k = (_attack_cycle_index % 2 == 0) ? AttackKind::JUMP : AttackKind::CHARGE;
    ++_attack_cycle_index;
    return k;
}

// Switching the landing hit off also disables the swing, as both use hit_area, and puts the melee
// shape back to scale 1.
void EnemyBossStoneStatue::_all_hits_off() {
    _set_jump_landing_hit_active(false);
    BossConventions::set_hit_active(_charge_hit_area, false);
}

void EnemyBossStoneStatue::_set_jump_landing_hit_active(bool on) {
    BossConventions::set_hit_active(hit_area, on);
    if (_melee_hit_shape != nullptr) {
        // A shape left at the landing scale would give the next ordinary swing 2.2 times its
        // reach.
        const float s = on ? float(jump_landing_aoe_scale) : 1.0f;
        _melee_hit_shape->set_scale({s, s});
    }
}

void EnemyBossStoneStatue::_start_landing_effect() { _landing.start(attack_anim_speed_mult); }

void EnemyBossStoneStatue::_stop_landing_effect() { _landing.stop(); }

void EnemyBossStoneStatue::_enter_state_attack() {
    BossConventions::play_alert_pop(*this, alert_tween_sec);
    set_velocity(Vector2());
    // The kind is chosen once here and stays fixed until the attack ends, even if the target
    // leaves the range that led to it.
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
    // Jump and charge wind up with the same clip name; _attack_kind decides what happens once the
    // timer runs out.
    case AttackKind::JUMP:
        _attack_phase = AttackPhase::WINDUP;
        _phase_timer =
            BossConventions::start_windup(*this, jump_cooldown, jump_windup_min, jump_windup_max, "charge_attack");
        return;
    case AttackKind::NONE: break;
    }
    _attack_phase = AttackPhase::NONE;
    switch_state(State::IDLE);
}

void EnemyBossStoneStatue::_update_state_attack(double delta) {
    switch (_attack_kind) {
    case AttackKind::MELEE:
        if (!BossConventions::swing_step(*this, melee_hit_start_sec, melee_hit_end_sec)) switch_state(State::IDLE);
        return;
    case AttackKind::CHARGE: _update_charge(delta); return;
    case AttackKind::JUMP: _update_jump(delta); return;
    case AttackKind::NONE: break;
    }
    switch_state(State::IDLE);
}

void EnemyBossStoneStatue::_update_charge(double delta) {
    if (_attack_phase == AttackPhase::WINDUP) {
        _all_hits_off();
        if (!EnemyWindup::tick(*this, _phase_timer, delta)) return;
        // The aim is taken when the windup ends, not when it starts, and is then kept for the
        // whole dash, so the target can sidestep it. The lead time is 0.38 * 0.65 = 0.247 s. At
        // the default speed of 480 a full dash covers about 182 px.
        _charge_direction =
            BossConventions::aim_dash(*this, charge_duration * 0.65, 0.0f, BossConventions::visuals_axis(*this));
        _attack_phase = AttackPhase::DASH;
        _phase_timer = charge_duration;
        if (animation_player != nullptr) {
            animation_player->play("walk");
            animation_player->set_speed_scale(1.45);
        }
        return;
    }
    if (_attack_phase == AttackPhase::DASH) {
        if (BossConventions::dash_frame(*this, _charge_hit_area,
                                        _charge_direction * float(get_effective_charge_speed()), _phase_timer, delta))
            switch_state(State::IDLE);
        return;
    }
    // A charge in any other phase has nothing left to run, so the state is left rather than held.
    switch_state(State::IDLE);
}

void EnemyBossStoneStatue::_update_jump(double delta) {
    switch (_attack_phase) {
    case AttackPhase::WINDUP: {
        if (!EnemyWindup::tick(*this, _phase_timer, delta)) return;
        // Takeoff fixes the landing target and returns the flight time, which reuses the timer
        // that the windup has just emptied.
        _phase_timer = _flight.begin(*this, get_effective_jump_speed());
        _attack_phase = AttackPhase::JUMP;
        if (animation_player != nullptr) {
            if (animation_player->has_animation("RESET")) animation_player->play("RESET");
            animation_player->set_speed_scale(1.25);
        }
        return;
    }
    case AttackPhase::JUMP: {
        // Kept off on each frame of the flight, so the boss hurts nobody through hit_area until it
        // comes down.
        _set_jump_landing_hit_active(false);
        if (!_flight.step(*this, _phase_timer, delta, jump_height)) return;
        _attack_phase = AttackPhase::LANDING;
        _phase_timer = jump_landing_hit_sec;
        _landing_anim_elapsed = 0.0;
        if (animation_player != nullptr) {
            animation_player->play("attack");
            // The floor of 0.1 keeps a zero or negative multiplier from freezing the clip or
            // playing it backwards.
            animation_player->set_speed_scale(std::max(0.1, attack_anim_speed_mult));
        }
        _start_landing_effect();
        _set_jump_landing_hit_active(true);
        return;
    }
    case AttackPhase::LANDING: {
        set_velocity(Vector2());
        _landing_anim_elapsed += delta;
        // The guard makes the hit switch off once, on the frame the timer runs out. At 60 updates
        // a second the 0.12 s hit ends on the 8th landing frame.
        if (_phase_timer > 0.0) {
            _phase_timer -= delta;
            if (_phase_timer <= 0.0) _set_jump_landing_hit_active(false);
        }
        const bool clip_over = animation_player == nullptr || !animation_player->is_playing() ||
                               animation_player->get_current_animation() != "attack";
        // The minimum time holds the boss in place after the hit has ended: at 60 updates a second
        // 0.22 s is reached on the 14th frame. clip_over matters only when jump_landing_hit_sec is
        // set longer than that minimum, where it lets the landing end with its clip.
        if (_landing_anim_elapsed >= jump_landing_anim_min_sec && (_phase_timer <= 0.0 || clip_over)) {
            _set_jump_landing_hit_active(false);
            switch_state(State::IDLE);
        }
        return;
    }
    default:
        // A jump in an unexpected phase may still have wall collision off, so the pass is ended
        // and the boss put back inside the arena before it goes idle.
        _flight.end_obstacle_pass(*this);
        _set_jump_landing_hit_active(false);
        _clamp_to_arena();
        switch_state(State::IDLE);
        return;
    }
}

// Has to work from any phase, including an attack cut short in mid-air, so it undoes everything
// without asking which phase was running. The collision mask and the visual height matter most:
// left as they were, the boss would keep passing through walls or stay drawn above the ground.
// _attack_cycle_index is left alone on purpose of the alternation.
void EnemyBossStoneStatue::exit_attack_state() {
    _flight.end_obstacle_pass(*this);
    _stop_landing_effect();
    _all_hits_off();
    set_velocity(Vector2());
    _attack_kind = AttackKind::NONE;
    _attack_phase = AttackPhase::NONE;
    _phase_timer = 0.0;
    _charge_direction = Vector2();
    _landing_anim_elapsed = 0.0;
    BossConventions::set_visual_height(*this, 0.0f);
    _sync_walk_animation_speed();
    BossConventions::play_alert_shrink(*this, alert_tween_sec);
}
