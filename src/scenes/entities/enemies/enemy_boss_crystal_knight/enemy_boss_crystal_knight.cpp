/*
 * Runs a boss that keeps a middle distance from its target and mixes four attacks: a swing, two
 * shot patterns, a dash and a leap that strikes on landing. Idle and chase decide when to attack;
 * on entry the attack state picks one kind and sets its first phase. From then on _attack_kind
 * chooses the update method, and _attack_phase with _phase_timer carries it from wind-up to its
 * end. The swing and the landing share one hit shape, and exit_attack_state puts back the shared
 * state, so a new phase or hit area needs its reset there too.
 */
#include "src/scenes/entities/enemies/enemy_boss_crystal_knight/enemy_boss_crystal_knight.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/entities/enemies/boss_scene.hpp"
#include "src/scenes/entities/enemies/enemy_windup.hpp"

QM_REGISTER_SCENE(CrystalKnight::SCENE_PATH, CrystalKnight)

namespace {

// Playback speeds for the clips shown during the dash and the leap; exit_attack_state sets the
// speed back to 1.0, so they do not carry over into walking.
constexpr double DASH_ANIM_SPEED = 1.45;
constexpr double JUMP_ANIM_SPEED = 1.25;

// Designated initialisers must follow the member order of BossSceneParts, so a new entry has to go
// in at its declared place.
constexpr BossSceneParts PARTS{
    .name = "CrystalKnight",
    .kind = "enemy_boss_crystal_knight",
    .body_scale = 0.72f,
    .body_radius = 11.0f,
    .hurt_size = {26.0f, 44.0f},
    .hurt_offset = {0.0f, -24.0f},
    .hit_radius = 18.0f,
    .hit_reach = 20.0f,
    .max_health = 1800,
    .top = -64.0f,
    .agent_radius = 13.0f,
    .speed = 38,
    .attack_damage = 24,
    .attack_range = 40.0,
    .coin_drop_amount = 40,
    .hand_pivot = true,
    .hand_at = {-12.0f, -30.0f},
    .charge_hit_area = true,
    .charge_at = {0.0f, -20.0f},
    .charge_radius = 22.0f,
    .landing = true,
};

Vector2 unit_at(double a) { return Vector2(float(std::cos(a)), float(std::sin(a))); }

} // namespace

// The nodes are built in the constructor, and the pointers kept here are what the attack code
// later switches on and off. The melee shape is null-checked before use.
CrystalKnight::CrystalKnight() {
    const BossSceneNodes nodes = BossScene::build(*this, PARTS);
    _melee_hit_shape = nodes.melee_hit_shape;
    _charge_hit_area = nodes.charge_hit_area;
    _landing = nodes.landing;
}

// The condition is read before the base call, so it describes the node as it arrived. A knight
// that enters the tree again after being set up skips the landing scale and the arming.
void CrystalKnight::_enter_tree() {
    const bool first = !is_set_up() && !_resolve_tried;
    Enemy::_enter_tree();
    if (!first) return;
    _landing.set_scale(float(jump_landing_vfx_scale));
    BossConventions::arm_attacks(*this, _charge_hit_area, attack_damage, ranged_cooldown);
}

// One divisor from the shared scaling shortens every cooldown, each with its own minimum, so deep
// floors cannot bring them down to nothing. Results are written back over the same fields, so a
// second call would start from already shortened values.
bool CrystalKnight::apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth) {
    const double c =
        BossConventions::scale_dashing_boss(*this, depth_scaling, depth, loot_bonus_per_depth, _charge, &_jump)
            .cooldown_divisor;
    ranged_cooldown = BossConventions::scale_cooldown(ranged_cooldown, c, ranged_cooldown_min);
    melee_attack_cooldown = BossConventions::scale_cooldown(melee_attack_cooldown, c, melee_cooldown_min);
    BossConventions::scale_dash_timing(c, charge_cooldown, charge_cooldown_min, charge_windup_min, charge_windup_max,
                                       charge_windup_min_floor, charge_windup_max_floor);
    BossConventions::scale_dash_timing(c, jump_cooldown, jump_cooldown_min, jump_windup_min, jump_windup_max,
                                       jump_windup_min_floor, jump_windup_max_floor);
    // Arming is repeated because it takes the damage and the ranged cooldown as arguments, and the
    // cooldown has just changed.
    BossConventions::arm_attacks(*this, _charge_hit_area, attack_damage, ranged_cooldown);
    return true;
}

// The reach is the widest of three distances, so raising any one of them can make the knight
// attack from further away. The target check comes before the distance is measured, and sight is
// tested last.
bool CrystalKnight::can_start_attack() {
    if (_should_ignore_player_combat() || attack_cooldown > 0.0 || !BossConventions::has_target(*this)) return false;
    const double reach =
        std::max({ranged_attack_max_range, melee_attack_range * 1.15, aggro_range * attack_reengage_range_mult});
    return distance_to_player() <= reach && can_see_player();
}

// Attacking is tried first. A target within aggro_range that is hidden, or met during the
// cooldown, leads to a chase instead, since that branch does not ask for sight.
void CrystalKnight::_update_state_idle(double delta) {
    update_attack_cooldown(delta);
    if (can_start_attack())
        switch_state(State::ATTACK);
    else if (BossConventions::has_target(*this) && distance_to_player() <= aggro_range)
        switch_state(State::CHASE);
}

// Distance falls into three bands: inside retreat_range it backs off, beyond the smaller of
// preferred_range and ranged_attack_max_range it closes in, and between them it stands still. The
// attack check comes after the movement and applies in all bands, so even a retreat can turn into
// an attack.
void CrystalKnight::_update_state_chase(double delta) {
    update_facing_direction();
    update_attack_cooldown(delta);
    if (!BossConventions::has_target(*this)) return;
    const Vector2 here = get_global_position(), there = get_player()->get_global_position();
    const double d = distance_to_player();
    if (d < retreat_range) {
        Vector2 away = here - there;
        // Normalising needs a direction, so when both stand on the same spot the retreat goes
        // along +x.
        if (away.length_squared() <= 0.0001f) away = Vector2(1.0f, 0.0f);
        move(here + away.normalized() * float(RETREAT_STEP_PX));
    } else if (d > ranged_attack_max_range || d > preferred_range) {
        move(there);
    } else {
        stop_movement();
    }
    if (can_start_attack()) switch_state(State::ATTACK);
}

void CrystalKnight::update_facing_direction() { BossConventions::face_target(*this); }

// Melee returns before the index moves, so close fights do not use up a slot of the five-step
// cycle. In ranged reach slots 0 to 2 shoot, slot 3 leaps or dashes if the target is nearer than
// jump_attack_min_range, and slot 4 dashes or leaps if it is beyond charge_attack_range. Past
// ranged reach but within charge range the parity decides: 0, 2 and 4 dash.
CrystalKnight::AttackKind CrystalKnight::_pick_attack_kind() {
    const double d = distance_to_player();
    if (d <= melee_attack_range) return AttackKind::MELEE;
    const int64_t slot = _attack_cycle_index % 5;
    ++_attack_cycle_index;
    if (d <= ranged_attack_max_range) {
        if (slot <= 2) return AttackKind::RANGED;
        if (slot == 3) return d >= jump_attack_min_range ? AttackKind::JUMP : AttackKind::CHARGE;
        return d <= charge_attack_range ? AttackKind::CHARGE : AttackKind::JUMP;
    }
    if (d > charge_attack_range) return AttackKind::JUMP;
    return slot % 2 == 0 ? AttackKind::CHARGE : AttackKind::RANGED;
}

// The landing strike borrows the melee hit shape and enlarges it. Switching it off also restores
// scale 1, without which the next swing would hit over the landing's area.
void CrystalKnight::_set_landing_hit(bool on) {
    BossConventions::set_hit_active(hit_area, on);
    if (_melee_hit_shape != nullptr) {
        const float s = on ? float(jump_landing_aoe_scale) : 1.0f;
        _melee_hit_shape->set_scale({s, s});
    }
}

void CrystalKnight::_all_hits_off() {
    _set_landing_hit(false);
    BossConventions::set_hit_active(_charge_hit_area, false);
}

// The kind is picked first, because everything after it depends on that choice. Ranged, dash and
// leap all begin in WINDUP, so the phase alone does not tell them apart; _attack_kind does.
void CrystalKnight::_enter_state_attack() {
    BossConventions::play_alert_pop(*this, alert_tween_sec);
    set_velocity(Vector2());
    _attack_kind = _pick_attack_kind();
    update_facing_direction();
    _all_hits_off();
    switch (_attack_kind) {
    case AttackKind::RANGED:
        attack_cooldown = ranged_cooldown;
        // The parity of a counter that exit_attack_state leaves alone alternates the patterns from
        // one ranged attack to the next, starting with the circles. It advances on entry, so a
        // cancelled wind-up still uses its turn.
        _ranged_pattern =
            _ranged_pattern_cycle_index % 2 == 1 ? RangedPattern::LOCKED_CROSS : RangedPattern::CIRCLE_CROSS;
        ++_ranged_pattern_cycle_index;
        _circle_wave_index = 0;
        _locked_volley_index = 0;
        _firing_sub_timer = 0.0;
        _attack_phase = AttackPhase::WINDUP;
        _phase_timer = ranged_windup_sec;
        BossConventions::play_windup_animation(*this, "ranged", ranged_windup_sec);
        return;
    case AttackKind::MELEE:
        _attack_phase = AttackPhase::MELEE;
        BossConventions::start_swing(*this, melee_attack_cooldown, attack_anim_speed_mult);
        return;
    case AttackKind::CHARGE:
        _attack_phase = AttackPhase::WINDUP;
        _phase_timer = BossConventions::start_windup(*this, charge_cooldown, charge_windup_min, charge_windup_max,
                                                     "charge_attack");
        return;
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

void CrystalKnight::_update_state_attack(double delta) {
    switch (_attack_kind) {
    case AttackKind::RANGED: _update_ranged(delta); return;
    case AttackKind::MELEE:
        if (!BossConventions::swing_step(*this, melee_hit_start_sec, melee_hit_end_sec)) switch_state(State::IDLE);
        return;
    case AttackKind::CHARGE: _update_charge(delta); return;
    case AttackKind::JUMP: _update_jump(delta); return;
    case AttackKind::NONE: break;
    }
    switch_state(State::IDLE);
}

// ---------------------------------------------------------------------------------------------- ranged
void CrystalKnight::_fire(Vector2 dir) {
    BossConventions::fire_shot(*this, projectile_scene, BossConventions::hand_position(*this), dir, attack_damage,
                               projectile_speed);
}

// The knight stands still throughout. Losing the target, its range or sight of it cancels only the
// wind-up; once firing has begun, the pattern runs to its end.
void CrystalKnight::_update_ranged(double delta) {
    set_velocity(Vector2());
    update_facing_direction();
    _phase_timer -= delta;
    switch (_attack_phase) {
    case AttackPhase::WINDUP:
        if (!BossConventions::has_target(*this) || distance_to_player() > ranged_attack_max_range ||
            !can_see_player()) {
            // No shot was fired, so the cooldown set on entry is cleared and the next attack need
            // not wait for it.
            attack_cooldown = 0.0;
            switch_state(State::CHASE);
            return;
        }
        if (_phase_timer > 0.0) return;
        _attack_phase = AttackPhase::FIRING;
        _firing_sub_timer = 0.0;
        if (animation_player != nullptr && animation_player->has_animation("attack")) {
            animation_player->play("attack");
            BossConventions::set_anim_speed(*this, attack_anim_speed_mult);
        }
        return;
    case AttackPhase::FIRING: {
        const bool done =
            _ranged_pattern == RangedPattern::CIRCLE_CROSS ? _tick_circle_cross(delta) : _tick_locked_cross(delta);
        if (done) {
            _attack_phase = AttackPhase::RECOVER;
            _phase_timer = ranged_recover_sec;
        }
        return;
    }
    case AttackPhase::RECOVER:
        if (_phase_timer <= 0.0) switch_state(State::IDLE);
        return;
    default: switch_state(State::IDLE); return;
    }
}

// Fires at most one ring per call and reports true in the same call as the last one, so no gap
// follows it. Rings come in pairs: each pair turns 18 degrees further, and the second ring of a
// pair is shifted by half a step to fill the gaps of the first. With 12 bullets the step is 30
// degrees, so ring 3 starts at 18 + 15 = 33 degrees.
bool CrystalKnight::_tick_circle_cross(double delta) {
    const int64_t n = std::max<int64_t>(1, circle_bullet_count);
    const int64_t rings = std::max<int64_t>(1, circle_cross_count) * 2;
    if (_circle_wave_index >= rings) return true;
    _firing_sub_timer -= delta;
    if (_firing_sub_timer > 0.0) return false;
    double offset = Math::deg_to_rad(18.0) * double(_circle_wave_index / 2);
    if (_circle_wave_index % 2 == 1) offset += Math::PI / double(n);
    for (int64_t j = 0; j < n; ++j) _fire(unit_at(offset + Math::TAU * double(j) / double(n)));
    ++_circle_wave_index;
    _firing_sub_timer = circle_wave_gap_sec;
    return _circle_wave_index >= rings;
}

// The first four directions form an X around the aim and the fifth flies along it; fewer bullets
// drop entries from the end. With aim 0, v = 1, a rotation of 10 and a spread of 20 degrees, the
// centre is 10 and the shots go to 30, -10, 170, 210 and 10. The count is clamped to 5, the size
// of the array.
int CrystalKnight::locked_cross_directions(double aim, int64_t v, int64_t bullets, double spread_deg, double rotate_deg,
                                           Vector2 out[5]) {
    const double c = aim + Math::deg_to_rad(double(v) * rotate_deg);
    const double s = Math::deg_to_rad(spread_deg);
    const double angles[5] = {c + s, c - s, c + Math::PI - s, c + Math::PI + s, c};
    const int count = int(std::clamp<int64_t>(bullets, 0, 5));
    for (int i = 0; i < count; ++i) out[i] = unit_at(angles[i]);
    return count;
}

// The aim is taken anew for each volley, from the target's predicted position, and then turned by
// the volley number. Without a target the volley goes to the side the visuals' scale indicates.
bool CrystalKnight::_tick_locked_cross(double delta) {
    const int64_t volleys = std::max<int64_t>(1, locked_cross_volley_count);
    if (_locked_volley_index >= volleys) return true;
    _firing_sub_timer -= delta;
    if (_firing_sub_timer > 0.0) return false;
    update_facing_direction();
    const int64_t lo = std::max<int64_t>(1, locked_cross_bullets_min);
    const int64_t hi = std::max(locked_cross_bullets_min, locked_cross_bullets_max);
    // The upper bound is raised to the lower one, so limits of 0 and 0 still give the valid range
    // 1 to 1.
    const int64_t b = randi_range(lo, std::max(lo, hi));
    const float sign = visuals != nullptr && visuals->get_scale().x < 0.0f ? -1.0f : 1.0f;
    double aim = sign >= 0.0f ? 0.0 : Math::PI;
    if (BossConventions::has_target(*this)) {
        Vector2 to = BossConventions::predict_target_position(*this, locked_cross_lead_sec) - get_global_position();
        if (to.length_squared() <= 0.0001f) to = Vector2(sign, 0.0f);
        aim = double(to.angle());
    }
    Vector2 dirs[5];
    const int n = locked_cross_directions(aim, _locked_volley_index, b, locked_cross_spread_deg,
                                          locked_cross_volley_rotate_deg, dirs);
    for (int i = 0; i < n; ++i) _fire(dirs[i]);
    ++_locked_volley_index;
    _firing_sub_timer = locked_cross_volley_gap_sec;
    return _locked_volley_index >= volleys;
}

// ---------------------------------------------------------------------------------------------- dash and jump
void CrystalKnight::_update_charge(double delta) {
    if (_attack_phase == AttackPhase::WINDUP) {
        _all_hits_off();
        if (!EnemyWindup::tick(*this, _phase_timer, delta)) return;
        _charge_direction =
            BossConventions::aim_dash(*this, charge_duration * 0.65, 0.001f, BossConventions::visuals_axis(*this));
        _attack_phase = AttackPhase::DASH;
        _phase_timer = charge_duration;
        if (animation_player != nullptr) animation_player->play("walk");
        BossConventions::set_anim_speed(*this, DASH_ANIM_SPEED);
        return;
    }
    if (_attack_phase != AttackPhase::DASH) {
        switch_state(State::IDLE);
        return;
    }
    if (BossConventions::dash_frame(*this, _charge_hit_area, _charge_direction * float(get_effective_charge_speed()),
                                    _phase_timer, delta))
        switch_state(State::IDLE);
}

// The flight supplies its own duration to _phase_timer, and the same timer then measures how long
// the landing can hit. The hit area stays off in the air and opens on touchdown.
void CrystalKnight::_update_jump(double delta) {
    switch (_attack_phase) {
    case AttackPhase::WINDUP: {
        if (!EnemyWindup::tick(*this, _phase_timer, delta)) return;
        _phase_timer = _flight.begin(*this, get_effective_jump_speed());
        _attack_phase = AttackPhase::JUMP;
        BossConventions::set_anim_speed(*this, JUMP_ANIM_SPEED);
        if (animation_player != nullptr && animation_player->has_animation("RESET")) animation_player->play("RESET");
        return;
    }
    case AttackPhase::JUMP: {
        _set_landing_hit(false);
        if (!_flight.step(*this, _phase_timer, delta, jump_height)) return;
        _attack_phase = AttackPhase::LANDING;
        _phase_timer = jump_landing_hit_sec;
        _landing_anim_elapsed = 0.0;
        BossConventions::set_anim_speed(*this, attack_anim_speed_mult);
        if (animation_player != nullptr) animation_player->play("attack");
        _landing.start(attack_anim_speed_mult);
        _set_landing_hit(true);
        return;
    }
    case AttackPhase::LANDING: {
        set_velocity(Vector2());
        _landing_anim_elapsed += delta;
        if (_phase_timer > 0.0) {
            _phase_timer -= delta;
            if (_phase_timer <= 0.0) _set_landing_hit(false);
        }
        // The minimum time has to pass in any case; after it, either the end of the hit window or
        // the end of the clip is enough. With a 0.2 s window and a 0.4 s minimum, hits stop at 0.2
        // and the state ends at 0.4.
        if (_landing_anim_elapsed >= jump_landing_anim_min_sec &&
            (_phase_timer <= 0.0 || !BossConventions::is_playing(*this, "attack"))) {
            _set_landing_hit(false);
            switch_state(State::IDLE);
        }
        return;
    }
    default:
        _flight.end_obstacle_pass(*this);
        _set_landing_hit(false);
        _clamp_to_arena();
        switch_state(State::IDLE);
        return;
    }
}

// Undoes what any attack may have left behind, including a leap cut short: the obstacle pass ends
// and the visual height returns to 0. The attack and pattern counters are deliberately absent from
// the resets, so both rotations continue with the next attack.
void CrystalKnight::exit_attack_state() {
    _flight.end_obstacle_pass(*this);
    _landing.stop();
    _all_hits_off();
    set_velocity(Vector2());
    _attack_kind = AttackKind::NONE;
    _attack_phase = AttackPhase::NONE;
    _phase_timer = 0.0;
    _charge_direction = Vector2();
    _landing_anim_elapsed = 0.0;
    _circle_wave_index = 0;
    _firing_sub_timer = 0.0;
    _locked_volley_index = 0;
    BossConventions::set_visual_height(*this, 0.0f);
    BossConventions::set_anim_speed(*this, 1.0);
    BossConventions::play_alert_shrink(*this, alert_tween_sec);
}
