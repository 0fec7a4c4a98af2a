// EnemyPlayerClone's combat behaviour: the target of a summon, movement (sprint, hold, strafe with
// hysteresis, retreat), evasive rolls and the roll into a dash attack, five-swing combos, the bow and gun
// fans (to +-12 degrees), staff bolts (one per attack), weapon-skill bursts on the clone's own clock, and
// the death (the challenge's win and drops, or a summon's quiet finish).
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
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"

namespace {
constexpr const char* COMBO_CLIPS[EnemyPlayerClone::COMBO_SWINGS] = {"attack", "attack_2", "attack_3", "attack_2",
                                                                     "attack_3"};
constexpr double COMBO_RESET_SEC = 0.9;
constexpr double HIT_WINDOW_FROM = 0.25;
constexpr double HIT_WINDOW_TO = 0.75;
constexpr double SHOT_RELEASE_AT = 0.4;
constexpr int NORMAL_FAN = 3;
constexpr int SKILL_FAN = 5;
constexpr int MELEE_SKILL_SWINGS = 3;
constexpr int RANGED_SKILL_VOLLEYS = 3;
constexpr double SKILL_DAMAGE_FACTOR = 1.3;
constexpr double DASH_DAMAGE_FACTOR = 1.2;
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
    if (_combo_stage > 0 && active_state != State::ATTACK) {
        _combo_reset_timer -= delta;
        if (_combo_reset_timer <= 0.0) _combo_stage = 0;
    }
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
    if (animation_player != nullptr && animation_player->has_animation("roll")) animation_player->play("roll");
}

void EnemyPlayerClone::_set_ai_sprinting(bool enabled) {
    if (enabled == _ai_is_sprinting) return;
    _ai_is_sprinting = enabled;
    speed = enabled ? _sprint_move_speed : _run_move_speed;
    _sync_walk_animation_speed();
    if (active_state == State::CHASE && animation_player != nullptr) {
        const char* clip = enabled && animation_player->has_animation("run") ? "run" : "walk";
        if (animation_player->has_animation(clip)) animation_player->play(clip);
    }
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

double EnemyPlayerClone::fan_angle_deg(int index, int count) {
    if (count <= 1) return 0.0;
    return -FAN_HALF_ANGLE_DEG + 2.0 * FAN_HALF_ANGLE_DEG * double(index) / double(count - 1);
}

bool EnemyPlayerClone::can_start_attack() {
    if (!target_is_enemy() || _is_rolling) return false;
    return Enemy::can_start_attack();
}

void EnemyPlayerClone::_update_state_idle(double delta) {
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
        if (!_is_ranged_loadout && d > attack_range * 1.3 && d < attack_range * 3.5) {
            _begin_roll(dir, true);
            return;
        }
    }
    const double cast_mult =
        _is_ranged_loadout ? (_is_staff ? AI_SKILL_CAST_RANGE_STAFF_PROJECTILE_MULT : AI_SKILL_CAST_RANGE_RANGED_MULT)
                           : AI_SKILL_CAST_RANGE_MELEE_MULT;
    const double cast_range = _is_ranged_loadout ? _optimal_range : attack_range * cast_mult;
    // An allied summon's skill runs on the player's clock for that weapon, the others' on their own.
    const bool ally = _role == Role::JUSTICE_SUMMON;
    const bool skill_ready =
        ally ? WeaponAiWielderUtil::can_use_weapon_skill(this, _loadout_weapon.get()) : can_ai_use_weapon_skill();
    if (skill_ready && _loadout_weapon && d <= cast_range && can_see_player()) {
        _skill_shots_remaining = _is_ranged_loadout ? RANGED_SKILL_VOLLEYS : MELEE_SKILL_SWINGS;
        if (ally)
            WeaponAiWielderUtil::notify_weapon_skill_used(this, _loadout_weapon.get(), SKILL_COOLDOWN_SEC);
        else
            notify_ai_weapon_skill_used(SKILL_COOLDOWN_SEC);
        switch_state(State::ATTACK);
        return;
    }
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

// ---------------------------------------------------------------- attacks

void EnemyPlayerClone::_enter_state_attack() {
    stop_movement();
    _set_ai_sprinting(false);
    _affix_try_trigger_poise_on_attack();
    update_facing_direction();
    _swing_time = 0.0;
    _swing_released = false;
    _skill_damage_factor = _skill_shots_remaining > 0 ? SKILL_DAMAGE_FACTOR : 1.0;
    if (_force_dash_attack) {
        _force_dash_attack = false;
        _skill_damage_factor = std::max(_skill_damage_factor, DASH_DAMAGE_FACTOR);
    }
    const double speed_mult = get_attack_speed_multiplier();
    const char* clip = _is_ranged_loadout ? "shoot" : COMBO_CLIPS[_combo_stage % COMBO_SWINGS];
    if (animation_player != nullptr && animation_player->has_animation(clip)) {
        animation_player->set_speed_scale(speed_mult);
        animation_player->play(clip);
        _swing_length = animation_player->get_animation(clip)->get_length() / speed_mult;
    } else {
        _swing_length = 0.3 / speed_mult;
    }
    if (!_is_ranged_loadout) {
        _combo_stage = (_combo_stage + 1) % COMBO_SWINGS;
        _combo_reset_timer = COMBO_RESET_SEC;
    }
    if (_weapon_hit != nullptr) _weapon_hit->set_damage(_get_defender_hit_base_damage(_skill_damage_factor));
    attack_cooldown = attack_speed / speed_mult;
}

void EnemyPlayerClone::_set_weapon_hits_target(bool swinging) {
    if (_weapon_hit == nullptr) return;
    if (_role == Role::JUSTICE_SUMMON) WeaponAiWielderUtil::assign_weapon_hit_source(_weapon_hit, this);
    if (_weapon_hit->is_switched_on() != swinging) _weapon_hit->enabled(swinging);
}

void EnemyPlayerClone::_update_state_attack(double delta) {
    _swing_time += delta;
    const double t = _swing_length > 0.0 ? _swing_time / _swing_length : 1.0;
    if (_is_ranged_loadout) {
        if (!_swing_released && t >= SHOT_RELEASE_AT) {
            _swing_released = true;
            if (_is_staff)
                _fire_fan(1, _skill_damage_factor);
            else
                _fire_fan(_skill_shots_remaining > 0 ? SKILL_FAN : NORMAL_FAN, _skill_damage_factor);
        }
    } else {
        _set_weapon_hits_target(t >= HIT_WINDOW_FROM && t < HIT_WINDOW_TO);
    }
    if (t < 1.0) return;
    _set_weapon_hits_target(false);
    if (_skill_shots_remaining > 0) --_skill_shots_remaining;
    // A melee burst goes on only while the target stays within the weapon's skill reach.
    const bool in_reach = _is_ranged_loadout || distance_to_player() <= attack_range * AI_SKILL_CAST_RANGE_MELEE_MULT;
    if (_skill_shots_remaining > 0 && target_is_enemy() && in_reach) {
        _enter_state_attack();
        return;
    }
    _skill_shots_remaining = 0;
    if (animation_player != nullptr) animation_player->set_speed_scale(1.0);
    switch_state(State::IDLE);
}

void EnemyPlayerClone::exit_attack_state() {
    _set_weapon_hits_target(false);
    if (hit_area != nullptr) hit_area->enabled(false);
}

void EnemyPlayerClone::_fire_fan(int count, double damage_factor) {
    const Vector2 aim = get_effective_aim();
    const int64_t damage = _get_defender_hit_base_damage(damage_factor);
    for (int i = 0; i < count; ++i) _fire_shot(aim.rotated(float(fan_angle_deg(i, count) * M_PI / 180.0)), damage);
}

void EnemyPlayerClone::_fire_shot(Vector2 dir, int64_t damage) {
    Node* parent = get_parent();
    if (parent == nullptr) return;
    auto shot = std::make_unique<EnemyProjectile>();
    shot->direction = dir;
    shot->speed = SHOT_SPEED;
    shot->damage = damage;
    shot->lifetime = 2.0;
    shot->set_source_enemy(this);
    shot->set_position(get_staff_projectile_spawn_pos());
    EnemyProjectile* added = parent->add_child(std::move(shot));
    ++_shots_fired;
    if (HitArea2D* hit = added->get_hit_area()) WeaponAiWielderUtil::assign_weapon_hit_source(hit, this);
    if (Area2D* area = added->get_shot_area()) {
        // A shot hits only the clone's side's foes.
        const uint32_t foes = _role == Role::JUSTICE_SUMMON ? PhysicsLayers::PLAYER_HURT : PhysicsLayers::ENEMY_HURT;
        area->set_collision_mask(area->get_collision_mask() & ~foes);
    }
    if (_role == Role::JUSTICE_SUMMON)
        if (HitArea2D* hit = added->get_hit_area()) {
            hit->set_collision_layer(PhysicsLayers::PLAYER_HITS);
            hit->set_collision_mask(PhysicsLayers::ENEMY_HURT);
        }
}

// ---------------------------------------------------------------- death

void EnemyPlayerClone::_enter_state_dead() {
    _set_weapon_hits_target(false);
    _is_rolling = false;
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
