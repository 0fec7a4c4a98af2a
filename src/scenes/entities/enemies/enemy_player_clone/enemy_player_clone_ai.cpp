// EnemyPlayerClone's combat decisions: the target of a summon, movement (sprint, hold, strafe with
// hysteresis, retreat), evasive rolls and the roll into a dash attack, when a weapon skill is cast, and
// the death (the challenge's win and drops, or a summon's quiet finish). The attacks themselves are in
// enemy_player_clone_attack.cpp.
//
//   distance to an enemy target         ranged weapon                 melee weapon (r = attack range)
//   under the retreat range (88)        retreat                       -
//   strafe starts / ends                0.92 / 1.06 x strafe range    0.92 / 1.02 x r (spear 0.88 / 1.0)
//   in range, not strafing              hold and shoot (to 190)       -
//   beyond                              chase (sprint past 2 x 190)   chase (sprint past 3 x r)
#include <algorithm>
#include <cmath>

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
constexpr double EVASIVE_ROLL_RANGE = 70.0;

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
    if (_roll_reload_timer > 0.0) _roll_reload_timer = std::max(0.0, _roll_reload_timer - delta);
    if (_recent_hit_timer > 0.0) _recent_hit_timer -= delta;
    _strafe_swap_timer -= delta;
    if (_strafe_swap_timer <= 0.0) {
        _strafe_sign = -_strafe_sign;
        _strafe_swap_timer = _rng.randf_range(1.2, 2.2);
    }
}

void EnemyPlayerClone::_physics_process(double delta) {
    if (!_is_rolling) {
        Enemy::_physics_process(delta);
        return;
    }
    set_velocity(_roll_dir * float(_roll_speed));
    move_and_slide();
    _roll_timer -= delta;
    if (_roll_timer > 0.0) return;
    _is_rolling = false;
    set_velocity({});
    _reset_body_visual_pose();
    _play_body_locomotion_anim();
    if (_pending_roll_dash_attack) {
        _pending_roll_dash_attack = false;
        _force_dash_attack = true;
        if (active_state != State::DEAD) switch_state(State::ATTACK);
    }
}

void EnemyPlayerClone::_begin_roll(Vector2 dir, bool into_dash) {
    if (dir.length_squared() < 1e-6f) return;
    _is_rolling = true;
    _roll_dir = dir.normalized();
    _roll_timer = into_dash ? AI_ROLL_DASH_TIME : AI_ROLL_TIME;
    _roll_speed = double(_sprint_move_speed) * (into_dash ? AI_ROLL_DASH_SPEED_MULT : 1.0);
    _roll_speed = std::max(_roll_speed, AI_ROLL_SPEED);
    _pending_roll_dash_attack = into_dash;
    _roll_reload_timer = AI_ROLL_RELOAD_BASE * (1.0 - std::clamp(_roll_reload_reduction, 0.0, 0.8));
    start_invincibility(AI_ROLL_IFRAME_SEC);
    stop_movement();
    _set_ai_sprinting(false);
    _reset_equipped_weapon_visual_anim();
    if (_body_anim_player != nullptr && _body_anim_player->has_animation("roll")) {
        _body_anim_player->set_speed_scale(1.0);
        _body_anim_player->play("roll");
    }
}

void EnemyPlayerClone::_set_ai_sprinting(bool enabled) {
    if (enabled == _ai_is_sprinting) return;
    _ai_is_sprinting = enabled;
    speed = enabled ? _sprint_move_speed : _run_move_speed;
    _sync_walk_animation_speed();
    _play_body_locomotion_anim();
}

void EnemyPlayerClone::_move_to(Vector2 point) { move(point); }

// ---------------------------------------------------------------- decisions

EnemyPlayerClone::Move EnemyPlayerClone::decide_move(double d) {
    if (_is_ranged_loadout) {
        if (d < _retreat_range) {
            _strafing = false;
            return Move::RETREAT;
        }
        if (_strafing) {
            if (d <= _strafe_range * RANGED_STRAFE_LEAVE) return Move::STRAFE;
            _strafing = false;
        } else if (d <= _strafe_range * RANGED_STRAFE_ENTER) {
            _strafing = true;
            return Move::STRAFE;
        }
        return d <= _optimal_range ? Move::HOLD : Move::CHASE;
    }
    const bool spear =
        _loadout_weapon && _loadout_weapon->find_tool_scene_path().find("/spear_scene/") != std::string::npos;
    const double enter = attack_range * (spear ? MELEE_ENGAGE_ENTER_MULT : MELEE_ENGAGE_ENTER_MULT_DEFAULT);
    const double leave = attack_range * (spear ? MELEE_ENGAGE_LEAVE_MULT : MELEE_ENGAGE_LEAVE_MULT_DEFAULT);
    if (_holding) {
        if (d <= leave) return Move::STRAFE;
        _holding = false;
        return Move::CHASE;
    }
    if (d <= enter) {
        _holding = true;
        return Move::STRAFE;
    }
    return Move::CHASE;
}

bool EnemyPlayerClone::can_start_attack() {
    if (!target_is_enemy() || _is_rolling) return false;
    return Enemy::can_start_attack();
}

void EnemyPlayerClone::_enter_state_idle(State previous_state) {
    Enemy::_enter_state_idle(previous_state);
    _clear_orphaned_skill_burst();
    _play_body_locomotion_anim();
}

void EnemyPlayerClone::_enter_state_chase() {
    Enemy::_enter_state_chase();
    _play_body_locomotion_anim();
}

// The weapon's skill is wanted when it is ready, the target is a foe within the cast range and in sight.
bool EnemyPlayerClone::_skill_wanted_now() {
    ToolScene* t = get_current_tool();
    // The clone's own clock first: it answers without asking the weapon who holds it.
    if (t == nullptr || _is_rolling || (_role != Role::JUSTICE_SUMMON && _ai_skill_cd > 0.0)) return false;
    if (!target_is_enemy() || !t->can_use_skill()) return false;
    const double cast_mult =
        _is_ranged_loadout ? (_is_staff ? AI_SKILL_CAST_RANGE_STAFF_PROJECTILE_MULT : AI_SKILL_CAST_RANGE_RANGED_MULT)
                           : AI_SKILL_CAST_RANGE_MELEE_MULT;
    const double cast_range = _is_ranged_loadout ? _optimal_range : attack_range * cast_mult;
    return distance_to_player() <= cast_range && can_see_player();
}

void EnemyPlayerClone::_update_state_idle(double delta) {
    _clear_orphaned_skill_burst();
    if (!target_is_enemy()) {
        update_attack_cooldown(delta);
        if (get_player() != nullptr && distance_to_player() > 10.0) switch_state(State::CHASE);
        return;
    }
    Enemy::_update_state_idle(delta);
}

void EnemyPlayerClone::_update_state_chase(double delta) {
    update_facing_direction();
    update_attack_cooldown(delta);
    Node2D* t = get_player();
    if (t == nullptr || _is_rolling) return;
    _clear_orphaned_skill_burst();
    const Vector2 here = get_global_position(), there = t->get_global_position();
    const double d = double((there - here).length());
    // A summon with no monster near its owner only walks beside it: no skill, no dash, no swing.
    if (!target_is_enemy()) {
        _set_ai_sprinting(d > 120.0);
        if (d > 8.0)
            _move_to(there);
        else
            stop_movement();
        return;
    }
    const Vector2 dir = d > 0.001 ? (there - here) / float(d) : Vector2(1.0f, 0.0f);
    if (_roll_reload_timer <= 0.0) {
        if (_recent_hit_timer > 0.0 && d < EVASIVE_ROLL_RANGE) {
            _begin_roll(perpendicular(dir) * float(_strafe_sign) - dir * 0.5f, false);
            return;
        }
        if (!_is_ranged_loadout && (_tool_bits & PlayerToolKind::SLASH) && d > attack_range * 1.3 &&
            d < attack_range * 3.5) {
            _begin_roll(dir, true);
            return;
        }
    }
    // The weapon charges its skill on the holder's clock: an allied summon's on the player's for that
    // weapon, the others' on their own.
    if (_skill_wanted_now() && begin_skill_attack()) return;
    if (can_start_attack()) {
        switch_state(State::ATTACK);
        return;
    }
    switch (decide_move(d)) {
    case Move::CHASE:
        _set_ai_sprinting(d > (_is_ranged_loadout ? 2.0 * _optimal_range : 3.0 * attack_range));
        _move_to(there);
        break;
    case Move::HOLD:
        _set_ai_sprinting(false);
        stop_movement();
        break;
    case Move::STRAFE:
        _set_ai_sprinting(false);
        _move_to(here + perpendicular(dir) * float(30.0 * _strafe_sign));
        break;
    case Move::RETREAT:
        _set_ai_sprinting(false);
        _move_to(here - dir * 40.0f + perpendicular(dir) * float(12.0 * _strafe_sign));
        break;
    }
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
