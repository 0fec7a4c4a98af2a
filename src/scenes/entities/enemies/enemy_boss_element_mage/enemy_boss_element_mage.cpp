/*
 * Runs a ranged boss that keeps its distance and uses scattered shots, waves of homing orbs, dodge
 * slides and a self-heal. The idle, chase and hurt updates decide when to enter the attack state;
 * entering picks one attack kind with its phase and timer, and the attack update advances it until
 * _finish_attack_and_reengage() returns to chase or idle. Movement while kiting and dodging is
 * left to _kit. The heal cast is an attack, but the regeneration it starts is ticked from
 * _process(), so it outlasts that attack. Kind, phase and phase timer belong together and have to
 * be changed together.
 */
#include "src/scenes/entities/enemies/enemy_boss_element_mage/enemy_boss_element_mage.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/boss_scene.hpp"
#include "src/scenes/entities/enemies/enemy_boss_element_mage/element_orb_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"

QM_REGISTER_SCENE(EnemyBossElementMage::SCENE_PATH, EnemyBossElementMage)

namespace {

constexpr double HEAL_EFFECT_Z = 10;

// The mage's straight shot: the enemy shot in its blue.
const bool g_projectile = [] {
    // Runs as the initializer of a file-level constant, so the shot is registered without a call
    // from elsewhere.
    SceneRegistry::register_scene(EnemyBossElementMage::PROJECTILE_SCENE, [] {
        auto shot = std::make_unique<EnemyProjectile>("res://assets/Enemies/enemy_boss_element_mage/projectile",
                                                      Color::from_html("#4F7BFF"));
        shot->set_name("ElementProjectile");
        shot->lifetime = 4.0;
        return std::unique_ptr<Node>(std::move(shot));
    });
    return true;
}();

// Designated initializers must follow the order in which BossSceneParts declares its members;
// fields not named here take their defaults.
constexpr BossSceneParts PARTS{
    .name = "EnemyBossElementMage",
    .kind = "enemy_boss_element_mage",
    .body_scale = 0.66f,
    .body_radius = 11.0f,
    .hurt_size = {26.0f, 46.0f},
    .hurt_offset = {0.0f, -25.0f},
    .hit_radius = 12.0f,
    .hit_reach = 14.0f,
    .max_health = 2200,
    .top = -66.0f,
    .agent_radius = 13.0f,
    .speed = 34,
    .attack_damage = 26,
    .attack_range = 60.0,
    .coin_drop_amount = 55,
    .hand_pivot = true,
    .hand_at = {14.0f, -34.0f},
};

// A node queued for deletion can still be reached through its pointer, so it is treated as gone
// already.
bool live(Node2D* n) { return n != nullptr && !n->is_queued_for_deletion(); }

Vector2 rotated(Vector2 v, double a) { return v.rotated(float(a)); }

} // namespace

EnemyBossElementMage::EnemyBossElementMage() : _kit(*this, kiting, false) {
    BossScene::build(*this, PARTS);
    orb_scene = ElementOrbProjectile::SCENE_PATH;
}

EnemyBossElementMage::~EnemyBossElementMage() = default;

void EnemyBossElementMage::_enter_tree() {
    // Taken before the base call, which may change both values.
    const bool first = !is_set_up() && !_resolve_tried;
    Enemy::_enter_tree();
    if (!first) return;
    _resolve_player();
    // The first attack waits 35 percent of the normal cooldown: 0.7 seconds if that cooldown is 2.
    attack_cooldown = 0.35 * normal_cooldown;
}

// The effect hangs under visuals and is tracked by a weak reference, so it is freed and forgotten
// here before the base leaves the tree.
void EnemyBossElementMage::_exit_tree() {
    if (Node2D* fx = _heal_effect.get(); fx != nullptr && !fx->is_queued_for_deletion()) fx->queue_free();
    _heal_effect = WeakRef<Node2D>();
    Enemy::_exit_tree();
}

// Reads the current values and writes the scaled ones back, so repeated calls build on each other
// instead of starting again from the base values.
bool EnemyBossElementMage::apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth) {
    // Recorded before the common scaling, so the registered base is the speed from before this
    // call.
    register_base_move_speed();
    const BossDepthFactors f = BossConventions::depth_factors(depth_scaling, depth);
    BossConventions::apply_common_scaling(*this, depth_scaling, f, loot_bonus_per_depth);
    const double c = f.cooldown_divisor;
    normal_cooldown = BossConventions::scale_cooldown(normal_cooldown, c, NORMAL_COOLDOWN_MIN);
    elemental_cooldown = BossConventions::scale_cooldown(elemental_cooldown, c, ELEMENTAL_COOLDOWN_MIN);
    kiting.dodge_cooldown = BossConventions::scale_cooldown(kiting.dodge_cooldown, c, dodge_cooldown_min);
    heal_cooldown = BossConventions::scale_cooldown(heal_cooldown, c, heal_cooldown_min);
    if (BossConventions::find_health_component(*this) != nullptr && f.health > 0.0)
        heal_per_tick = EnemyDamageScaling::scale_stat(heal_per_tick, f.health);
    dungeon_depth = f.depth;
    _apply_skill_depth_scaling(f.steps);
    // Derived again because normal_cooldown has just changed; this replaces the opening delay set
    // on entering the tree.
    attack_cooldown = 0.35 * normal_cooldown;
    return true;
}

// Takes the number of depth steps, and zero or fewer change nothing. Shot and orb bonuses use
// whole division: with one bonus every 3 steps, 7 steps add 2. An interval of zero or less turns
// that bonus off and keeps the division away from zero.
void EnemyBossElementMage::_apply_skill_depth_scaling(int64_t b) {
    if (b <= 0) return;
    const double db = double(b);
    projectile_speed += db * projectile_speed_per_depth;
    orb_speed += db * orb_speed_per_depth;
    if (shot_bonus_every_depth > 0)
        normal_shot_count = EnemyDamageScaling::add_stat(normal_shot_count, b / shot_bonus_every_depth);
    if (orb_bonus_every_depth > 0)
        elemental_orb_count = EnemyDamageScaling::add_stat(elemental_orb_count, b / orb_bonus_every_depth);
    // Dodge distance and elemental damage grow up to a maximum, unlike the projectile and orb
    // speeds above.
    kiting.dodge_distance = std::min(dodge_distance_max, kiting.dodge_distance + db * dodge_distance_per_depth);
    elemental_damage_mult =
        std::min(elemental_damage_mult_max, elemental_damage_mult + db * elemental_damage_mult_per_depth);
}

// ---------------------------------------------------------------------------------------------- frame and checks
void EnemyBossElementMage::_process(double delta) {
    if (!BossConventions::has_target(*this)) _resolve_player();
    Enemy::_process(delta);
    // Called outside the state updates, so healing goes on while the boss chases, idles or
    // attacks.
    _regen_step(delta);
    if (active_state == State::ATTACK) update_facing_direction();
}

void EnemyBossElementMage::_resolve_player() {
    // An existing target is kept, and the search waits until the boss is inside the tree.
    if (BossConventions::has_target(*this) || !is_inside_tree()) return;
    Enemy::_resolve_player();
}

// The wider of the two ranges wins: 200 against 500 x 0.5 gives 250. An attack may therefore begin
// beyond attack_max_range, which _update_normal() allows for by stretching its windup.
double EnemyBossElementMage::engage_range() const {
    return std::max(kiting.attack_max_range, aggro_range * attack_reengage_range_mult);
}

// Without a health component, or with a maximum of zero or less, the boss reads as being at full
// health, which also avoids dividing by zero. The casts keep the quotient from being cut to a
// whole number.
double EnemyBossElementMage::health_ratio() const {
    const HealthComponent* hc = health_component;
    if (hc == nullptr || hc->get_max_health() <= 0) return 1.0;
    return double(hc->get_current_health()) / double(hc->get_max_health());
}

// Covers the boss's own condition and says nothing about the player; can_attempt_heal() adds a
// live player within aggro range.
bool EnemyBossElementMage::is_heal_usable() const {
    return _heal_cooldown_timer <= 0.0 && !_is_regenerating && health_component != nullptr &&
           health_ratio() <= heal_hp_threshold_ratio;
}

bool EnemyBossElementMage::is_pursuing() const {
    Node2D* p = get_player();
    return live(p) && distance_to_player() <= aggro_range;
}

bool EnemyBossElementMage::can_attempt_heal() const { return is_heal_usable() && is_pursuing(); }

bool EnemyBossElementMage::can_start_attack() {
    _resolve_player();
    if (_should_ignore_player_combat()) return false;
    // Tested before range and cooldown, so a heal may start while attack_cooldown is still
    // running.
    if (can_attempt_heal()) return true;
    return BossConventions::has_target(*this) && distance_to_player() <= engage_range() && attack_cooldown <= 0.0;
}

void EnemyBossElementMage::take_damage(int64_t amount, bool is_critical) {
    if (!is_damageable()) return;
    // The reduction covers the whole elemental attack, windup and recovery included, not just the
    // firing.
    const bool casting = active_state == State::ATTACK && _attack_kind == AttackKind::ELEMENTAL &&
                         (_attack_phase == AttackPhase::WINDUP || _attack_phase == AttackPhase::FIRING ||
                          _attack_phase == AttackPhase::RECOVER);
    // With a reduction of 0.3 a hit of 20 becomes 14. The clamp handles reductions above 1, and
    // the minimum of 1 keeps such a hit from doing nothing.
    if (casting && elemental_cast_damage_reduction > 0.0)
        amount = std::max<int64_t>(
            1, std::llround(double(amount) * std::clamp(1.0 - elemental_cast_damage_reduction, 0.0, 1.0)));
    Enemy::take_damage(amount, is_critical);
}

void EnemyBossElementMage::switch_state(State to_state) {
    // Entering the attack state anew would pick another attack and cut off the heal cast, so that
    // request is dropped. Switches to other states still go through.
    if (to_state == State::ATTACK && active_state == State::ATTACK &&
        (_attack_phase == AttackPhase::HEAL_CAST || _is_regenerating))
        return;
    Enemy::switch_state(to_state);
}

// Exact mode resets the body scale to 1 with the right sign. The other mode changes the sign
// alone, so a scale effect in progress keeps its size: (1.2, 0.9) with the target on the left
// becomes (-1.2, 0.9).
void EnemyBossElementMage::_face(bool exact) {
    if (!BossConventions::has_target(*this) || visuals == nullptr) return;
    const Vector2 target = get_player()->get_global_position();
    const float sign = target.x >= get_global_position().x ? 1.0f : -1.0f;
    if (exact) {
        visuals->set_scale({sign, 1.0f});
    } else {
        const Vector2 s = visuals->get_scale();
        // A width near zero would keep the body invisible after the flip, so it is replaced by 1.
        const float mag = std::abs(s.x) < 0.01f ? 1.0f : std::abs(s.x);
        visuals->set_scale({sign * mag, s.y});
    }
    if (_is_elite) _apply_elite_body_sprite_scale(sign);
    // The body is just mirrored, while the hit area turns to the real angle of the target.
    if (hit_area != nullptr) hit_area->set_rotation((target - get_global_position()).angle());
}

void EnemyBossElementMage::update_facing_direction() {
    _face(active_state != State::ATTACK || _attack_kind == AttackKind::ELEMENTAL);
}

void EnemyBossElementMage::_tick_skill_cooldowns(double delta) {
    _kit.tick_dodge_cooldown(delta);
    _heal_cooldown_timer = std::max(0.0, _heal_cooldown_timer - delta);
    // Held still during an elemental cast; _commit_elemental_cooldown() starts it when the cast
    // ends, so casting time does not count toward it.
    if (!_elemental_cast_active) _elemental_cooldown_timer = std::max(0.0, _elemental_cooldown_timer - delta);
}

void EnemyBossElementMage::_update_state_idle(double delta) {
    // Timers run before the checks, so a cooldown that expires in this frame can start an attack
    // in the same frame.
    update_attack_cooldown(delta);
    _tick_skill_cooldowns(delta);
    if (can_attempt_heal() || can_start_attack())
        switch_state(State::ATTACK);
    else if (is_pursuing())
        switch_state(State::CHASE);
}

void EnemyBossElementMage::_update_state_chase(double delta) {
    update_facing_direction();
    update_attack_cooldown(delta);
    _tick_skill_cooldowns(delta);
    if (BossConventions::has_target(*this)) {
        // The base chase update is not called, so the kit alone steers here. It gets a factor of
        // 1.0, where the attack phases pass 0.25 to 0.55.
        _kit._update_combat_movement(1.0, delta);
        _kit._sync_combat_walk_animation();
    }
    if (can_attempt_heal() || can_start_attack()) switch_state(State::ATTACK);
}

// Holds until the "hit" animation has ended. A heal may then start directly, while other attacks
// go through chase or idle first. Skill cooldowns are not ticked in this update.
void EnemyBossElementMage::_update_state_hurt(double delta) {
    (void)delta;
    if (BossConventions::is_playing(*this, "hit")) return;
    if (can_attempt_heal())
        switch_state(State::ATTACK);
    else if (is_pursuing())
        switch_state(State::CHASE);
    else
        switch_state(State::IDLE);
}

// ---------------------------------------------------------------------------------------------- attack choice
EnemyBossElementMage::AttackKind EnemyBossElementMage::_pick_attack_kind() {
    // A heal comes before the rotation and does not advance it.
    if (is_heal_usable()) return AttackKind::HEAL;
    const bool dodge_ready = _kit._dodge_cooldown_timer <= 0.0;
    const bool low = health_ratio() <= low_hp_dodge_threshold_ratio;
    // At low health a ready dodge takes the place of whatever the rotation had next, and uses up
    // that slot.
    if (dodge_ready && low) {
        ++_attack_cycle_index;
        return AttackKind::DODGE;
    }
    // The rotation has eight slots: 2 and 6 are elemental, 1, 3 and 5 are dodges, and 0, 4 and 7
    // are scatter shots unless the boss is pressed. Index 10 falls on slot 2. An elemental or
    // dodge that is still cooling down gives way to the next choice, down to NORMAL.
    const int64_t c = _attack_cycle_index % 8;
    ++_attack_cycle_index;
    if (c == 2 || c == 6) {
        if (!_elemental_cast_active && _elemental_cooldown_timer <= 0.0) return AttackKind::ELEMENTAL;
        return dodge_ready ? AttackKind::DODGE : AttackKind::NORMAL;
    }
    if (c == 1 || c == 3 || c == 5) return dodge_ready ? AttackKind::DODGE : AttackKind::NORMAL;
    // In a scatter slot a ready dodge is used instead when the boss is cornered or the player is
    // near: with a retreat range of 100, within 135.
    const bool reactive = dodge_ready && BossConventions::has_target(*this) &&
                          (low || _kit._is_cornered() || distance_to_player() <= 1.35 * kiting.retreat_range);
    return reactive ? AttackKind::DODGE : AttackKind::NORMAL;
}

void EnemyBossElementMage::_play_fitted(const char* name, const char* fallback, double sec) {
    if (animation_player == nullptr) return;
    // Takes the fallback when the model lacks the named animation, and "idle" when the fallback is
    // null.
    const char* use = animation_player->has_animation(name) ? name : fallback;
    BossConventions::play_windup_animation(*this, use != nullptr ? use : "idle", sec);
}

void EnemyBossElementMage::_enter_state_attack() {
    BossConventions::play_alert_pop(*this, alert_tween_sec);
    // Picked before the facing update, because that reads _attack_kind to choose its mode.
    _attack_kind = _pick_attack_kind();
    update_facing_direction();
    _firing_sub_timer = 0.0;
    _windup_reposition_elapsed = 0.0;
    // The cooldown starts on entry and runs during the attack, whichever kind was picked, so a
    // long attack may use it up before it ends.
    attack_cooldown = normal_cooldown;
    switch (_attack_kind) {
    case AttackKind::NORMAL:
        _attack_phase = AttackPhase::WINDUP;
        _phase_timer = normal_windup_sec;
        _play_fitted("confused", "idle", normal_windup_sec);
        return;
    case AttackKind::DODGE:
        _attack_phase = AttackPhase::DODGE_SLIDE;
        _kit._begin_dodge_slide();
        if (animation_player != nullptr && animation_player->has_animation("shift"))
            BossConventions::play_windup_animation(*this, "shift", kiting.dodge_duration);
        return;
    case AttackKind::ELEMENTAL:
        // Marks a cast that still owes its cooldown. Until _commit_elemental_cooldown() clears it,
        // the elemental timer stands still and no second cast can be picked.
        _elemental_cast_active = true;
        _attack_phase = AttackPhase::WINDUP;
        _phase_timer = elemental_windup_sec;
        _waves_fired = 0;
        _play_fitted("elemental", "attack", elemental_windup_sec);
        return;
    case AttackKind::HEAL: _begin_heal_cast(); return;
    case AttackKind::NONE: break;
    }
    _attack_phase = AttackPhase::NONE;
    _finish_attack_and_reengage();
}

void EnemyBossElementMage::_update_state_attack(double delta) {
    // A heal may break into any other attack. The boss stays in the attack state, so the exit code
    // does not run, and the elemental cooldown has to be committed here by hand.
    if (_attack_kind != AttackKind::HEAL && can_attempt_heal()) {
        _commit_elemental_cooldown();
        _begin_heal_cast();
        return;
    }
    update_attack_cooldown(delta);
    _tick_skill_cooldowns(delta);
    switch (_attack_kind) {
    case AttackKind::NORMAL: _update_normal(delta); return;
    case AttackKind::DODGE:
        // The slide ends when the kit reports it done; any other phase under this kind ends the
        // attack at once.
        if (_attack_phase != AttackPhase::DODGE_SLIDE || _kit._update_dodge_attack(delta)) {
            BossConventions::set_anim_speed(*this, 1.0);
            _finish_attack_and_reengage();
        }
        return;
    case AttackKind::ELEMENTAL: _update_elemental(delta); return;
    case AttackKind::HEAL: _update_heal(delta); return;
    case AttackKind::NONE: break;
    }
    _finish_attack_and_reengage();
}

void EnemyBossElementMage::_commit_elemental_cooldown() {
    // The flag makes repeated calls harmless: finishing an attack and then leaving its state
    // starts the cooldown once.
    if (!_elemental_cast_active) return;
    _elemental_cast_active = false;
    _elemental_cooldown_timer = std::max(0.0, elemental_cooldown);
}

void EnemyBossElementMage::_finish_attack_and_reengage() {
    if (_attack_kind == AttackKind::ELEMENTAL) _commit_elemental_cooldown();
    BossConventions::set_anim_speed(*this, 1.0);
    // Clearing the phase beforehand is left to the callers; the next entry into the attack state
    // sets kind and phase afresh.
    switch_state(is_pursuing() ? State::CHASE : State::IDLE);
}

void EnemyBossElementMage::exit_attack_state() {
    // Also covers an attack that did not pass through _finish_attack_and_reengage(), where the
    // cast flag would otherwise stay set and hold back later elemental casts.
    _commit_elemental_cooldown();
    BossConventions::set_anim_speed(*this, 1.0);
    update_facing_direction();
    BossConventions::play_alert_shrink(*this, 0.2);
}

// ---------------------------------------------------------------------------------------------- scatter
void EnemyBossElementMage::_update_normal(double delta) {
    // Cleared before the kit's movement call, so that any velocity the kit sets is not wiped
    // again.
    set_velocity(Vector2());
    update_facing_direction();
    _phase_timer -= delta;
    if (_attack_phase == AttackPhase::WINDUP) {
        _kit._update_combat_movement(0.55, delta);
        _windup_reposition_elapsed += delta;
        if (_phase_timer > 0.0) return;
        const bool in_range =
            BossConventions::has_target(*this) && distance_to_player() <= kiting.attack_max_range && can_see_player();
        // With the target out of range or out of sight the windup is stretched in short steps
        // while the boss goes on moving. A windup of 0.5 seconds gives steps of 0.1, and one of 1
        // second is capped at 0.12. Once MAX_WINDUP_REPOSITION_SEC has passed, it fires anyway.
        if (!in_range && _windup_reposition_elapsed < MAX_WINDUP_REPOSITION_SEC) {
            _phase_timer = std::min(0.12, 0.2 * normal_windup_sec);
            return;
        }
        _fire_scatter();
        _attack_phase = AttackPhase::RECOVER;
        _phase_timer = normal_recover_sec;
        // The "attack" clip starts together with the shots and plays through the recovery.
        if (animation_player != nullptr && animation_player->has_animation("attack")) {
            animation_player->play("attack");
            BossConventions::set_anim_speed(*this, kiting.attack_anim_speed_mult);
        }
        return;
    }
    if (_attack_phase == AttackPhase::RECOVER) {
        _kit._update_combat_movement(0.4, delta);
        if (_phase_timer <= 0.0) _finish_attack_and_reengage();
        return;
    }
    _finish_attack_and_reengage();
}

void EnemyBossElementMage::_fire_scatter() {
    const float facing = visuals != nullptr && visuals->get_scale().x < 0.0f ? -1.0f : 1.0f;
    // Aims at a predicted position, since these shots are given one fixed direction. If the
    // predicted point is on the boss itself, the side it faces is used.
    Vector2 base = BossConventions::predict_target_position(*this, normal_lead_sec) - get_global_position();
    if (base.length_squared() <= 0.0001f) base = Vector2(facing, 0.0f);
    base = base.normalized();
    // The depth bonus can raise the count without limit, so the cap is applied here, at the moment
    // of firing.
    const int64_t n = std::clamp<int64_t>(normal_shot_count, 1, NORMAL_SHOT_COUNT_MAX);
    const double s = Math::deg_to_rad(normal_spread_deg);
    const Vector2 from = BossConventions::hand_position(*this);
    for (int64_t i = 0; i < n; ++i) {
        // Spreads the shots evenly about the aim: five over 40 degrees go at -20, -10, 0, 10 and
        // 20. A single shot goes straight, which also avoids dividing by zero.
        const double a = n == 1 ? 0.0 : -s / 2.0 + s * double(i) / double(n - 1);
        BossConventions::fire_shot(*this, projectile_scene, from, rotated(base, a), attack_damage, projectile_speed);
    }
}

// ---------------------------------------------------------------------------------------------- elemental
void EnemyBossElementMage::_update_elemental(double delta) {
    set_velocity(Vector2());
    update_facing_direction();
    _phase_timer -= delta;
    switch (_attack_phase) {
    case AttackPhase::WINDUP:
        _kit._update_combat_movement(0.35, delta);
        if (_phase_timer > 0.0) return;
        _attack_phase = AttackPhase::FIRING;
        _phase_timer = elemental_duration_sec;
        // Zero makes the first wave leave in the first firing update.
        _firing_sub_timer = 0.0;
        BossConventions::set_anim_speed(*this, 1.0);
        if (animation_player != nullptr)
            animation_player->play(animation_player->has_animation("elemental") ? "elemental" : "attack");
        return;
    case AttackPhase::FIRING: {
        _kit._update_combat_movement(0.25, delta);
        // The firing may last longer than the clip, so the animation is started again when it has
        // run out.
        if (animation_player != nullptr && animation_player->has_animation("elemental") &&
            !BossConventions::is_playing(*this, "elemental"))
            animation_player->play("elemental");
        _firing_sub_timer -= delta;
        // The lower bound also makes sure the loop below ends, as it adds this gap on each pass.
        const double gap = std::max(0.15, elemental_wave_interval_sec);
        // Several waves may leave in one long frame, so none is lost to a low frame rate. A
        // duration of 1.8 seconds with a gap of 0.5 gives four waves, at about 0, 0.5, 1.0 and
        // 1.5.
        while (_firing_sub_timer <= 0.0 && _phase_timer > 0.0) {
            _fire_wave();
            _firing_sub_timer += gap;
        }
        if (_phase_timer <= 0.0) {
            _attack_phase = AttackPhase::RECOVER;
            _phase_timer = elemental_recover_sec;
            BossConventions::set_anim_speed(*this, 1.0);
        }
        return;
    }
    // The kit is not called in this phase, so with the velocity cleared above the boss stands
    // still.
    case AttackPhase::RECOVER:
        if (_phase_timer <= 0.0) _finish_attack_and_reengage();
        return;
    default: _finish_attack_and_reengage(); return;
    }
}

void EnemyBossElementMage::_fire_wave() {
    // Counts the wave even when the checks below keep it from firing.
    ++_waves_fired;
    Node* parent = get_parent();
    if (orb_scene.empty() || parent == nullptr || !BossConventions::has_target(*this)) return;
    const Vector2 from = BossConventions::hand_position(*this);
    const float facing = visuals != nullptr && visuals->get_scale().x < 0.0f ? -1.0f : 1.0f;
    // Uses the present position with no lead, because the orbs steer themselves after launch.
    Vector2 base = get_player()->get_global_position() - get_global_position();
    if (base.length_squared() <= 0.0001f) base = Vector2(facing, 0.0f);
    base = base.normalized();
    const int64_t n = std::max<int64_t>(1, elemental_orb_count);
    const double s = Math::deg_to_rad(elemental_orb_spread_deg);
    // Rounded to the nearest whole number and at least 1: 26 with a multiplier of 1.5 gives 39.
    const int64_t dmg = std::max<int64_t>(1, std::llround(double(attack_damage) * elemental_damage_mult));
    for (int64_t i = 0; i < n; ++i) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(orb_scene);
        auto* orb = dynamic_cast<ElementOrbProjectile*>(made.get());
        // A scene that makes another type of node ends the wave; the unique pointer frees that
        // node.
        if (orb == nullptr) return;
        const double a = n == 1 ? 0.0 : -s / 2.0 + s * double(i) / double(n - 1);
        // Has to come before add_child(), because the orb applies its spawn point, damage and
        // launch bias on entering the tree. The travel limit reaches past the attack range: a
        // range of 200 allows 270.
        orb->setup(from, get_player(), rotated(base, a), dmg, orb_speed, this, 1.35 * kiting.attack_max_range);
        parent->add_child(std::move(made));
    }
}

// ---------------------------------------------------------------------------------------------- heal
void EnemyBossElementMage::_begin_heal_cast() {
    // Sets the kind itself, because a heal that breaks into another attack arrives here without a
    // new pick.
    _attack_kind = AttackKind::HEAL;
    _attack_phase = AttackPhase::HEAL_CAST;
    _phase_timer = heal_cast_sec;
    set_velocity(Vector2());
    update_facing_direction();
    _play_fitted("heal", "idle", heal_cast_sec);
}

void EnemyBossElementMage::_update_heal(double delta) {
    set_velocity(Vector2());
    update_facing_direction();
    _phase_timer -= delta;
    // If the clip is not playing, it is started again and fitted to the cast time that is left,
    // with at least 0.1 seconds.
    if (animation_player != nullptr && animation_player->has_animation("heal") &&
        !BossConventions::is_playing(*this, "heal"))
        BossConventions::play_windup_animation(*this, "heal", std::max(0.1, _phase_timer));
    if (_phase_timer > 0.0) return;
    // Reached when the cast has run to its end, so an interrupted cast neither heals nor starts
    // the heal cooldown.
    _start_regeneration();
    _attack_phase = AttackPhase::NONE;
    _finish_attack_and_reengage();
}

void EnemyBossElementMage::_start_regeneration() {
    _is_regenerating = true;
    _regen_time_left = std::max(0.1, heal_regen_duration_sec);
    // Together with the direct tick at the end of this method, zero here brings a second tick on
    // the next _regen_step(); later ones follow at the tick interval.
    _regen_tick_timer = 0.0;
    // Counts from the start of the regeneration, so both run at the same time.
    _heal_cooldown_timer = heal_cooldown;
    if (Node2D* old = _heal_effect.get(); old != nullptr && !old->is_queued_for_deletion()) old->queue_free();
    _heal_effect = WeakRef<Node2D>();
    if (!heal_effect_scene.empty() && visuals != nullptr) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(heal_effect_scene);
        if (auto* fx = dynamic_cast<Node2D*>(made.get())) {
            fx->set_name("HealEffect");
            fx->set_z_index(int(HEAL_EFFECT_Z));
            // Ownership moves to visuals; the boss keeps a weak reference, which does not dangle
            // if the effect is freed elsewhere.
            _heal_effect = WeakRef<Node2D>(static_cast<Node2D*>(visuals->add_child(std::move(made))));
        }
    }
    _apply_regen_tick();
}

void EnemyBossElementMage::_regen_step(double delta) {
    if (!_is_regenerating) return;
    _regen_time_left -= delta;
    _regen_tick_timer -= delta;
    // Ticks come before the end test, so one that is due in the last step still heals. The minimum
    // interval of 0.1 keeps the loop finite when heal_tick_sec is zero or negative.
    while (_regen_tick_timer <= 0.0) {
        _apply_regen_tick();
        _regen_tick_timer += std::max(0.1, heal_tick_sec);
    }
    if (_regen_time_left <= 0.0) _stop_regeneration();
}

void EnemyBossElementMage::_apply_regen_tick() {
    HealthComponent* hc = health_component;
    // At full health a tick is skipped, but the regeneration keeps running, so damage taken
    // meanwhile can still be healed.
    if (hc == nullptr || hc->get_current_health() >= hc->get_max_health()) return;
    hc->heal(std::max<int64_t>(1, heal_per_tick));
    _sync_health_bar();
}

void EnemyBossElementMage::_stop_regeneration() {
    // Clears the flag that blocks a new heal, and resets both timers so that nothing carries over
    // into the next regeneration.
    _is_regenerating = false;
    _regen_time_left = 0.0;
    _regen_tick_timer = 0.0;
    if (Node2D* fx = _heal_effect.get(); fx != nullptr && !fx->is_queued_for_deletion()) fx->queue_free();
    _heal_effect = WeakRef<Node2D>();
}

void EnemyBossElementMage::_sync_health_bar() {
    if (health_bar == nullptr || health_component == nullptr) return;
    const double max_hp = double(health_component->get_max_health());
    // The bar is set up again just when the maximum has changed, and before the value, so the
    // value is shown against the right maximum.
    if (health_bar->get_max() != max_hp) health_bar->setup_health_bar(max_hp);
    health_bar->change_value(double(health_component->get_current_health()));
}
