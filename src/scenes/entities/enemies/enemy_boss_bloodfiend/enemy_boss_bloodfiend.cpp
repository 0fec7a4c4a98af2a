/*
 * Runs a ranged boss that keeps its distance, fires aimed volleys, slides away from the player and
 * drains health through a beam. The idle and chase updates tick cooldowns, move the boss and ask
 * can_start_attack(); entering the attack state picks one attack kind, and each later update
 * advances that kind through its phases until _reengage() returns to chase or idle. The phase
 * timer and counters are shared by the attack kinds, so exit_attack_state() clears them all. The
 * ultimate also owns a beam node and a looping sound, which _remove_beam() releases together.
 */
#include "src/scenes/entities/enemies/enemy_boss_bloodfiend/enemy_boss_bloodfiend.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/boss_scene.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/player/player.hpp"

QM_REGISTER_SCENE(EnemyBossBloodfiend::SCENE_PATH, EnemyBossBloodfiend)

namespace {

constexpr BossSceneParts PARTS{
    .name = "EnemyBossBloodfiend",
    .kind = "enemy_boss_bloodfiend",
    .body_scale = 0.72f,
    .body_radius = 11.0f,
    .hurt_size = {26.0f, 46.0f},
    .hurt_offset = {0.0f, -26.0f},
    .hit_radius = 14.0f,
    .hit_reach = 16.0f,
    .max_health = 2000,
    .top = -66.0f,
    .agent_radius = 13.0f,
    .speed = 36,
    .attack_damage = 26,
    .attack_range = 60.0,
    .coin_drop_amount = 45,
    .hand_pivot = true,
    .hand_at = {-14.0f, -34.0f},
};

// A node queued for deletion still has a valid pointer for the moment, so a null test alone would
// accept a player who is about to vanish.
bool live(Node2D* n) { return n != nullptr && !n->is_queued_for_deletion(); }

} // namespace

EnemyBossBloodfiend::EnemyBossBloodfiend() : _kit(*this, _kiting, true) { BossScene::build(*this, PARTS); }

// Covers a boss destroyed in the middle of a drain: the sound belongs to the audio autoload and
// would outlive it. The autoload itself may be gone by then, hence the null test.
EnemyBossBloodfiend::~EnemyBossBloodfiend() {
    if (_drain_sound_on)
        if (AudioManager* audio = autoload<AudioManager>()) audio->stop_boss_blood_drain_sfx();
}

void EnemyBossBloodfiend::_enter_tree() {
    // Taken before the base call, because the base's set-up would change the answer.
    const bool first = !is_set_up() && !_resolve_tried;
    Enemy::_enter_tree();
    if (!first) return;
    _resolve_player();
    // The opening attack waits only 35% of a normal cooldown: with ranged_cooldown at 2.0 the
    // first one is due after 0.7 seconds.
    attack_cooldown = 0.35 * ranged_cooldown;
}

// Scales the stats in place, so a further call starts from values that were already scaled. The
// base move speed is registered first, ahead of the common scaling. The opening attack_cooldown is
// derived again at the end, since it depends on the ranged_cooldown that has just changed.
bool EnemyBossBloodfiend::apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth) {
    register_base_move_speed();
    const BossDepthFactors f = BossConventions::depth_factors(depth_scaling, depth);
    BossConventions::apply_common_scaling(*this, depth_scaling, f, loot_bonus_per_depth);
    const double c = f.cooldown_divisor;
    ranged_cooldown = BossConventions::scale_cooldown(ranged_cooldown, c, ranged_cooldown_min);
    move_attack_cooldown = BossConventions::scale_cooldown(move_attack_cooldown, c, ranged_cooldown_min);
    shift_cooldown = BossConventions::scale_cooldown(shift_cooldown, c, shift_cooldown_min);
    ultimate_cooldown = BossConventions::scale_cooldown(ultimate_cooldown, c, ultimate_cooldown_min);
    dungeon_depth = f.depth;
    _apply_skill_depth_scaling(f.steps);
    attack_cooldown = 0.35 * ranged_cooldown;
    return true;
}

// Takes the number of depth steps, and zero or fewer changes nothing. Growing values are capped by
// their _max fields, and fire intervals stop at fire_interval_min.
void EnemyBossBloodfiend::_apply_skill_depth_scaling(int64_t b) {
    if (b <= 0) return;
    const double db = double(b);
    projectile_speed += db * projectile_speed_per_depth;
    if (volley_bonus_every_depth > 0) {
        // Integer division grants whole shots only: with a bonus every 3 steps, 7 steps add 2
        // shots to both volley types.
        const int64_t extra = b / volley_bonus_every_depth;
        locked_volley_count = EnemyDamageScaling::add_stat(locked_volley_count, extra);
        move_attack_volley_count = EnemyDamageScaling::add_stat(move_attack_volley_count, extra);
    }
    ultimate_lifesteal_ratio = std::clamp(ultimate_lifesteal_ratio + db * ultimate_lifesteal_ratio_per_depth, 0.0,
                                          ultimate_lifesteal_ratio_max);
    ultimate_heal_mult = std::min(ultimate_heal_mult_max, ultimate_heal_mult + db * ultimate_heal_mult_per_depth);
    locked_fire_interval_sec =
        std::max(fire_interval_min, locked_fire_interval_sec - db * fire_interval_reduction_per_depth);
    move_attack_fire_interval_sec =
        std::max(fire_interval_min, move_attack_fire_interval_sec - db * fire_interval_reduction_per_depth);
    shift_distance = std::min(shift_distance_max, shift_distance + db * shift_distance_per_depth);
}

void EnemyBossBloodfiend::_process(double delta) {
    // Looks for a player before the base update, so the state logic run from there can already use
    // a target found in this frame.
    if (!BossConventions::has_target(*this)) _resolve_player();
    Enemy::_process(delta);
}

// Keeps an existing target; otherwise takes the first live Node2D in the player group. Finding
// nobody is harmless, as _process() and can_start_attack() try again.
void EnemyBossBloodfiend::_resolve_player() {
    if (BossConventions::has_target(*this) || !is_inside_tree()) return;
    for (Node* n : get_tree()->get_nodes_in_group(GameGroups::PLAYER))
        if (auto* p = dynamic_cast<Node2D*>(n); live(p)) {
            set_player(p);
            return;
        }
}

// The wider of two limits, so a long firing range is never cut short by a small aggro range. With
// a maximum range of 180, aggro 200 and multiplier 1.2, the result is 240.
double EnemyBossBloodfiend::engage_range() const {
    return std::max(ranged_attack_max_range, aggro_range * attack_reengage_range_mult);
}

bool EnemyBossBloodfiend::is_ultimate_ready() {
    return _ultimate_cooldown_timer <= 0.0 && BossConventions::has_target(*this) &&
           distance_to_player() <= ultimate_drain_range;
}

bool EnemyBossBloodfiend::can_start_attack() {
    _resolve_player();
    if (_should_ignore_player_combat() || !BossConventions::has_target(*this)) return false;
    if (distance_to_player() > engage_range()) return false;
    // A ready ultimate bypasses attack_cooldown; the other attacks have to wait for it.
    if (is_ultimate_ready()) return true;
    return attack_cooldown <= 0.0;
}

void EnemyBossBloodfiend::update_facing_direction() { BossConventions::face_target(*this, false); }

// Called once per update by idle, chase and attack. The hurt update does not call it, so the shift
// and ultimate timers stand still while the boss is staggered.
void EnemyBossBloodfiend::_tick_own_cooldowns(double delta) {
    _shift_cooldown_timer = std::max(0.0, _shift_cooldown_timer - delta);
    _ultimate_cooldown_timer = std::max(0.0, _ultimate_cooldown_timer - delta);
    update_attack_cooldown(delta);
}

// Picks a velocity by distance: back off inside retreat_range, close in beyond the preferred or
// maximum range, and sidestep in between. The factor k scales the speed, so volleys can slow the
// boss without touching its stats. Knock-back steering takes precedence and skips the whole step.
void EnemyBossBloodfiend::_update_combat_movement(double k) {
    if (!BossConventions::has_target(*this) || _is_knockback_steering()) return;
    const double v = double(get_move_speed()) * k;
    const double d = distance_to_player();
    const Vector2 here = get_global_position(), there = get_player()->get_global_position();
    Vector2 vel;
    if (d < retreat_range) {
        const Vector2 away = here - there;
        // Standing exactly on the player gives no direction to normalise, so the boss backs off to
        // the left.
        vel = (away.length_squared() > 0.0001f ? away.normalized() : Vector2(-1.0f, 0.0f)) * float(v);
    } else if (d > ranged_attack_max_range || d > preferred_range) {
        vel = (there - here).normalized() * float(v);
    } else {
        // Steps against the side the visuals face, at 85% speed: a move speed of 36 with k at 0.5
        // gives 15.3.
        const float x = visuals != nullptr && visuals->get_scale().x >= 0.0f ? -1.0f : 1.0f;
        vel = Vector2(x, 0.0f) * float(v * 0.85);
    }
    // Stuck recovery compares this position with the one after the slide, so it must be read
    // before move_and_slide().
    const Vector2 before = get_global_position();
    set_velocity(vel);
    move_and_slide();
    if (is_island_boss_navigation_prepared()) {
        _try_island_boss_corner_slide(vel);
        _tick_island_boss_stuck_recovery(before, vel);
    }
    // Comes last, because the corner slide and stuck recovery can also shift the boss.
    _clamp_to_arena();
}

void EnemyBossBloodfiend::_sync_walk_animation() {
    // The length is squared, so 4 means a speed of 2; slower drifting does not start the walk
    // clip.
    if (animation_player == nullptr || get_velocity().length_squared() <= 4.0f) return;
    const std::string& cur = animation_player->get_current_animation();
    // Attack clips are left to finish, and a walk clip already playing is not restarted every
    // frame.
    if (animation_player->is_playing() && (cur == "attack" || cur == "ranged" || cur == "shift" || cur == "walk"))
        return;
    if (animation_player->has_animation("walk")) animation_player->play("walk");
}

void EnemyBossBloodfiend::_update_state_idle(double delta) {
    _tick_own_cooldowns(delta);
    const bool engaged = BossConventions::has_target(*this) && distance_to_player() <= engage_range();
    if (engaged) {
        _update_combat_movement(1.0);
        _sync_walk_animation();
    }
    // Tested after the movement, so the distance used is the current one. An engaged boss whose
    // attack is still cooling down goes to chase instead.
    if (can_start_attack())
        switch_state(State::ATTACK);
    else if (engaged)
        switch_state(State::CHASE);
}

void EnemyBossBloodfiend::_update_state_chase(double delta) {
    update_facing_direction();
    _tick_own_cooldowns(delta);
    // Without a target the boss stays in this state; distance alone does not end the chase either,
    // as the movement step keeps closing in.
    if (!BossConventions::has_target(*this)) return;
    _update_combat_movement(1.0);
    _sync_walk_animation();
    if (can_start_attack()) switch_state(State::ATTACK);
}

// The length of the "hit" clip sets the length of the stagger. If that clip is not playing, the
// state ends at the next update.
void EnemyBossBloodfiend::_update_state_hurt(double delta) {
    (void)delta;
    if (animation_player != nullptr && animation_player->is_playing() &&
        animation_player->get_current_animation() == "hit")
        return;
    _reengage();
}

void EnemyBossBloodfiend::_reengage() {
    if (BossConventions::has_target(*this) && distance_to_player() <= engage_range())
        switch_state(State::CHASE);
    else
        switch_state(State::IDLE);
}

// Walks a cycle of six: slots 0, 2 and 4 are standing volleys, 1 and 3 moving ones, and 5 a shift.
// A shift still cooling down becomes a standing volley and uses up its slot. An ultimate returns
// before the counter, so the cycle resumes where it was.
EnemyBossBloodfiend::AttackKind EnemyBossBloodfiend::_pick_attack_kind() {
    if (is_ultimate_ready()) return AttackKind::ULTIMATE;
    const int64_t c = _attack_cycle_index % 6;
    ++_attack_cycle_index;
    if (c == 1 || c == 3) return AttackKind::RANGED_MOVE;
    if (c == 5) return _shift_cooldown_timer <= 0.0 ? AttackKind::SHIFT : AttackKind::RANGED;
    return AttackKind::RANGED;
}

void EnemyBossBloodfiend::_begin_windup(double sec) {
    _attack_phase = AttackPhase::WINDUP;
    _phase_timer = sec;
    _windup_reposition_elapsed = 0.0;
}

// The kind is chosen once here and stays fixed for the whole attack. attack_cooldown starts now
// rather than at the end, so it already runs down while the attack plays.
void EnemyBossBloodfiend::_enter_state_attack() {
    BossConventions::play_alert_pop(*this, alert_tween_sec);
    _attack_kind = _pick_attack_kind();
    update_facing_direction();
    _shots_fired = 0;
    _firing_sub_timer = 0.0;
    switch (_attack_kind) {
    case AttackKind::RANGED:
        attack_cooldown = ranged_cooldown;
        _begin_windup(ranged_windup_sec);
        BossConventions::play_windup_animation(*this, "ranged", ranged_windup_sec);
        return;
    case AttackKind::RANGED_MOVE:
        attack_cooldown = move_attack_cooldown;
        _begin_windup(move_attack_windup_sec);
        BossConventions::play_windup_animation(*this, "ranged", move_attack_windup_sec);
        return;
    case AttackKind::SHIFT:
        attack_cooldown = ranged_cooldown;
        _begin_shift();
        return;
    case AttackKind::ULTIMATE:
        attack_cooldown = ranged_cooldown;
        _begin_ultimate();
        return;
    case AttackKind::NONE: break;
    }
    _attack_phase = AttackPhase::NONE;
    switch_state(State::IDLE);
}

void EnemyBossBloodfiend::_update_state_attack(double delta) {
    _tick_own_cooldowns(delta);
    switch (_attack_kind) {
    case AttackKind::RANGED: _update_volley(delta, false); return;
    case AttackKind::RANGED_MOVE: _update_volley(delta, true); return;
    case AttackKind::SHIFT: _update_shift(delta); return;
    case AttackKind::ULTIMATE: _update_ultimate(delta); return;
    case AttackKind::NONE: break;
    }
    _reengage();
}

// Shared by both volley types; moving only selects the speed factor, shot count, interval and
// recovery time. The phases run WINDUP, FIRING, RECOVER, and the boss keeps moving in each.
void EnemyBossBloodfiend::_update_volley(double delta, bool moving) {
    update_facing_direction();
    _phase_timer -= delta;
    const double k = moving ? move_attack_speed_mult : STANDING_VOLLEY_MOVE_MULT;
    switch (_attack_phase) {
    case AttackPhase::WINDUP: {
        _update_combat_movement(k);
        _windup_reposition_elapsed += delta;
        if (_phase_timer > 0.0) return;
        const bool in_range = BossConventions::has_target(*this) && distance_to_player() <= ranged_attack_max_range;
        // A target out of range prolongs the wind-up in short slices so the boss can walk closer:
        // a ranged_windup_sec of 0.5 gives slices of 0.1. The elapsed time includes the initial
        // wind-up, and once it reaches the limit the volley fires regardless of range.
        if (!in_range && _windup_reposition_elapsed < MAX_WINDUP_REPOSITION_SEC) {
            _phase_timer = std::min(0.12, ranged_windup_sec * 0.2);
            return;
        }
        _attack_phase = AttackPhase::FIRING;
        _firing_sub_timer = 0.0;
        _shots_fired = 0;
        if (animation_player != nullptr && animation_player->has_animation("attack")) {
            animation_player->play("attack");
            BossConventions::set_anim_speed(*this, attack_anim_speed_mult);
        }
        return;
    }
    case AttackPhase::FIRING: {
        _update_combat_movement(k);
        const int64_t total = moving ? move_attack_volley_count : locked_volley_count;
        const double gap = std::max(0.0, moving ? move_attack_fire_interval_sec : locked_fire_interval_sec);
        _firing_sub_timer -= delta;
        // Catches up after a long frame. With a gap of 0.1, a timer at 0 and a delta of 0.25, the
        // timer goes -0.25, -0.15, -0.05, 0.05, so three shots leave at once. Adding the gap
        // instead of resetting keeps the remainder; a gap of 0 empties the volley in one frame.
        while (_firing_sub_timer <= 0.0 && _shots_fired < total) {
            _fire_aimed_shot();
            ++_shots_fired;
            _firing_sub_timer += gap;
        }
        if (_shots_fired >= total) {
            _attack_phase = AttackPhase::RECOVER;
            _phase_timer = moving ? move_attack_recover_sec : ranged_recover_sec;
        }
        return;
    }
    case AttackPhase::RECOVER:
        _update_combat_movement(0.75 * k);
        if (_phase_timer <= 0.0) _reengage();
        return;
    default: _reengage(); return;
    }
}

void EnemyBossBloodfiend::_fire_aimed_shot() {
    update_facing_direction();
    Vector2 dir = BossConventions::predict_target_position(*this, locked_lead_sec) - get_global_position();
    // A predicted position on top of the boss gives no direction, so the shot follows the facing
    // side.
    if (dir.length_squared() <= 0.0001f)
        dir = Vector2(visuals != nullptr && visuals->get_scale().x < 0.0f ? -1.0f : 1.0f, 0.0f);
    BossConventions::fire_shot(*this, projectile_scene, BossConventions::hand_position(*this), dir, attack_damage,
                               projectile_speed);
}

Vector2 EnemyBossBloodfiend::_get_blood_drain_beam_origin() const {
    return BossConventions::hand_position(const_cast<EnemyBossBloodfiend&>(*this));
}

// ---------------------------------------------------------------------------------------------- shift
void EnemyBossBloodfiend::_begin_shift() {
    // The kit works from this settings object, so the boss's values are copied in before the
    // direction and distance are queried.
    _kiting.boss_collision_radius = boss_collision_radius;
    _kiting.dodge_wall_margin = shift_wall_margin;
    const Vector2 flee = _kit._get_flee_direction_from_player();
    const Vector2 dir = _kit.pick_open_ground_direction(flee, shift_distance, shift_wall_margin);
    // The slide prefers the direction away from the player, but open ground can turn it and walls
    // can shorten it.
    _kit.begin_slide(dir, _kit.compute_safe_distance(dir, shift_distance, shift_wall_margin), shift_duration);
    _attack_phase = AttackPhase::SHIFT_SLIDE;
    _phase_timer = std::max(0.12, shift_duration);
    _shift_cooldown_timer = shift_cooldown;
    if (animation_player == nullptr) return;
    if (animation_player->has_animation("shift")) {
        animation_player->play("shift");
        BossConventions::set_anim_speed(*this, attack_anim_speed_mult);
    } else if (animation_player->has_animation("walk")) {
        animation_player->play("walk");
    }
}

void EnemyBossBloodfiend::_update_shift(double delta) {
    if (_attack_phase != AttackPhase::SHIFT_SLIDE) {
        _reengage();
        return;
    }
    _phase_timer -= delta;
    // The kit's return value, not _phase_timer, decides when the slide is over.
    if (_kit._update_dodge_attack(delta)) _reengage();
}

// ---------------------------------------------------------------------------------------------- ultimate
HealthComponent* EnemyBossBloodfiend::_target_health() const {
    Node2D* p = get_player();
    if (!live(p)) return nullptr;
    if (auto* hc = dynamic_cast<HealthComponent*>(p->find_child(HealthComponent::NODE_NAME, false))) return hc;
    return dynamic_cast<HealthComponent*>(p->find_child(HealthComponent::NODE_NAME, true));
}

void EnemyBossBloodfiend::_begin_ultimate() {
    _begin_windup(ultimate_windup_sec);
    _ultimate_drain_budget = 0;
    _ultimate_drain_applied = 0;
    _ultimate_drain_tick_timer = 0.0;
    // Drops any earlier beam first, since the reference below is about to be overwritten.
    _remove_beam();
    Node* parent = get_parent();
    if (BossConventions::has_target(*this) && parent != nullptr) {
        auto made = SceneRegistry::instantiate(BloodDrainBeam::SCENE_PATH);
        if (auto* beam = dynamic_cast<BloodDrainBeam*>(made.get())) {
            beam->setup(this, get_player());
            beam->set_drain_active(false);
            // The beam becomes a sibling of the boss, so freeing the boss does not free it. The
            // tree owns the node; the weak reference merely finds it again. If instantiation
            // yields another type, the ultimate runs without a beam.
            _blood_drain_beam =
                WeakRef<BloodDrainBeam>(static_cast<BloodDrainBeam*>(parent->add_child(std::move(made))));
        }
    }
    BossConventions::play_windup_animation(*this, "attack", ultimate_windup_sec);
}

// Spreads the budget over the expected ticks, rounding up so it is used in time. A budget of 45
// over 2 seconds at 0.25 gives 8 ticks of 6; callers trim the last to the 3 that remain. The
// floors prevent division by zero and empty ticks.
int64_t EnemyBossBloodfiend::drain_tick_amount() const {
    const double interval = std::max(0.05, ultimate_drain_tick_sec);
    const double ticks = std::max(1.0, std::round(std::max(0.1, ultimate_drain_sec) / interval));
    return std::max<int64_t>(1, int64_t(std::ceil(double(_ultimate_drain_budget) / ticks)));
}

void EnemyBossBloodfiend::_update_ultimate(double delta) {
    set_velocity(Vector2());
    update_facing_direction();
    _phase_timer -= delta;
    if (_attack_phase == AttackPhase::WINDUP) {
        if (_phase_timer > 0.0) return;
        // Range is tested again because the player can walk out during the wind-up. Once the cast
        // has begun, distance no longer matters.
        if (!BossConventions::has_target(*this) || distance_to_player() > ultimate_drain_range) {
            // Cancelled: no cooldown of its own starts.
            _remove_beam();
            BossConventions::set_anim_speed(*this, 1.0);
            _reengage();
            return;
        }
        _attack_phase = AttackPhase::ULTIMATE_CAST;
        _phase_timer = std::max(0.1, ultimate_drain_sec);
        _ultimate_drain_applied = 0;
        _ultimate_drain_tick_timer = 0.0;
        HealthComponent* hc = _target_health();
        // Fixed from the health at this moment: 200 health at a ratio of 0.3 gives 60, and later
        // healing does not raise it. A missing or dead target gives 0, which ends the cast below
        // in the same update.
        _ultimate_drain_budget =
            hc == nullptr || !hc->is_alive()
                ? 0
                : std::max<int64_t>(1, std::llround(double(hc->get_current_health()) *
                                                    std::clamp(ultimate_lifesteal_ratio, 0.0, 1.0)));
        if (BloodDrainBeam* beam = _blood_drain_beam.get()) beam->set_drain_active(true);
        if (_ultimate_drain_budget > 0) {
            if (AudioManager* audio = autoload<AudioManager>()) audio->start_boss_blood_drain_sfx();
            _drain_sound_on = true;
            // The first tick lands immediately; the interval applies from the second on.
            _apply_drain_tick(std::min(drain_tick_amount(), _ultimate_drain_budget));
        }
        if (animation_player != nullptr && animation_player->has_animation("attack")) {
            animation_player->play("attack");
            BossConventions::set_anim_speed(*this, attack_anim_speed_mult);
        }
        if (_ultimate_drain_applied >= _ultimate_drain_budget) _end_ultimate();
        return;
    }
    if (_attack_phase != AttackPhase::ULTIMATE_CAST) {
        _reengage();
        return;
    }
    // Fetched anew on every update, because the player may have died or left since the last one.
    HealthComponent* hc = _target_health();
    if (_ultimate_drain_applied < _ultimate_drain_budget && hc != nullptr && hc->is_alive() &&
        health_component != nullptr) {
        const double interval = std::max(0.05, ultimate_drain_tick_sec);
        _ultimate_drain_tick_timer += delta;
        // A long frame can owe several ticks: at an interval of 0.1, a delta of 0.25 pays two and
        // carries 0.05 over.
        while (_ultimate_drain_tick_timer >= interval && _ultimate_drain_applied < _ultimate_drain_budget) {
            _ultimate_drain_tick_timer -= interval;
            const int64_t n = std::min(
                {drain_tick_amount(), _ultimate_drain_budget - _ultimate_drain_applied, hc->get_current_health()});
            if (n <= 0) break;
            _apply_drain_tick(n);
        }
    }
    if (_phase_timer <= 0.0 || _ultimate_drain_applied >= _ultimate_drain_budget) _end_ultimate();
}

// Measures the health actually lost instead of trusting n, so damage that was blocked neither
// heals the boss nor counts against the budget. Draining 6 with a heal multiplier of 1.5 restores
// 9.
void EnemyBossBloodfiend::_apply_drain_tick(int64_t n) {
    HealthComponent* hc = _target_health();
    if (hc == nullptr || n <= 0) return;
    n = std::min(n, hc->get_current_health());
    if (n <= 0) return;
    const int64_t before = hc->get_current_health();
    // A Player takes the hit through its own method; other targets take it directly on the health
    // component.
    if (auto* player = dynamic_cast<Player*>(get_player()))
        player->take_true_damage(n);
    else
        hc->take_true_damage(n, false);
    const int64_t drained = std::max<int64_t>(0, before - hc->get_current_health());
    if (drained > 0 && health_component != nullptr) {
        const int64_t heal = std::max<int64_t>(0, std::llround(double(drained) * std::max(0.0, ultimate_heal_mult)));
        health_component->heal(heal);
        if (health_bar != nullptr) health_bar->change_value(double(health_component->get_current_health()));
    }
    _ultimate_drain_applied += drained;
}

// Whatever the ticks left unpaid is taken in one last hit, limited to the target's remaining
// health. The ultimate's cooldown starts only here, so an ultimate that is cancelled or
// interrupted does not start it.
void EnemyBossBloodfiend::_end_ultimate() {
    const int64_t left = _ultimate_drain_budget - _ultimate_drain_applied;
    if (HealthComponent* hc = _target_health(); left > 0 && hc != nullptr && hc->is_alive())
        _apply_drain_tick(std::min(left, hc->get_current_health()));
    _ultimate_cooldown_timer = ultimate_cooldown;
    _remove_beam();
    _reengage();
}

// Can be called repeatedly: the reference and the sound flag are cleared, so a second call does
// nothing. The beam may already have been freed elsewhere, in which case the weak reference yields
// null.
void EnemyBossBloodfiend::_remove_beam() {
    if (BloodDrainBeam* beam = _blood_drain_beam.get(); beam != nullptr && !beam->is_queued_for_deletion())
        beam->queue_free();
    _blood_drain_beam = WeakRef<BloodDrainBeam>();
    if (_drain_sound_on) {
        if (AudioManager* audio = autoload<AudioManager>()) audio->stop_boss_blood_drain_sfx();
        _drain_sound_on = false;
    }
}

// Leaves nothing of an interrupted attack behind, whatever phase it was in. The attack, shift and
// ultimate cooldowns are deliberately absent from the reset, so they carry on into the next state.
void EnemyBossBloodfiend::exit_attack_state() {
    set_velocity(Vector2());
    _attack_kind = AttackKind::NONE;
    _attack_phase = AttackPhase::NONE;
    _phase_timer = 0.0;
    _shots_fired = 0;
    _firing_sub_timer = 0.0;
    _kit._dodge_elapsed = 0.0;
    _windup_reposition_elapsed = 0.0;
    _ultimate_drain_budget = 0;
    _ultimate_drain_applied = 0;
    _ultimate_drain_tick_timer = 0.0;
    _remove_beam();
    // Volleys, shifts and the drain change the playback speed, which would otherwise carry over to
    // the walk clip.
    BossConventions::set_anim_speed(*this, 1.0);
    BossConventions::play_alert_shrink(*this, alert_tween_sec);
}
