// EnemyPlayerClone's combat decisions: the target of a summon, movement (sprint, hold, strafe with
// hysteresis, retreat), evasive rolls and the roll into a dash attack, when a weapon skill is cast, and
// the death (the challenge's win and drops, or a summon's quiet finish). The attacks themselves are in
// enemy_player_clone_attack.cpp.
//
//   distance to an enemy target         ranged weapon                 melee weapon (r = attack range)
//   under the retreat range (88)        retreat 140 px, no sprint     -
//   strafe starts / ends                0.92 / 1.06 x strafe range    0.92 / 1.02 x r (spear 0.88 / 1.0)
//   in range, not strafing              hold (to the optimal 190)     -
//   beyond                              chase                         chase
// Every combat move but the retreat sprints. A strafe step goes 72 px sideways (ranged: 12 px inward too),
// its side drawn every 0.45 to 1.0 s.
//
// Each frame in IDLE or CHASE, in this order: the weapon skill (wanted when ready and the foe is within
// its reach, or farther but in sight; out of reach the clone runs at the foe), in CHASE the roll into a
// dash attack (sword or spear, 0.48 to 1.28 x r, in sight, 78 %), the evasive roll (within 64 px at 24 %,
// or at 40 % health or less within 1.15 x r at 42 %, a draw each frame), the movement, then the attack.
// Rolls reload in 3 s x (1 - the reduction, which counts up to 0.5).
#include <algorithm>
#include <cmath>

#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/raid/raid_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_player_clone/enemy_player_clone.hpp"
#include "src/scenes/entities/player/player_tool_kind.hpp"
#include "src/scenes/tools/staff_scene/element_staff/element_crystal.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {
Vector2 perpendicular(Vector2 v) { return {-v.y, v.x}; }
} // namespace

// ---------------------------------------------------------------- targets

bool EnemyPlayerClone::target_is_enemy() const {
    Node2D* t = get_player();
    if (t == nullptr || t == _follow_anchor) return false;
    if (_role == Role::JUSTICE_SUMMON) return t->is_in_group(GameGroups::ENEMY);
    return true;
}

void EnemyPlayerClone::_update_summon_target() {
    if (_role != Role::JUSTICE_SUMMON) return;
    auto* owner = dynamic_cast<Node2D*>(_summon_owner.get());
    if (owner == nullptr || !is_instance_valid(owner) || owner->is_queued_for_deletion()) {
        _finish_summon();
        queue_free();
        return;
    }
    if (Node2D* prey = WeaponAiWielderUtil::find_nearest_enemy_within(owner, SUMMON_HUNT_RANGE)) {
        set_player(prey);
        return;
    }
    if (_follow_anchor != nullptr) {
        _follow_anchor->set_global_position(owner->get_global_position() + Vector2(FOLLOW_OFFSET_X, 0.0f));
        set_player(_follow_anchor);
    }
}

void EnemyPlayerClone::_finish_summon() {
    if (!is_summon() || _summon_finished_emitted) return;
    _summon_finished_emitted = true;
    summon_finished.emit();
}

// ---------------------------------------------------------------- frame

void EnemyPlayerClone::_process(double delta) {
    if (is_summon()) {
        _update_summon_target();
        if (_summon_finished_emitted && _role == Role::JUSTICE_SUMMON && is_queued_for_deletion()) return;
    }
    Enemy::_process(delta);
    _tick_timers(delta);
    _tick_effects(delta);
    _tick_invincibility(delta);
}

void EnemyPlayerClone::_tick_timers(double delta) {
    if (_ai_skill_cd > 0.0) _ai_skill_cd = std::max(0.0, _ai_skill_cd - delta);
    if (_strafe_swap_timer > 0.0) _strafe_swap_timer = std::max(0.0, _strafe_swap_timer - delta);
    if (_roll_reload_timer > 0.0) _roll_reload_timer = std::max(0.0, _roll_reload_timer - delta);
}

// ---------------------------------------------------------------- state switch, speed, movement

void EnemyPlayerClone::switch_state(State to_state) {
    // A channelled staff skill holds the clone in its attack until it ends or the clone dies.
    if (active_state == State::ATTACK && to_state != State::ATTACK && to_state != State::DEAD)
        if (ToolScene* t = get_current_tool(); t != nullptr && t->is_channel_skill_active()) return;
    // Poise carries the clone through a hit.
    if (to_state == State::HURT && _affix_poise_active) return;
    if (_is_rolling && (to_state == State::ATTACK || to_state == State::HURT || to_state == State::DEAD)) {
        // The roll finishes first, as it would have run out: a dash roll cut short by a hit still goes
        // into its dash attack (which the hit then breaks off); a dead clone dashes no more.
        if (to_state == State::DEAD) _pending_roll_dash_attack = false;
        _finish_roll();
        // A dash roll's end may already have switched to its attack.
        if (to_state == State::ATTACK && active_state == State::ATTACK) return;
    }
    if (to_state != State::CHASE) {
        _set_ai_sprinting(false);
        _combat_move_active = false;
        _ai_prefers_melee_strafe = false;
        _ai_prefers_ranged_strafe = false;
    }
    EnemyNormal::switch_state(to_state);
}

void EnemyPlayerClone::move(Vector2 target_position) {
    Enemy::move(target_position);
    _combat_move_target = target_position;
    _combat_move_active = true;
}

void EnemyPlayerClone::stop_movement() {
    Enemy::stop_movement();
    _combat_move_active = false;
}

int64_t EnemyPlayerClone::get_move_speed() {
    if (_ai_is_sprinting && active_state == State::CHASE && !_is_rolling)
        return std::max<int64_t>(1, _sprint_move_speed);
    return Enemy::get_move_speed();
}

// The enemy's movement step without its stop short of the point: strafe and retreat points lie close by.
void EnemyPlayerClone::_apply_movement(Vector2 target_position) {
    if (navigation_agent == nullptr || _is_knockback_steering()) return;
    _update_navigation_path_cache(target_position);
    const double move_speed = double(get_move_speed());
    const double dist = double(get_global_position().distance_to(target_position));
    if (navigation_agent->get_current_navigation_path().empty() || _should_use_direct_chase(target_position, dist)) {
        _chase_toward(target_position, move_speed);
        return;
    }
    if (_cached_next_path_position.is_zero_approx())
        _cached_next_path_position = navigation_agent->get_next_path_position();
    const Vector2 to_waypoint = _cached_next_path_position - get_global_position();
    const Vector2 wanted = to_waypoint.is_zero_approx() ? Vector2() : to_waypoint.normalized() * float(move_speed);
    set_last_desired_velocity(wanted);
    if (wanted.length_squared() <= 1.0f) {
        _chase_toward(target_position, move_speed);
        return;
    }
    _apply_chase_velocity(wanted);
}

void EnemyPlayerClone::_physics_process(double delta) {
    if (active_state == State::DEAD) return;
    if (!_is_rolling) {
        // The combat move goes on every physics step while the clone chases.
        if (active_state == State::CHASE && _combat_move_active) Enemy::move(_combat_move_target);
        Enemy::_physics_process(delta);
        return;
    }
    // A roll goes through the same holds as every other step before it moves: a movement lock (a fishing
    // hook) holds it where it is, a dead player stops the fight, and a knock-back strong enough to steer
    // carries the body instead of the roll.
    _prune_movement_locks();
    if (is_movement_locked()) {
        pushback_force = Vector2();
        stop_movement();
        return;
    }
    if (_should_ignore_player_combat()) {
        pushback_force = Vector2();
        stop_movement();
        return;
    }
    pushback_force = pushback_force * float(std::max(0.0, 1.0 - KNOCKBACK_DECAY_PER_SEC * delta));
    if (_is_knockback_steering()) {
        set_velocity(pushback_force);
        move_and_slide();
        pushback_force = get_velocity();
        _clamp_to_arena();
        return;
    }
    _roll_timer -= delta;
    set_velocity(_roll_dir * float(_roll_speed));
    move_and_slide();
    _clamp_to_arena();
    if (_roll_timer <= 0.0) _finish_roll();
}

void EnemyPlayerClone::_begin_roll(bool toward, bool chain_dash) {
    Node2D* t = get_player();
    _is_rolling = true;
    _pending_roll_dash_attack = toward && chain_dash;
    const double r = std::clamp(_roll_reload_reduction, 0.0, ROLL_RELOAD_REDUCTION_CAP);
    _roll_reload_timer = AI_ROLL_RELOAD_BASE * std::clamp(1.0 - r, ROLL_RELOAD_MULT_MIN, 1.0);
    _roll_timer = _pending_roll_dash_attack ? AI_ROLL_DASH_TIME : AI_ROLL_TIME;
    Vector2 to = t != nullptr ? t->get_global_position() - get_global_position() : Vector2();
    if (to.length_squared() < 1e-6f) to = get_effective_aim();
    if (to.length_squared() < 1e-6f) to = Vector2(1.0f, 0.0f);
    to = to.normalized();
    _roll_dir = toward ? to : to * -1.0f;
    if (toward) update_facing_direction();
    _roll_speed = std::max(AI_ROLL_SPEED * (_pending_roll_dash_attack ? AI_ROLL_DASH_SPEED_MULT : 1.0),
                           double(speed) * (toward ? DASH_ROLL_TOWARD_SPEED_MULT : 1.0));
    _reset_equipped_weapon_visual_anim();
    if (_body_anim_player != nullptr && _body_anim_player->has_animation("roll")) {
        const auto clip = _body_anim_player->get_animation("roll");
        const double length = clip ? clip->get_length() : 0.0;
        _body_anim_player->stop();
        _body_anim_player->set_speed_scale(length > 0.0 ? length / _roll_timer : 1.0);
        _body_anim_player->play("roll");
    }
    start_invincibility(AI_ROLL_IFRAME_SEC);
    if (hurt_area != nullptr) _set_hurt_area_active(false);
    stop_movement();
}

void EnemyPlayerClone::_finish_roll() {
    const bool dash = _pending_roll_dash_attack;
    _is_rolling = false;
    _pending_roll_dash_attack = false;
    _roll_timer = 0.0;
    set_velocity({});
    stop_movement();
    if (active_state != State::DEAD) _set_hurt_area_active(true);
    _reset_body_visual_pose();
    _play_body_locomotion_anim();
    if (!dash || active_state == State::DEAD || !_can_dash() || !target_is_enemy()) return;
    update_facing_direction();
    _force_dash_attack = true;
    attack_cooldown = 0.0;
    switch_state(State::ATTACK);
}

void EnemyPlayerClone::_set_ai_sprinting(bool enabled) {
    if (enabled == _ai_is_sprinting) return;
    _ai_is_sprinting = enabled;
    _sync_navigation_agent_speed();
    if (active_state == State::CHASE) _play_body_locomotion_anim();
}

void EnemyPlayerClone::_move_to(Vector2 point) { move(point); }

// ---------------------------------------------------------------- decisions

EnemyPlayerClone::Move EnemyPlayerClone::decide_move(double d) {
    if (_is_ranged_loadout) {
        if (d < _retreat_range) return Move::RETREAT;
        if (d > _optimal_range) return Move::CHASE;
        if (_ai_prefers_ranged_strafe) {
            if (d > _strafe_range * RANGED_STRAFE_LEAVE) _ai_prefers_ranged_strafe = false;
        } else if (d <= _strafe_range * RANGED_STRAFE_ENTER) {
            _ai_prefers_ranged_strafe = true;
        }
        return _ai_prefers_ranged_strafe ? Move::STRAFE : Move::HOLD;
    }
    const bool spear = (_tool_bits & PlayerToolKind::SPEAR) != 0;
    const double enter = attack_range * (spear ? MELEE_ENGAGE_ENTER_MULT : MELEE_ENGAGE_ENTER_MULT_DEFAULT);
    const double leave = attack_range * (spear ? MELEE_ENGAGE_LEAVE_MULT : MELEE_ENGAGE_LEAVE_MULT_DEFAULT);
    if (_ai_prefers_melee_strafe) {
        if (d > leave) _ai_prefers_melee_strafe = false;
    } else if (d <= enter) {
        _ai_prefers_melee_strafe = true;
    }
    return _ai_prefers_melee_strafe ? Move::STRAFE : Move::CHASE;
}

bool EnemyPlayerClone::can_start_attack() {
    if (!target_is_enemy() || _is_rolling) return false;
    if (_should_ignore_player_combat()) return false;
    if (attack_cooldown > 0.0) return false;
    const double reach = attack_range * ((_tool_bits & PlayerToolKind::SPEAR) ? SPEAR_ATTACK_REACH_MULT : 1.0);
    return distance_to_player() <= reach && can_see_player();
}

void EnemyPlayerClone::_enter_state_idle(State previous_state) {
    Enemy::_enter_state_idle(previous_state);
    _clear_orphaned_skill_burst();
    _play_body_locomotion_anim();
}

void EnemyPlayerClone::_enter_state_chase() {
    update_facing_direction();
    Enemy::_enter_state_chase();
    _play_body_locomotion_anim();
}

double EnemyPlayerClone::get_skill_cast_range() const {
    if (_tool_bits & PlayerToolKind::STAFF) {
        ToolScene* t = get_current_tool();
        if (t != nullptr && t->skill_uses_attack_projectiles())
            return attack_range * AI_SKILL_CAST_RANGE_STAFF_PROJECTILE_MULT;
        double mult = _loadout_weapon ? _loadout_weapon->get_effective_range_multiplier() : 1.0;
        if (!std::isfinite(mult) || mult <= 0.0) mult = 1.0;
        return AI_SKILL_CHANNEL_BASE_RANGE * mult * AI_SKILL_CAST_RANGE_CHANNEL_EXTRA_MULT;
    }
    if (_is_ranged_loadout || (_tool_bits & (PlayerToolKind::GUN | PlayerToolKind::BOW)))
        return std::max(attack_range * AI_SKILL_CAST_RANGE_RANGED_MULT, _optimal_range * 1.25);
    return attack_range * AI_SKILL_CAST_RANGE_MELEE_MULT;
}

// The weapon's skill is wanted when it is ready and the foe is within its reach, or farther but in sight.
bool EnemyPlayerClone::_skill_wanted_now() {
    ToolScene* t = get_current_tool();
    // The clone's own clock first: it answers without asking the weapon who holds it.
    if (t == nullptr || _is_rolling || (_role != Role::JUSTICE_SUMMON && _ai_skill_cd > 0.0)) return false;
    if (!target_is_enemy() || !t->can_use_skill()) return false;
    return distance_to_player() <= get_skill_cast_range() || can_see_player();
}

bool EnemyPlayerClone::_try_weapon_skill(bool in_chase) {
    if (!_skill_wanted_now()) return false;
    if (distance_to_player() > get_skill_cast_range()) {
        // Out of reach: go for the target (the sprint stays as it is).
        if (in_chase) {
            if (Node2D* t = get_player()) _move_to(t->get_global_position());
        } else {
            switch_state(State::CHASE);
        }
        return true;
    }
    return begin_skill_attack();
}

bool EnemyPlayerClone::_try_evasive_roll() {
    if (_is_rolling || _roll_reload_timer > 0.0 || !target_is_enemy()) return false;
    if (active_state != State::IDLE && active_state != State::CHASE) return false;
    if (_skill_wanted_now()) return false;
    double h = 1.0;
    if (health_component != nullptr && health_component->get_max_health() > 0)
        h = double(health_component->get_current_health()) / double(health_component->get_max_health());
    const double d = distance_to_player();
    const bool close = d <= EVASIVE_ROLL_RANGE && _rng.randf() < EVASIVE_ROLL_CHANCE;
    if (!close && !(h <= LOW_HEALTH_RATIO && d <= attack_range * LOW_HEALTH_ROLL_REACH_MULT &&
                    _rng.randf() < LOW_HEALTH_ROLL_CHANCE))
        return false;
    _begin_roll(false, false);
    return true;
}

bool EnemyPlayerClone::_can_dash() const {
    return !_is_ranged_loadout && (_tool_bits & (PlayerToolKind::SWORD | PlayerToolKind::SPEAR)) != 0;
}

bool EnemyPlayerClone::_try_dash_roll() {
    if (!_can_dash() || _is_rolling || _roll_reload_timer > 0.0 || !target_is_enemy()) return false;
    if (active_state != State::CHASE || attack_cooldown > 0.0) return false;
    if (_skill_wanted_now()) return false;
    const double d = distance_to_player();
    if (d < attack_range * DASH_ROLL_MIN_MULT || d > attack_range * DASH_ROLL_MAX_MULT) return false;
    if (!can_see_player()) return false;
    if (_rng.randf() > DASH_ROLL_CHANCE) return false;
    _begin_roll(true, true);
    return true;
}

void EnemyPlayerClone::_strafe_step(Vector2 here, Vector2 there) {
    if (_strafe_swap_timer <= 0.0) {
        _strafe_sign = _rng.randf() < 0.5 ? -1.0 : 1.0;
        _strafe_swap_timer = _rng.randf_range(STRAFE_SWAP_MIN_SEC, STRAFE_SWAP_MAX_SEC);
    }
    const Vector2 to = there - here;
    const Vector2 u = to.length_squared() > 1e-6f ? to.normalized() : get_effective_aim();
    Vector2 offset = perpendicular(u) * float(_strafe_sign * STRAFE_STEP_PX);
    if (_is_ranged_loadout) offset += u * float(STRAFE_RANGED_INWARD_PX);
    _move_to(here + offset);
}

void EnemyPlayerClone::_combat_movement(double d, Vector2 here, Vector2 there) {
    _set_ai_sprinting(true);
    switch (decide_move(d)) {
    case Move::RETREAT: {
        _set_ai_sprinting(false);
        const Vector2 to = there - here;
        const Vector2 away = to.length_squared() > 1e-6f ? to.normalized() * -1.0f : get_effective_aim() * -1.0f;
        _move_to(here + away * float(RETREAT_STEP_PX));
        break;
    }
    case Move::CHASE: _move_to(there); break;
    case Move::HOLD: stop_movement(); break;
    case Move::STRAFE: _strafe_step(here, there); break;
    }
}

void EnemyPlayerClone::_update_state_idle(double delta) {
    if (_is_rolling) return;
    _clear_orphaned_skill_burst();
    update_attack_cooldown(delta);
    Node2D* t = get_player();
    if (t == nullptr) return;
    // A summon with no monster near its owner only walks beside it.
    if (!target_is_enemy()) {
        if (distance_to_player() > 10.0) switch_state(State::CHASE);
        return;
    }
    if (_try_weapon_skill(false)) return;
    if (_try_evasive_roll()) return;
    if (can_start_attack()) {
        switch_state(State::ATTACK);
        return;
    }
    if (distance_to_player() <= aggro_range) switch_state(State::CHASE);
}

void EnemyPlayerClone::_update_state_chase(double delta) {
    if (_is_rolling) return;
    _clear_orphaned_skill_burst();
    update_facing_direction();
    update_attack_cooldown(delta);
    Node2D* t = get_player();
    if (t == nullptr) return;
    const Vector2 here = get_global_position(), there = t->get_global_position();
    const double d = double((there - here).length());
    // A summon with no monster near its owner only walks beside it: no skill, no roll, no swing.
    if (!target_is_enemy()) {
        _set_ai_sprinting(d > 120.0);
        if (d > 8.0)
            _move_to(there);
        else
            stop_movement();
        return;
    }
    if (_try_weapon_skill(true)) return;
    if (_try_dash_roll()) return;
    if (_try_evasive_roll()) return;
    _combat_movement(d, here, there);
    if (can_start_attack()) {
        switch_state(State::ATTACK);
        return;
    }
    if (d > aggro_range) switch_state(State::IDLE);
}

// ---------------------------------------------------------------- death

void EnemyPlayerClone::_enter_state_dead() {
    if (auto* crystal = dynamic_cast<ElementCrystal*>(_element_crystal.get())) crystal->end_now();
    _is_rolling = false;
    _invincibility_remaining_sec = 0.0;
    can_take_damage = false;
    _affix_poise_active = false;
    _set_poise_outline(false);
    EnemyNormal::_enter_state_dead();
    if (_role == Role::DEFENDER) {
        if (auto* raid = autoload<RaidManager>(); raid != nullptr && raid->is_active() && raid->get_defender() == this)
            raid->notify_challenge_won();
        return;
    }
    _finish_summon();
}

void EnemyPlayerClone::drop_loot() {
    if (is_summon()) return;
    EnemyNormal::drop_loot();
}

void EnemyPlayerClone::_try_drop_special_loot() {
    if (is_summon()) return;
    EnemyNormal::_try_drop_special_loot();
}
