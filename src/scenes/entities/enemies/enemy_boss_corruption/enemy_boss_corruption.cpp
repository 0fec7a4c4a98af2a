/*
 * Runs a melee boss that lines up beside its target, strikes with clip-timed combos or dashes, and
 * heals from the damage it deals. Idle and chase steer through _update_lateral_align or
 * _run_straight, which both move the body in _execute_velocity, and hand over to the attack state
 * when can_start_attack allows it. Entering that state picks the attack; later frames go to
 * _update_combo, which opens the hit area by clip position, or to _update_charge, which steps
 * through windup, dash and pause. _melee_base_damage is the damage the hit areas return to, so it
 * must be refreshed whenever attack_damage is scaled.
 */
#include "src/scenes/entities/enemies/enemy_boss_corruption/enemy_boss_corruption.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/entities/enemies/boss_scene.hpp"
#include "src/scenes/entities/enemies/enemy_windup.hpp"

QM_REGISTER_SCENE(EnemyBossCorruption::SCENE_PATH, EnemyBossCorruption)

namespace {

constexpr BossSceneParts PARTS{
    .name = "EnemyBossCorruption",
    .kind = "enemy_boss_corruption",
    .body_scale = 0.74f,
    .body_radius = 12.0f,
    .hurt_size = {30.0f, 46.0f},
    .hurt_offset = {0.0f, -25.0f},
    // Its hit area never turns: one wide sweep round the body reaches the stand-off on either side.
    .hit_radius = 54.0f,
    .hit_reach = 0.0f,
    // Light blows and a modest body: every hit it lands heals it many times over (twelve times and more by
    // floor 60), so its threat is how long it lasts, not how hard it hits. With heavier blows a player in the
    // armour of the floors above gains nothing on it.
    .max_health = 1200,
    .top = -66.0f,
    .agent_radius = 14.0f,
    .speed = 44,
    .attack_damage = 12,
    .attack_range = 60.0,
    .coin_drop_amount = 50,
    .hand_pivot = true,
    .hand_at = {-14.0f, -30.0f},
    .charge_hit_area = true,
    .charge_at = {0.0f, -20.0f},
    .charge_radius = 24.0f,
};

// Returns 0 for 0, so an axis that is already aligned gets no velocity.
float sign_of(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

} // namespace

EnemyBossCorruption::EnemyBossCorruption() {
    const BossSceneNodes nodes = BossScene::build(*this, PARTS);
    // Kept because the dash has its own hit area, separate from the melee hit_area, and the two
    // are switched independently.
    _charge_hit_area = nodes.charge_hit_area;
}

void EnemyBossCorruption::_enter_tree() {
    const bool first = !is_set_up() && !_resolve_tried;
    Enemy::_enter_tree();
    if (!first) return;
    // These steps follow the base setup and run on the first entry alone, so entering the tree
    // again does not reset the damage or the cooldown. Starting on a full melee cooldown keeps the
    // boss from striking the moment it appears.
    register_base_attack_lifesteal_mult();
    _melee_base_damage = attack_damage;
    _sync_hit_damage();
    attack_cooldown = melee_attack_cooldown;
}

void EnemyBossCorruption::register_base_attack_lifesteal_mult() {
    // Keeps the first positive value. Scaling overwrites attack_lifesteal_damage_mult later, and
    // without this copy a second scaling would build on the scaled number.
    if (_base_attack_lifesteal_damage_mult <= 0.0)
        _base_attack_lifesteal_damage_mult = std::max(0.0, attack_lifesteal_damage_mult);
}

void EnemyBossCorruption::_sync_hit_damage() {
    // Falls back to attack_damage as long as no melee base has been stored.
    const int64_t d = _melee_base_damage > 0 ? _melee_base_damage : attack_damage;
    BossConventions::sync_hit_damage(*this, _charge_hit_area, d);
}

bool EnemyBossCorruption::apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth) {
    // Has to come before _apply_skill_depth_scaling, which computes the scaled lifesteal from the
    // stored base. Scaling may run before the boss enters the tree, so it does not rely on
    // _enter_tree for this.
    register_base_attack_lifesteal_mult();
    const BossDepthFactors f =
        BossConventions::scale_dashing_boss(*this, depth_scaling, depth, loot_bonus_per_depth, _charge);
    // Read after the common scaling so that it picks up the scaled attack damage; _sync_hit_damage
    // below then passes it to the hit areas.
    _melee_base_damage = attack_damage;
    const double c = f.cooldown_divisor;
    melee_attack_cooldown = BossConventions::scale_cooldown(melee_attack_cooldown, c, melee_cooldown_min);
    BossConventions::scale_dash_timing(c, charge_cooldown, charge_cooldown_min, charge_windup_min, charge_windup_max,
                                       charge_windup_min_floor, charge_windup_max_floor);
    dungeon_depth = f.depth;
    _apply_skill_depth_scaling(f.steps);
    _sync_hit_damage();
    attack_cooldown = melee_attack_cooldown;
    return true;
}

void EnemyBossCorruption::_apply_skill_depth_scaling(int64_t b) {
    // At zero steps the values stay as configured, and the caps are not applied either.
    if (b <= 0) return;
    const double db = double(b);
    _charge.speed = std::min(charge_speed_max, _charge.speed + db * charge_speed_per_depth);
    surprise_dash_chance =
        std::min(surprise_dash_chance_max, surprise_dash_chance + db * surprise_dash_chance_per_depth);
    attack1_heavy_damage_mult =
        std::min(heavy_damage_mult_max, attack1_heavy_damage_mult + db * heavy_damage_mult_per_depth);
    attack3_heavy_damage_mult =
        std::min(heavy_damage_mult_max, attack3_heavy_damage_mult + db * heavy_damage_mult_per_depth);
    // Unlike the values above, which add to what they currently hold, this one starts from the
    // registered base.
    attack_lifesteal_damage_mult =
        std::min(attack_lifesteal_mult_max, _base_attack_lifesteal_damage_mult + db * attack_lifesteal_mult_per_depth);
}

void EnemyBossCorruption::apply_attack_lifesteal_from_player_hit(int64_t dealt) {
    // The negated comparison also turns away a NaN multiplier.
    if (dealt <= 0 || !(attack_lifesteal_damage_mult > 0.0)) return;
    HealthComponent* hc = BossConventions::find_health_component(*this);
    // A boss at zero health is not healed, so a blow that lands as it dies cannot bring it back.
    if (hc == nullptr || hc->get_current_health() <= 0) return;
    // Any hit that gets this far heals at least 1: 1 damage at a multiplier of 0.3 rounds to 0 and
    // is raised to 1, while 12 damage at 12 heals 144. The bar is then set from the component's
    // own health, not from this amount.
    hc->heal(std::max<int64_t>(1, std::llround(double(dealt) * attack_lifesteal_damage_mult)));
    if (health_bar != nullptr) health_bar->change_value(double(hc->get_current_health()));
}

double EnemyBossCorruption::combat_range() const {
    return std::max(charge_attack_range, aggro_range * attack_reengage_range_mult);
}

bool EnemyBossCorruption::can_start_attack() {
    if (_should_ignore_player_combat() || attack_cooldown > 0.0 || !BossConventions::has_target(*this)) return false;
    const double d = distance_to_player();
    // Close up, no line of sight is needed. Between this radius and charge_attack_range the target
    // must be visible.
    if (d <= std::max(melee_attack_range * 1.15, aggro_range * attack_reengage_range_mult)) return true;
    return d <= charge_attack_range && can_see_player();
}

void EnemyBossCorruption::update_facing_direction() {
    if (!BossConventions::has_target(*this) || visuals == nullptr) return;
    const float dx = get_player()->get_global_position().x - get_global_position().x;
    // Within 14 of the target's column the old facing stays, so the sprite does not flip back and
    // forth while the two overlap.
    if (std::abs(dx) >= 14.0f) {
        // The art faces left, so a target on the right needs the mirrored scale of -1.
        const float facing = dx >= 0.0f ? -1.0f : 1.0f;
        visuals->set_scale({facing, 1.0f});
        // An elite's sprite scale depends on the facing, so it is applied again after each change
        // of scale.
        if (_is_elite) _apply_elite_body_sprite_scale(facing);
    }
    if (hit_area != nullptr) hit_area->set_rotation(0.0f);
}

void EnemyBossCorruption::_tick_timers(double delta) {
    // The attack state ticks just the surprise timer, so the attack cooldown set on entering an
    // attack starts to run down here, in idle or chase.
    update_attack_cooldown(delta);
    _surprise_dash_cooldown_timer = std::max(0.0, _surprise_dash_cooldown_timer - delta);
}

void EnemyBossCorruption::_sync_walk() {
    // The threshold is a squared length, so the walk clip needs a speed above 2. Leaving a running
    // clip alone keeps it from restarting every frame.
    if (active_state == State::ATTACK || animation_player == nullptr || get_velocity().length_squared() <= 4.0f) return;
    if (!animation_player->has_animation("walk") || BossConventions::is_playing(*this, "walk")) return;
    animation_player->play("walk");
}

// Ignores the requested point: code that asks this boss to walk somewhere gets one step straight
// at its target.
void EnemyBossCorruption::move(Vector2 target_position) {
    (void)target_position;
    _run_straight();
}

void EnemyBossCorruption::_update_state_idle(double delta) {
    _tick_timers(delta);
    if (BossConventions::has_target(*this)) {
        // Inside combat range the boss manoeuvres for position; outside it simply runs in.
        if (distance_to_player() <= combat_range()) {
            _update_lateral_align(1.0);
            _sync_walk();
        } else {
            _run_straight();
        }
    }
    if (can_start_attack())
        switch_state(State::ATTACK);
    else if (BossConventions::has_target(*this) && distance_to_player() <= combat_range())
        switch_state(State::CHASE);
}

void EnemyBossCorruption::_update_state_chase(double delta) {
    update_facing_direction();
    _tick_timers(delta);
    if (BossConventions::has_target(*this)) {
        if (distance_to_player() <= combat_range()) {
            _update_lateral_align(1.0);
            _sync_walk();
        } else {
            _run_straight();
        }
    }
    if (can_start_attack()) switch_state(State::ATTACK);
}

void EnemyBossCorruption::_update_state_hurt(double delta) {
    (void)delta;
    // The hurt state lasts as long as the "hit" clip plays, and neither timer is ticked here
    // meanwhile.
    if (BossConventions::is_playing(*this, "hit")) return;
    if (BossConventions::has_target(*this) && distance_to_player() <= combat_range())
        switch_state(State::CHASE);
    else
        switch_state(State::IDLE);
}

// ---------------------------------------------------------------------------------------------- movement
void EnemyBossCorruption::_update_lateral_align(double f) {
    if (_is_knockback_steering()) return;
    if (!BossConventions::has_target(*this)) {
        set_velocity(Vector2());
        return;
    }
    const double d = distance_to_player();
    const double s = double(get_move_speed()) * f;
    const Vector2 here = get_global_position(), there = get_player()->get_global_position();
    const float dx = there.x - here.x, dy = there.y - here.y;
    Vector2 v;
    if (d <= melee_attack_stop_range * 1.15) {
        if (std::abs(dy) > lateral_align_y_tolerance) {
            _execute_velocity(Vector2(0.0f, sign_of(dy) * float(s * lateral_align_y_speed_mult * 0.6)), s, d);
        } else {
            set_velocity(Vector2());
            _combat_stuck_time = 0.0;
        }
        return;
    }
    if (d <= melee_attack_range * 1.25) {
        // Height comes first: the sideways part is cut to 0.35 of its usual speed until the boss
        // is level.
        if (std::abs(dy) > lateral_align_y_tolerance) {
            const float vx = std::abs(dx) > lateral_align_x_tolerance
                                 ? sign_of(dx) * float(s * lateral_align_x_speed_mult * 0.35)
                                 : 0.0f;
            v = Vector2(vx, sign_of(dy) * float(s * lateral_align_y_speed_mult));
        } else if (std::abs(dx) > lateral_align_melee_x_offset * 0.82) {
            // The goal lies beside the target, on the boss's side. With an offset of 40 and the
            // boss at x 0, a target at 100 gives a goal of 60 and a step right. A target at 36 is
            // still beyond 32.8, gives -4, and makes the boss step back.
            const float goal = there.x - sign_of(dx) * float(std::max(24.0, lateral_align_melee_x_offset));
            v = Vector2(sign_of(goal - here.x) * float(s * 0.85), 0.0f);
        } else {
            v = (there - here).normalized() * float(s * 0.5);
        }
    } else {
        v = (there - here).normalized() * float(s);
    }
    // A boss exactly on its goal gets a zero direction and stops here, which also clears the stuck
    // time.
    if (v.length_squared() <= 0.001f) {
        set_velocity(Vector2());
        _combat_stuck_time = 0.0;
        return;
    }
    _execute_velocity(v, s, d);
}

void EnemyBossCorruption::_run_straight() {
    if (!BossConventions::has_target(*this)) {
        set_velocity(Vector2());
        return;
    }
    const double s = double(get_move_speed());
    const Vector2 to = get_player()->get_global_position() - get_global_position();
    if (to.length_squared() <= 0.001f) {
        set_velocity(Vector2());
        return;
    }
    _execute_velocity(to.normalized() * float(s), s, distance_to_player());
}

void EnemyBossCorruption::_execute_velocity(Vector2 v, double s, double d) {
    // Taken before the slide, because stuck recovery judges progress by comparing it with the
    // position afterwards.
    const Vector2 before = get_global_position();
    set_velocity(v);
    move_and_slide();
    if (get_slide_collision_count() > 0) _try_island_boss_corner_slide(v);
    // Near the target, barely moving is normal, so stuck recovery is left out there.
    if (d > melee_attack_stop_range * 1.3) {
        if (is_island_boss_navigation_prepared())
            _tick_island_boss_stuck_recovery(before, v);
        else
            _own_stuck_recovery(before, v, s);
    }
    // Comes last because recovery may move the body a second time.
    _clamp_to_arena();
}

void EnemyBossCorruption::_own_stuck_recovery(Vector2 pre, Vector2 v, double s) {
    if (v.length_squared() <= 1.0f) {
        _combat_stuck_time = 0.0;
        return;
    }
    // The step is a fixed 1/60 s, not the frame time. A stalled call adds one step and a moving
    // one takes off two, so brief snags fade before they reach the limit.
    const double dt = std::max(0.001, 1.0 / 60.0);
    if (double(pre.distance_to(get_global_position())) <= _COMBAT_STUCK_MOVE_EPSILON)
        _combat_stuck_time += dt;
    else
        _combat_stuck_time = std::max(0.0, _combat_stuck_time - 2.0 * dt);
    if (_combat_stuck_time < _COMBAT_STUCK_RECOVERY_SEC) return;
    _combat_stuck_time = _COMBAT_STUCK_RECOVERY_SEC * _COMBAT_STUCK_RECOVERY_SEC;
    if (!BossConventions::has_target(*this)) return;
    const Vector2 to = get_player()->get_global_position() - get_global_position();
    if (to.length_squared() <= 0.0001f) return;
    const Vector2 u = to.normalized();
    Vector2 t(-u.y, u.x);
    // Of the two perpendiculars, takes the one on the side the boss was already heading to, so the
    // detour does not reverse it.
    if (t.dot(v) < 0.0f) t = -t;
    // Leans about 53 degrees off the direct line. With the target due right and a speed of 44 the
    // velocity is roughly (26.7, 35.0), which still gains ground while sliding along the obstacle.
    set_velocity((u * 0.65f + t * 0.85f).normalized() * float(s));
    move_and_slide();
    _clamp_to_arena();
}

// ---------------------------------------------------------------------------------------------- attacks
EnemyBossCorruption::AttackKind EnemyBossCorruption::_pick_attack_kind() {
    const double d = distance_to_player();
    // A distant target always draws the full charge, and the combo cycle does not advance.
    if (d >= charge_prefer_min_range) {
        _planned_charge_dashes = std::max<int64_t>(1, charge_dash_count);
        return AttackKind::CHARGE;
    }
    // The random roll comes last, so it is made only when the cooldown and the distance already
    // permit a surprise dash. It plans a single dash.
    if (_surprise_dash_cooldown_timer <= 0.0 && d <= surprise_dash_max_range && randf() < surprise_dash_chance) {
        _planned_charge_dashes = 1;
        return AttackKind::CHARGE;
    }
    _planned_charge_dashes = std::max<int64_t>(1, charge_dash_count);
    // Charges are decided above, so CHARGE entries of the cycle are stepped over. Four tries cover
    // the whole cycle, which bounds the loop even if it held nothing else.
    for (int i = 0; i < 4; ++i) {
        const AttackKind k = ATTACK_CYCLE[_attack_cycle_index % 4];
        ++_attack_cycle_index;
        if (k != AttackKind::CHARGE) return k;
    }
    return AttackKind::ATTACK1;
}

void EnemyBossCorruption::_all_hits_off() {
    BossConventions::set_hit_active(hit_area, false);
    BossConventions::set_hit_active(_charge_hit_area, false);
    // Puts the base damage back, so a heavy blow's multiplier does not carry over into the next
    // attack.
    BossConventions::set_hit_damage(hit_area, _melee_base_damage > 0 ? _melee_base_damage : attack_damage);
}

void EnemyBossCorruption::_enter_state_attack() {
    BossConventions::play_alert_pop(*this, alert_tween_sec);
    set_velocity(Vector2());
    _attack_kind = _pick_attack_kind();
    update_facing_direction();
    _all_hits_off();
    // The planned dash count is the sole mark of a surprise dash, so charge_dash_count must be at
    // least 2 for a full charge to get its own windup and cooldown.
    const bool surprise = _attack_kind == AttackKind::CHARGE && _planned_charge_dashes == 1;
    attack_cooldown = _attack_kind == AttackKind::CHARGE && !surprise ? charge_cooldown : melee_attack_cooldown;
    switch (_attack_kind) {
    case AttackKind::ATTACK1:
    case AttackKind::ATTACK2:
    case AttackKind::ATTACK3: {
        _attack_phase = AttackPhase::MELEE;
        const char* clip = _attack_kind == AttackKind::ATTACK1   ? "attack1"
                           : _attack_kind == AttackKind::ATTACK2 ? "attack2"
                                                                 : "attack3";
        if (animation_player != nullptr) animation_player->play(clip);
        BossConventions::set_anim_speed(*this, _attack_kind == AttackKind::ATTACK3 ? attack3_anim_speed_mult
                                                                                   : attack_anim_speed_mult);
        return;
    }
    case AttackKind::CHARGE:
        _attack_phase = AttackPhase::WINDUP;
        _charge_dashes_done = 0;
        if (surprise) {
            _phase_timer = randf_range(surprise_dash_windup_min, surprise_dash_windup_max);
            _surprise_dash_cooldown_timer = surprise_dash_cooldown;
        } else {
            _phase_timer = randf_range(charge_windup_min, charge_windup_max);
        }
        BossConventions::set_anim_speed(*this, 1.0);
        if (animation_player != nullptr)
            animation_player->play(animation_player->has_animation("confused") ? "confused" : "idle");
        return;
    case AttackKind::NONE: break;
    }
    // Reached for NONE alone; the other kinds return from the switch.
    _attack_phase = AttackPhase::NONE;
    switch_state(State::IDLE);
}

void EnemyBossCorruption::_update_state_attack(double delta) {
    _surprise_dash_cooldown_timer = std::max(0.0, _surprise_dash_cooldown_timer - delta);
    switch (_attack_kind) {
    case AttackKind::ATTACK1:
    case AttackKind::ATTACK2:
    case AttackKind::ATTACK3: _update_combo(); return;
    case AttackKind::CHARGE: _update_charge(delta); return;
    case AttackKind::NONE: break;
    }
    switch_state(State::IDLE);
}

bool EnemyBossCorruption::in_combo_window(AttackKind kind, double t, double& factor) const {
    factor = 1.0;
    // Windows include their start and exclude their end, so two windows that touch never both
    // match.
    auto in = [t](double a, double b) { return t >= a && t < b; };
    switch (kind) {
    case AttackKind::ATTACK1:
        // The heavy window is tested before the pokes, so it wins where they overlap.
        if (in(attack1_heavy_start_sec, attack1_heavy_end_sec)) {
            factor = attack1_heavy_damage_mult;
            return true;
        }
        for (const auto& w : attack1_poke_hit_windows)
            if (in(w.first, w.second)) return true;
        return false;
    case AttackKind::ATTACK2:
        return in(attack2_hit1_start_sec, attack2_hit1_end_sec) || in(attack2_hit2_start_sec, attack2_hit2_end_sec);
    case AttackKind::ATTACK3:
        if (in(attack3_hit3_start_sec, attack3_hit3_end_sec)) {
            factor = attack3_heavy_damage_mult;
            return true;
        }
        return in(attack3_hit1_start_sec, attack3_hit1_end_sec) || in(attack3_hit2_start_sec, attack3_hit2_end_sec);
    default: return false;
    }
}

void EnemyBossCorruption::_update_combo() {
    update_facing_direction();
    const char* clip = _attack_kind == AttackKind::ATTACK1   ? "attack1"
                       : _attack_kind == AttackKind::ATTACK2 ? "attack2"
                                                             : "attack3";
    const bool playing = BossConventions::is_playing(*this, clip);
    // The clip position is the clock, not the frame time, so the hit windows stay in step with the
    // art when the animation speed changes.
    const double t = playing ? animation_player->get_current_animation_position() : 0.0;
    // ATTACK1 roots the boss from this point of the clip on; otherwise it keeps adjusting its
    // position while swinging.
    if (_attack_kind == AttackKind::ATTACK1 && playing && t >= attack1_move_lock_start_sec)
        set_velocity(Vector2());
    else
        _update_lateral_align(melee_attack_move_speed_mult);
    // The end of the clip ends the combo. The hit area is closed first, so it cannot stay open
    // into idle.
    if (!playing) {
        _all_hits_off();
        switch_state(State::IDLE);
        return;
    }
    if (hit_area == nullptr) return;
    double factor = 1.0;
    const bool open = in_combo_window(_attack_kind, t, factor);
    const int64_t base = _melee_base_damage > 0 ? _melee_base_damage : attack_damage;
    // Set every frame and before the area opens, so a hit at the start of a window already carries
    // the right damage. A base of 12 with a factor of 1.5 gives 18, and normal windows return to
    // 12.
    BossConventions::set_hit_damage(hit_area,
                                    factor != 1.0 ? std::max<int64_t>(1, std::llround(double(base) * factor)) : base);
    BossConventions::set_hit_active(hit_area, open);
}

void EnemyBossCorruption::_begin_dash() {
    // The direction is worked out once per dash, toward where the target is expected after 0.65 of
    // charge_duration, and then held. The target can therefore dodge by changing course.
    Vector2 dir(1.0f, 0.0f);
    if (BossConventions::has_target(*this))
        dir = BossConventions::predict_target_position(*this, charge_duration * 0.65) - get_global_position();
    if (dir.length_squared() <= 0.001f)
        dir = Vector2(visuals != nullptr && visuals->get_scale().x < 0.0f ? -1.0f : 1.0f, 0.0f);
    _charge_direction = dir.normalized();
    _attack_phase = AttackPhase::DASH;
    // The floor of 0.05 keeps the dash from having no duration when charge_dash_anim_sec is zero
    // or negative.
    _phase_timer = std::max(0.05, charge_dash_anim_sec);
    BossConventions::set_anim_speed(*this, 1.0);
    if (animation_player != nullptr && animation_player->has_animation("charge_attack"))
        animation_player->play("charge_attack");
}

void EnemyBossCorruption::_update_charge(double delta) {
    switch (_attack_phase) {
    case AttackPhase::WINDUP:
    case AttackPhase::DASH_PAUSE:
        BossConventions::set_hit_active(hit_area, false);
        BossConventions::set_hit_active(_charge_hit_area, false);
        update_facing_direction();
        // The boss keeps lining up while it waits, a little faster than its normal speed in the
        // windup and a little slower between dashes.
        _update_lateral_align(_attack_phase == AttackPhase::WINDUP ? 1.15 : 0.95);
        _phase_timer -= delta;
        if (_phase_timer <= 0.0) _begin_dash();
        return;
    case AttackPhase::DASH: {
        BossConventions::set_hit_active(hit_area, false);
        // Only the charge area is live during a dash; the wide melee area stays off.
        BossConventions::set_hit_active(_charge_hit_area, true);
        const bool over =
            EnemyWindup::dash_step(*this, _charge_direction * float(get_effective_charge_speed()), _phase_timer, delta);
        // Clamped before the check for the end, so the last step of a dash is also kept inside the
        // arena.
        _clamp_to_arena();
        if (!over) return;
        BossConventions::set_hit_active(_charge_hit_area, false);
        set_velocity(Vector2());
        ++_charge_dashes_done;
        // With 3 planned dashes the phases run windup, dash, pause, dash, pause, dash, idle. Each
        // pause leads back to _begin_dash, so every dash takes new aim.
        if (_charge_dashes_done >= std::max<int64_t>(1, _planned_charge_dashes)) {
            switch_state(State::IDLE);
            return;
        }
        _attack_phase = AttackPhase::DASH_PAUSE;
        _phase_timer = charge_dash_pause_sec;
        BossConventions::set_anim_speed(*this, 1.0);
        if (animation_player != nullptr && animation_player->has_animation("idle")) animation_player->play("idle");
        return;
    }
    default: switch_state(State::IDLE); return;
    }
}

void EnemyBossCorruption::exit_attack_state() {
    // Clears whatever an attack may leave behind, at whichever phase it stopped: live hit areas,
    // heavy damage, dash state and a changed animation speed. The cooldowns and the cycle index
    // stay, so the next combo continues the sequence.
    _all_hits_off();
    set_velocity(Vector2());
    _attack_kind = AttackKind::NONE;
    _attack_phase = AttackPhase::NONE;
    _phase_timer = 0.0;
    _charge_direction = Vector2();
    _charge_dashes_done = 0;
    _planned_charge_dashes = std::max<int64_t>(1, charge_dash_count);
    BossConventions::set_anim_speed(*this, 1.0);
    BossConventions::play_alert_shrink(*this, alert_tween_sec);
}
