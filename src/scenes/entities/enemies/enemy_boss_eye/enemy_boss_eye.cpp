/*
 * Runs a flying eye boss that circles its target at a set distance and attacks with a chain of
 * aimed dashes. Idle and chase go through the base enemy class, while attacking is a small phase
 * machine: one windup, then dashes split by short pauses, with the charge area switched on just
 * for the dashes. The same body can serve as a hostile item summon or as a player's ally. In ally
 * mode the base class's player slot holds whatever the eye is after, an enemy or its owner, so
 * hover, facing and dash code share one target lookup. A leash to the owner overrides hunting.
 */
#include "src/scenes/entities/enemies/enemy_boss_eye/enemy_boss_eye.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/boss_drop_pity.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/boss_scene.hpp"
#include "src/scenes/entities/enemies/enemy_loot_links.hpp"
#include "src/scenes/entities/player/player_body.hpp"

QM_REGISTER_SCENE(EnemyBossEye::SCENE_PATH, EnemyBossEye)

namespace {

constexpr float EYE_HEIGHT = 30.0f; // the eye's centre above its shadow

// The node's own position is the shadow on the ground. Body, hurt box and charge area are all
// raised by the same height, so changing one offset alone would pull the picture and the hit
// shapes apart. Distance checks use the ground position.
constexpr BossSceneParts PARTS{
    .name = "EnemyBossEye",
    .kind = "enemy_boss_eye",
    .body_scale = 0.75f,
    .body_offset = {0.0f, -EYE_HEIGHT},
    .body_radius = 10.0f,
    .hurt_size = {32.0f, 30.0f},
    .hurt_offset = {0.0f, -EYE_HEIGHT},
    .hit_radius = 14.0f,
    .hit_reach = 0.0f,
    .max_health = 1100,
    .top = -56.0f,
    .agent_radius = 12.0f,
    .avoidance = false,
    .speed = 55,
    .attack_damage = 20,
    .attack_range = 40.0,
    .coin_drop_amount = 26,
    .charge_hit_area = true,
    .charge_at = {0.0f, -EYE_HEIGHT},
    .charge_radius = 20.0f,
};

// A node queued for deletion still has a valid pointer until it is freed, so it is treated here as
// already gone.
bool live(const Node* n) { return n != nullptr && !n->is_queued_for_deletion(); }

// A zero vector stays zero, so callers can pass in a direction of no length and get no movement.
Vector2 unit(Vector2 v) { return v.length_squared() > 0.0f ? v.normalized() : Vector2(); }

// Replaces NaN and infinities, because NaN would slip through the min, max and clamp calls that
// follow.
double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

} // namespace

EnemyBossEye::EnemyBossEye() {
    const BossSceneNodes nodes = BossScene::build(*this, PARTS);
    _body = nodes.body;
    _charge_hit_area = nodes.charge_hit_area;
}

void EnemyBossEye::_enter_tree() {
    // Read before the base call, which does the set-up that these flags report. Entering the tree
    // again therefore keeps the orbit side and the running cooldown.
    const bool first = !is_set_up() && !_resolve_tried;
    if (first) {
        set_is_boss(true);
        // The parity of the instance id fixes the circling side: an even id gives 1, an odd one
        // -1. It stays the same for life, and several eyes need not all circle the same way.
        _orbit_sign = get_instance_id().value % 2 == 0 ? 1 : -1;
    }
    Enemy::_enter_tree();
    if (!first || !is_set_up()) return;
    set_collision_mask(0); // it flies over walls and props
    // The random windup roll and the depth scaling both take the lower bound first.
    if (charge_windup_min > charge_windup_max) std::swap(charge_windup_min, charge_windup_max);
    // The ordinary contact area is kept off throughout; damage goes through the charge area, which
    // has to be given the attack damage separately.
    BossConventions::set_hit_active(hit_area, false);
    BossConventions::set_hit_damage(_charge_hit_area, attack_damage);
    // The first attack waits 55% of a full cooldown: with a cooldown of 4 s, that is 2.2 s.
    attack_cooldown = 0.55 * charge_cooldown;
}

// ------------------------------------------------------------------------------------------- summons

void EnemyBossEye::_tint(Color c) {
    if (_body != nullptr) _body->set_self_modulate(c);
}

// Takes back the ally flag, owner and group, but keeps the item-summon mark, which is what later
// cuts off the normal loot.
void EnemyBossEye::configure_as_hostile_summon() {
    _ally.ally_mode = false;
    _ally.item_summon = true;
    _ally.owner.reset();
    set_is_boss(true);
    if (!is_in_group(GameGroups::ENEMY)) add_to_group(GameGroups::ENEMY);
    if (is_in_group(ALLY_GROUP)) remove_from_group(ALLY_GROUP);
    _tint(HOSTILE_TINT);
    BossConventions::set_hit_damage(_charge_hit_area, attack_damage);
}

void EnemyBossEye::configure_as_player_ally(Node2D* owner_player, int64_t star_level) {
    (void)star_level; // the eye toy has no stars
    _ally.ally_mode = true;
    _ally.item_summon = true;
    // The cast gives null for a node that is not a PlayerBody, which leaves the ally without an
    // owner. The weak reference lets the player be freed first.
    _ally.owner = WeakRef<PlayerBody>(dynamic_cast<PlayerBody*>(owner_player));
    set_is_boss(false);
    _is_elite = false;
    coin_drop_amount = 0;
    special_drop_chance_override = -1.0;
    if (is_in_group(GameGroups::ENEMY)) remove_from_group(GameGroups::ENEMY);
    if (!is_in_group(ALLY_GROUP)) add_to_group(ALLY_GROUP);
    _tint(ALLY_TINT);
    _ally.apply_ally_collision(*this);
    BossAllySummon::make_ally_hit_area(_charge_hit_area, _ally.get_owner());
    // The area has just been reconfigured for the ally side, so the damage is written after that.
    BossConventions::set_hit_damage(_charge_hit_area, attack_damage);
    // Run with no elapsed time so that the hunt is evaluated at once rather than on the first
    // state update.
    _tick_ally_hunt(0.0);
    // The flag keeps a repeated call from connecting the exit handler twice. The handler holds the
    // owner weakly and skips the call if the player is already gone.
    if (!_exit_hook) {
        _exit_hook = true;
        WeakRef<PlayerBody> owner = _ally.owner;
        tree_exiting.connect(
            [this, owner]() {
                if (PlayerBody* o = owner.get()) o->clear_eye_ally_summon(this);
            },
            this);
    }
}

void EnemyBossEye::_tick_ally_hunt(double delta) {
    _ally.tick_hunt(*this, delta, ally_recall_distance, combat_radius(), ALLY_HUNT_RETARGET_SEC);
}

// Takes the smaller limit so that a target is not accepted beyond the recall distance. With limits
// of 200 and 260 the result is 200.
double EnemyBossEye::combat_radius() const { return std::min(ally_attack_max_owner_distance, ally_recall_distance); }

// ------------------------------------------------------------------------------------------- scaling, speeds

bool EnemyBossEye::apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth) {
    // Both base speeds must be recorded before any scaling, since the speed caps are multiples of
    // the unscaled values.
    register_base_move_speed();
    register_base_charge_speed();
    const BossDepthFactors f = BossConventions::depth_factors(depth_scaling, depth);
    BossConventions::apply_common_scaling(*this, depth_scaling, f, loot_bonus_per_depth);
    multiply_charge_speed(f.speed);
    charge_cooldown = BossConventions::scale_cooldown(charge_cooldown, f.cooldown_divisor, charge_cooldown_min);
    BossConventions::scale_windup(charge_windup_min, charge_windup_max, f.cooldown_divisor, charge_windup_min_floor,
                                  charge_windup_max_floor);
    // The charge area holds its own damage figure, so it is refreshed after the common scaling;
    // the opening wait is likewise worked out again from the scaled cooldown.
    BossConventions::set_hit_damage(_charge_hit_area, attack_damage);
    BossConventions::set_hit_active(hit_area, false);
    attack_cooldown = 0.55 * charge_cooldown;
    return true;
}

// Records the base once and ignores later calls. A value of zero or less means not yet recorded,
// which is why the stored speed is at least 1.
void EnemyBossEye::register_base_charge_speed() {
    if (_base_charge_speed > 0.0) return;
    _base_charge_speed = std::max(1.0, finite_or(charge_speed, 1.0));
}

// The enrage factor is applied on reading and never stored, so it ends as soon as the eye is no
// longer enraged. The cap comes last: a speed of 200 with a factor of 1.5 and a cap of 280 gives
// 280, not 300.
double EnemyBossEye::get_effective_charge_speed() {
    register_base_charge_speed();
    const double cap = std::min(max_charge_speed, _base_charge_speed * MAX_MOVE_SPEED_MULT);
    return std::min(charge_speed * (is_enraged() ? enrage_charge_speed_mult : 1.0), cap);
}

// Changes the stored speed, so repeated calls multiply up until they meet the cap. A NaN or
// infinite factor is ignored.
void EnemyBossEye::multiply_charge_speed(double mult) {
    register_base_charge_speed();
    if (!std::isfinite(mult)) return;
    const double cap = std::min(max_charge_speed, _base_charge_speed * MAX_MOVE_SPEED_MULT);
    charge_speed = std::min(std::max(1.0, charge_speed * mult), cap);
}

// Worked out from current health on each call, so healing above the ratio ends the rage. Exactly
// at the ratio counts as enraged; with no health component or no maximum health it is false.
bool EnemyBossEye::is_enraged() const {
    HealthComponent* hc = health_component;
    if (hc == nullptr || hc->get_max_health() <= 0) return false;
    return double(hc->get_current_health()) / double(hc->get_max_health()) <= enrage_health_ratio;
}

int EnemyBossEye::planned_dashes() const { return std::max(1, is_enraged() ? enrage_dash_count : charge_dash_count); }

// The floor is applied after the enrage scale: a roll of 0.2 s scaled by 0.5 would be 0.1 s and
// becomes 0.12 s.
double EnemyBossEye::next_windup_sec() {
    double w = randf_range(charge_windup_min, charge_windup_max);
    if (is_enraged()) w *= enrage_windup_scale;
    return std::max(0.12, w);
}

double EnemyBossEye::pause_sec() const {
    return std::max(0.05, is_enraged() ? enrage_dash_pause_sec : charge_dash_pause_sec);
}

// ------------------------------------------------------------------------------------------- states

bool EnemyBossEye::can_start_attack() {
    if (_should_ignore_player_combat()) return false;
    const double reach = std::max(charge_attack_range, attack_range);
    // A hostile eye needs a clear view of its target. An ally skips that test, but must be
    // unleashed, near its owner and have a huntable target.
    if (!_ally.ally_mode) return attack_cooldown <= 0.0 && distance_to_player() <= reach && can_see_player();
    // Refreshes the hunt first, so the checks below judge the current target and not one from an
    // earlier tick.
    _tick_ally_hunt(0.0);
    if (_ally.leashed || _ally.distance_to_owner(*this) > ally_recall_distance) return false;
    if (!_ally.target_is_huntable(*this, combat_radius())) return false;
    return attack_cooldown <= 0.0 && distance_to_player() <= reach;
}

void EnemyBossEye::_update_state_idle(double delta) {
    if (_ally.ally_mode) _tick_ally_hunt(delta);
    // The hunt tick can end with the eye queued for deletion, so the base update must not run on
    // it.
    if (is_queued_for_deletion()) return;
    Enemy::_update_state_idle(delta);
}

void EnemyBossEye::_update_state_chase(double delta) {
    if (_ally.ally_mode) _tick_ally_hunt(delta);
    if (is_queued_for_deletion()) return;
    Enemy::_update_state_chase(delta);
}

void EnemyBossEye::_play_enemy_attack_sfx() {
    if (auto* audio = autoload<AudioManager>()) audio->play_beast_roar_sfx(1.0);
}

// The dash phase calls this on every update. The remembered flag limits the actual switch to real
// changes, while an ally's area is set up for its present owner each time, even when nothing
// switches.
void EnemyBossEye::_set_dash_hit(bool on) {
    if (_charge_hit_area == nullptr) return;
    if (_ally.ally_mode) BossAllySummon::make_ally_hit_area(_charge_hit_area, _ally.get_owner());
    if (on == _dash_hit_on) return;
    _dash_hit_on = on;
    _charge_hit_area->enabled(on);
}

void EnemyBossEye::_enter_state_attack() {
    if (_ally.ally_mode) {
        _tick_ally_hunt(0.0);
        if (_ally.leashed || !_ally.target_is_huntable(*this, combat_radius())) {
            switch_state(State::IDLE);
            return;
        }
    }
    BossConventions::play_alert_pop(*this, 0.2);
    set_velocity(Vector2());
    // The cooldown starts on entering the attack, not after the last dash.
    attack_cooldown = charge_cooldown;
    // The number of dashes is fixed here, so becoming enraged midway does not lengthen the chain.
    // Dash speed and pause length are read live and do change at once.
    _planned_charge_dashes = planned_dashes();
    _charge_dashes_done = 0;
    _charge_phase = ChargePhase::WINDUP;
    _phase_timer = next_windup_sec();
    BossConventions::set_hit_active(hit_area, false);
    _set_dash_hit(false);
    update_facing_direction();
    if (animation_player != nullptr)
        animation_player->play(animation_player->has_animation("attack") ? "attack" : "idle");
}

void EnemyBossEye::_end_run() {
    _set_dash_hit(false);
    set_velocity(Vector2());
    switch_state(State::IDLE);
}

void EnemyBossEye::_begin_dash() {
    // Used when there is no live target or it stands exactly on the eye, where no direction can be
    // worked out.
    Vector2 dir(1.0f, 0.0f);
    Node2D* p = get_player();
    if (live(p)) {
        Vector2 at = p->get_global_position();
        // Aims ahead of a moving target: at 100 units per second and a lead of 0.2 s, the aim
        // point moves 20 units along its path. The lead is clamped, and a non-finite one counts as
        // none.
        if (auto* body = dynamic_cast<CharacterBody2D*>(p))
            at +=
                body->get_velocity() * float(std::clamp(finite_or(charge_aim_lead_sec, 0.0), 0.0, TARGET_LEAD_MAX_SEC));
        const Vector2 to = at - get_global_position();
        if (to.length_squared() > 0.0f) dir = to.normalized();
    }
    // The direction is locked for the whole dash, so a target can sidestep it; the next dash aims
    // afresh.
    _charge_direction = dir;
    _turn_body_toward(get_global_position() + dir, true);
    _charge_phase = ChargePhase::DASH;
    _phase_timer = charge_duration;
    if (auto* audio = autoload<AudioManager>()) audio->play_beast_roar_sfx(1.0);
    if (animation_player != nullptr)
        animation_player->play(animation_player->has_animation("charge_attack") ? "charge_attack" : "walk");
}

void EnemyBossEye::_update_state_attack(double delta) {
    if (_ally.ally_mode) {
        _tick_ally_hunt(delta);
        if (is_queued_for_deletion()) return;
        // The leash stops the attack in any phase. Losing the target stops it only between dashes,
        // so a dash already under way is carried through.
        if (_ally.leashed ||
            (_charge_phase != ChargePhase::DASH && !_ally.target_is_huntable(*this, combat_radius()))) {
            _end_run();
            return;
        }
    }
    switch (_charge_phase) {
    // Windup and pause differ only in hover speed. Both lead straight to a dash, so just the first
    // dash has a full windup.
    case ChargePhase::WINDUP:
    case ChargePhase::DASH_PAUSE: {
        BossConventions::set_hit_active(hit_area, false);
        _set_dash_hit(false);
        const double factor = _charge_phase == ChargePhase::WINDUP ? windup_hover_speed_mult : pause_hover_speed_mult;
        if (Node2D* p = get_player(); live(p)) _hover(p->get_global_position(), factor);
        // Hovering can set the leash itself, so it is tested again before a dash may begin.
        if (_ally.ally_mode && _ally.leashed) {
            _end_run();
            return;
        }
        _phase_timer -= delta;
        if (_phase_timer <= 0.0) _begin_dash();
        return;
    }
    case ChargePhase::DASH: {
        _set_dash_hit(true);
        _turn_body_toward(get_global_position() + _charge_direction, true);
        bool touched = false;
        // While knockback steers the body the dash does not move it, but its timer still runs, so
        // knockback uses up dash time.
        if (!_is_knockback_steering()) {
            const Vector2 v = _charge_direction * float(get_effective_charge_speed());
            if (_ally.ally_mode) {
                PlayerBody* o = _ally.get_owner();
                // Looks one physics step ahead and gives up the run before a step that would carry
                // the ally past the recall distance.
                const Vector2 next = get_global_position() + v * float(SceneTree::PHYSICS_DELTA);
                if (o != nullptr && double(next.distance_to(o->get_global_position())) > ally_recall_distance) {
                    _end_run();
                    return;
                }
            }
            set_velocity(v);
            move_and_slide();
            _clamp_to_arena();
            touched = get_slide_collision_count() > 0;
        }
        _phase_timer -= delta;
        // Checked again on the position actually reached. Setting the leash and making the owner
        // the target sends the eye back in the following states.
        if (_ally.ally_mode && _ally.distance_to_owner(*this) > ally_recall_distance) {
            _ally.leashed = true;
            if (PlayerBody* o = _ally.get_owner()) set_player(o);
            _end_run();
            return;
        }
        // A dash ends on contact or when its time is up. With three planned dashes the order is
        // dash, pause, dash, pause, dash, idle.
        if (!touched && _phase_timer > 0.0) return;
        _set_dash_hit(false);
        set_velocity(Vector2());
        ++_charge_dashes_done;
        if (_charge_dashes_done >= _planned_charge_dashes) {
            switch_state(State::IDLE);
            return;
        }
        _charge_phase = ChargePhase::DASH_PAUSE;
        _phase_timer = pause_sec();
        if (animation_player != nullptr)
            animation_player->play(animation_player->has_animation("idle") ? "idle" : "walk");
        return;
    }
    case ChargePhase::NONE:
        BossConventions::set_hit_active(hit_area, false);
        _set_dash_hit(false);
        switch_state(State::IDLE);
        return;
    }
}

void EnemyBossEye::exit_attack_state() {
    BossConventions::set_hit_active(hit_area, false);
    _set_dash_hit(false);
    set_velocity(Vector2());
    _charge_phase = ChargePhase::NONE;
    _phase_timer = 0.0;
    _charge_direction = Vector2();
    _charge_dashes_done = 0;
    // Only a resting value; entering the next attack works out the count again.
    _planned_charge_dashes = std::max(1, charge_dash_count);
    BossConventions::play_alert_shrink(*this, 0.2);
}

// ------------------------------------------------------------------------------------------- hover, facing

void EnemyBossEye::move(Vector2 target_position) { _hover(target_position, 1.0); }

void EnemyBossEye::_fly(Vector2 velocity) {
    if (is_movement_locked()) {
        stop_movement();
        return;
    }
    set_velocity(velocity);
    // A zero velocity is still stored, so the body stops, but there is nothing to slide.
    if (velocity.length_squared() <= 0.0f) return;
    move_and_slide();
    // Set-up clears the collision mask, so walls do not hold a hostile eye back; this clamp keeps
    // it inside the arena.
    _clamp_to_arena();
}

void EnemyBossEye::_hover(Vector2 target_position, double factor) {
    if (_is_knockback_steering()) return;
    Node2D* p = get_player();
    if (!live(p)) {
        set_velocity(Vector2());
        return;
    }
    // An ally without an owner falls through to the plain hover below.
    if (_ally.ally_mode && _ally.has_owner()) {
        _ally.update_leash(*this, ally_recall_distance);
        // The owner in the target slot means there is nothing to hunt, so the eye follows instead
        // of fighting.
        if (_ally.leashed || p == _ally.get_owner())
            _follow_owner(factor);
        else
            _engage_enemy(target_position, factor);
        return;
    }
    const Vector2 to = target_position - get_global_position();
    const double d = double(to.length());
    // Keeps the division below away from zero when the eye sits on the target point.
    if (d < 0.001) {
        stop_movement();
        return;
    }
    const Vector2 radial = to / float(d);
    _turn_body_toward(target_position, false);
    const double ideal = std::max(48.0, hover_standoff_min);
    const double band = std::max(8.0, hover_orbit_band);
    double v = double(get_move_speed()) * factor;
    Vector2 dir;
    // With a standoff of 90 and a band of 20, the eye closes in beyond 110, backs off under 70 and
    // circles in between.
    if (d > ideal + band) {
        dir = radial;
    } else if (d < ideal - band) {
        dir = radial * -1.0f;
    } else {
        const Vector2 tangent = Vector2(radial.y, -radial.x) * float(_orbit_sign);
        // Bends the circle back to the ideal distance. At distance 100 with ideal 90 and band 20,
        // k is -0.5, which adds 0.175 of the inward direction to the tangent; too close, the sign
        // flips and it drifts outward.
        const double k = std::clamp((ideal - d) / band, -1.0, 1.0);
        dir = unit(tangent * float(hover_orbit_speed_mult) + radial * float(-k * 0.35));
        v *= hover_orbit_speed_mult;
    }
    _fly(dir * float(v));
}

void EnemyBossEye::_follow_owner(double factor) {
    PlayerBody* o = _ally.get_owner();
    if (o == nullptr) return;
    // Putting the owner in the target slot is what makes the next hover choose following again.
    set_player(o);
    const bool leashed = _ally.leashed || _ally.distance_to_owner(*this) > ally_recall_distance;
    const Vector2 goal = o->get_global_position() + ALLY_FOLLOW_OFFSET;
    _turn_body_toward(o->get_global_position(), false);
    const Vector2 to = goal - get_global_position();
    // Stops within a small radius of the follow point instead of jittering around it; the radius
    // is wider on a leashed return, which also flies faster.
    if (double(to.length()) <= (leashed ? 28.0 : 22.0)) {
        set_velocity(Vector2());
        return;
    }
    double v = double(get_move_speed()) * factor * ALLY_FOLLOW_SPEED_MULT;
    if (leashed) v *= ALLY_LEASHED_CATCHUP_MULT;
    _fly(unit(to) * float(v));
}

// Relies on the owner check made in _hover, since the owner's position is read below.
void EnemyBossEye::_engage_enemy(Vector2 target_position, double factor) {
    PlayerBody* o = _ally.get_owner();
    if (!_ally.target_is_huntable(*this, combat_radius())) {
        set_player(o);
        _follow_owner(factor);
        return;
    }
    _turn_body_toward(target_position, false);
    const Vector2 to = target_position - get_global_position();
    const double d = double(to.length());
    const double ideal = std::max(48.0, hover_standoff_min);
    const double band = hover_orbit_band;
    const double v = double(get_move_speed()) * factor;
    // Inside the band the velocity stays zero: an ally holds its place there and does not circle
    // as a hostile eye does.
    Vector2 vel;
    if (d > ideal + band)
        vel = unit(to) * float(v);
    else if (d < ideal - band)
        vel = unit(to) * float(-v);
    // The step is tested before it is flown, so an ally turns back to its owner instead of
    // crossing the recall distance.
    const Vector2 next = get_global_position() + vel * float(SceneTree::PHYSICS_DELTA);
    if (double(next.distance_to(o->get_global_position())) > ally_recall_distance) {
        _ally.leashed = true;
        set_player(o);
        _follow_owner(factor);
        return;
    }
    _fly(vel);
    // Sliding and the arena clamp can end somewhere other than the predicted point, so the real
    // position is tested too.
    if (_ally.distance_to_owner(*this) > ally_recall_distance) {
        _ally.leashed = true;
        set_player(o);
        set_velocity(Vector2());
    }
}

void EnemyBossEye::_turn_body_toward(Vector2 point, bool at_once) {
    if (_body == nullptr) return;
    // Aim is shown only by rotating the body. A mirrored or turned parent would distort that
    // angle, so its rotation is cleared and its scale made positive, with a near-zero scale
    // replaced by 1.
    if (visuals != nullptr) {
        visuals->set_rotation(0.0f);
        Vector2 s = visuals->get_scale();
        s.x = std::abs(s.x) < 0.01f ? 1.0f : std::abs(s.x);
        s.y = std::abs(s.y) < 0.01f ? 1.0f : std::abs(s.y);
        visuals->set_scale(s);
    }
    // The angle is taken from the raised centre of the eye, not from its shadow.
    const Vector2 to = point - (get_global_position() + Vector2(0.0f, -EYE_HEIGHT));
    if (to.length_squared() <= 0.0f) return;
    const float want = to.angle();
    if (at_once) {
        _body->set_rotation(want);
    } else {
        const float now = _body->get_rotation();
        // Picks the shorter way round: from 170 to -170 degrees the raw difference is -340, which
        // becomes 20.
        float diff = std::remainder(want - now, float(Math::TAU));
        // Each call turns by a share of the remaining angle, so the turn slows as it closes in;
        // the limit of 1 prevents overshooting.
        const float k = float(std::clamp(aim_turn_speed * SceneTree::PHYSICS_DELTA, 0.0, 1.0));
        _body->set_rotation(now + diff * k);
    }
    if (_is_elite) _apply_elite_body_sprite_scale(1.0);
}

void EnemyBossEye::update_facing_direction() {
    Node2D* p = get_player();
    if (!live(p)) return;
    // Very close to the target the angle swings wildly with small moves, so the last facing is
    // kept.
    if (p->get_global_position().distance_to(get_global_position()) < 20.0f) return;
    _turn_body_toward(p->get_global_position(), false);
}

// ------------------------------------------------------------------------------------------- loot

void EnemyBossEye::drop_loot() {
    // Neither kind of summon gives the normal drops, so an item cannot be used to farm them.
    if (_ally.ally_mode || _ally.item_summon) return;
    Enemy::drop_loot();
}

void EnemyBossEye::_try_drop_special_loot() {
    if (_ally.ally_mode) return;
    // An eye that was not summoned by an item takes the full base roll.
    if (!_ally.item_summon) {
        Enemy::_try_drop_special_loot();
        return;
    }
    // A hostile summon: only its own table, no pity roll, no depth or sky drops.
    if (auto* exclusive = autoload<ExclusiveLootRoller>())
        if (std::shared_ptr<ItemData> item = exclusive->try_roll_for_enemy(this, 0.0)) _spawn_special_loot_pickup(item);
}
