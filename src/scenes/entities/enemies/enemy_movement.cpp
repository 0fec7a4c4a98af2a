// Enemy: speed registers and caps, path movement with a cached waypoint, the direct chase, avoidance,
// the stuck sidestep, movement locks and line of sight.

#include <cmath>

#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

namespace {

int64_t round_half_away(double v) {
    // Positive infinity becomes a huge speed for the callers' caps to cut, while NaN and negative
    // infinity fail the comparison and give 1. The limit on the next line applies before the cast,
    // which would be undefined beyond the int64 range.
    if (!std::isfinite(v)) return v > 0 ? INT64_MAX / 2 : 1;
    if (v > 4.0e18) return int64_t(4.0e18);
    return int64_t(std::round(v));
}

// The time step is fixed and does not depend on the node, so the timers fed from it assume one
// call per physics step.
double step_time(const Node* n) {
    (void)n;
    return SceneTree::PHYSICS_DELTA;
}

} // namespace

// ------------------------------------------------------------------------------------------- speeds

void Enemy::register_base_move_speed() {
    // Zero means not recorded yet. The speed functions call this before they read or change speed;
    // otherwise an already raised speed would become the base and lift the cap with it.
    if (_base_move_speed > 0) return;
    _base_move_speed = std::max<int64_t>(1, speed);
    _max_move_speed_kept = 0;
}

int64_t Enemy::get_max_move_speed() {
    register_base_move_speed();
    // The cap is kept until a setter resets it to 0. Computed caps are at least 1, so 0 can stand
    // for "compute again". A base of 30 with a multiplier cap of 2 gives 60, or 45 under an
    // absolute cap of 45.
    if (_max_move_speed_kept > 0) return _max_move_speed_kept;
    const int64_t m = round_half_away(double(_base_move_speed) * _move_speed_mult_cap);
    if (_absolute_move_speed_cap > 0)
        _max_move_speed_kept = std::max<int64_t>(1, std::min(m, _absolute_move_speed_cap));
    else
        _max_move_speed_kept = std::max<int64_t>(1, m);
    return _max_move_speed_kept;
}

void Enemy::set_move_speed_mult_cap(double cap) {
    if (!std::isfinite(cap)) return;
    // Held at 1 or more, so this cap alone cannot push an enemy below its base speed; the absolute
    // cap can.
    _move_speed_mult_cap = std::max(1.0, cap);
    _max_move_speed_kept = 0;
    _sync_navigation_agent_speed();
}

void Enemy::set_absolute_move_speed_cap(int64_t cap) {
    // Zero or a negative value removes the absolute cap.
    _absolute_move_speed_cap = std::max<int64_t>(0, cap);
    _max_move_speed_kept = 0;
    _sync_navigation_agent_speed();
}

int64_t Enemy::get_move_speed() {
    register_base_move_speed();
    // Clamped on reading too, since subclasses write speed directly.
    return std::clamp<int64_t>(speed, 1, get_max_move_speed());
}

void Enemy::set_move_speed(int64_t value) {
    register_base_move_speed();
    speed = std::clamp<int64_t>(value, 1, get_max_move_speed());
    _sync_navigation_agent_speed();
}

void Enemy::multiply_move_speed(double mult) {
    register_base_move_speed();
    if (!std::isfinite(mult)) return;
    // Scales the recorded base, not the current speed, so calls do not compound: with a base of
    // 30, a factor of 1.5 applied twice gives 45 both times.
    set_move_speed(round_half_away(double(_base_move_speed) * mult));
}

void Enemy::_sync_navigation_agent_speed() {
    const int64_t s = get_move_speed();
    // The agent is told only when the value differs from the last one sent.
    if (navigation_agent != nullptr && s != _synced_agent_speed) {
        navigation_agent->set_max_speed(float(s));
        _synced_agent_speed = s;
    }
    _sync_walk_animation_speed();
}

void Enemy::_sync_walk_animation_speed() {
    if (animation_player == nullptr || _base_move_speed <= 0) return;
    const double ratio = double(get_move_speed()) / double(_base_move_speed);
    // The walk animation follows the speed ratio: 45 against a base of 30 plays at 1.5. Below a
    // quarter of the base speed it slows no further.
    animation_player->set_speed_scale(std::clamp(ratio, 0.25, _move_speed_mult_cap));
}

// ------------------------------------------------------------------------------------------- agent set-up

void Enemy::_configure_navigation_agent() {
    if (navigation_agent == nullptr) return;
    navigation_agent->set_max_speed(float(get_move_speed()));
    // The three distances are only raised to their minimum; a larger value already set on the
    // agent stays.
    navigation_agent->set_path_desired_distance(
        std::max(navigation_agent->get_path_desired_distance(), _NAV_PATH_DESIRED_MIN));
    navigation_agent->set_target_desired_distance(
        std::max(navigation_agent->get_target_desired_distance(), _NAV_TARGET_DESIRED_MIN));
    navigation_agent->set_path_max_distance(
        std::max(navigation_agent->get_path_max_distance(), _NAV_PATH_MAX_DISTANCE_MIN));
    // A crowd whose map changes (a chunk streams in, a tree falls) plans its new ways over four steps,
    // not all in one frame.
    navigation_agent->set_replan_spread(_NAV_REPLAN_SPREAD_STEPS);
    // The floors keep a zero or tiny setting from planning a new path on each step.
    nav_repath_interval_sec = std::max(0.05, nav_repath_interval_sec);
    nav_repath_distance_px = std::max(4.0, nav_repath_distance_px);
}

// ------------------------------------------------------------------------------------------- movement

void Enemy::move(Vector2 target_position) {
    // Stores the request without moving the body. stop_movement clears the flag, so a stop drops a
    // request that is still waiting.
    _pending_move_target = target_position;
    _has_pending_move = true;
}

void Enemy::_apply_movement(Vector2 target_position) {
    if (navigation_agent == nullptr || _is_knockback_steering()) return;
    // Runs before the path is tested below, because this is where the agent receives its target.
    _update_navigation_path_cache(target_position);
    const double move_speed = double(get_move_speed());
    const double dist = double(get_global_position().distance_to(target_position));
    // Stops a little inside the range: with an attack_range of 20 it halts at 18 px. The stop also
    // clears the path cache, so the next walk plans afresh.
    if (dist <= 0.9 * attack_range) {
        stop_movement();
        return;
    }
    // No path (a level without a navigation map, as the dungeon's rooms, or no way found): the agent answers
    // the enemy's own position, and steering at a stale copy of it rocks the enemy on the spot. It goes straight.
    if (navigation_agent->get_current_navigation_path().empty() || _should_use_direct_chase(target_position, dist)) {
        _chase_toward(target_position, move_speed);
        return;
    }
    // A zero vector marks "no waypoint cached", here and in the cache functions.
    if (_cached_next_path_position.is_zero_approx())
        _cached_next_path_position = navigation_agent->get_next_path_position();
    const Vector2 to_waypoint = _cached_next_path_position - get_global_position();
    const Vector2 wanted = to_waypoint.is_zero_approx() ? Vector2() : to_waypoint.normalized() * float(move_speed);
    _last_desired_velocity = wanted;
    if (!_island_boss_navigation_prepared) _update_navigation_stuck_state(wanted);
    // Standing on the waypoint leaves no direction to walk in, so the enemy heads straight for the
    // target until the cache is refreshed.
    if (wanted.length_squared() <= 1.0f) {
        _chase_toward(target_position, move_speed);
        return;
    }
    // With avoidance on, the wish only goes to the agent, and the body moves when
    // _on_navigation_agent_2d_velocity_computed receives the adjusted velocity. Moving here as
    // well would take the step twice.
    if (navigation_agent->is_avoidance_enabled())
        navigation_agent->set_velocity(wanted);
    else
        _apply_chase_velocity(wanted);
}

void Enemy::_update_navigation_path_cache(Vector2 target_position) {
    if (_island_boss_navigation_prepared) {
        _island_update_path_cache(target_position);
        return;
    }
    _nav_repath_elapsed += step_time(this);
    if (navigation_agent == nullptr) return;
    // A new path is due when no waypoint is cached, the interval has passed or the target has
    // moved far enough. In between, the enemy keeps steering at the cached waypoint, and the agent
    // is asked only when none of these holds.
    bool due = _cached_next_path_position.is_zero_approx() || _nav_repath_elapsed >= nav_repath_interval_sec ||
               double(target_position.distance_to(_last_nav_target_position)) >= nav_repath_distance_px;
    if (!due) due = navigation_agent->is_navigation_finished();
    if (!due) return;
    navigation_agent->set_target_position(target_position);
    _cached_next_path_position = navigation_agent->get_next_path_position();
    _last_nav_target_position = target_position;
    _nav_repath_elapsed = 0.0;
}

void Enemy::_reset_navigation_repath_cache() {
    // A full interval counts as elapsed, so the next update plans at once.
    _nav_repath_elapsed = nav_repath_interval_sec;
    _last_nav_target_position = Vector2();
    _cached_next_path_position = Vector2();
}

bool Enemy::_should_use_direct_chase(Vector2 target_position, double dist_to_target) {
    if (_island_boss_navigation_prepared) return _island_should_use_direct_chase(target_position, dist_to_target);
    if (navigation_agent == nullptr) return true;
    if (navigation_agent->is_navigation_finished()) return true;
    const double desired = double(navigation_agent->get_target_desired_distance());
    // The agent's target can lag behind the real one between two plans. If the agent has arrived
    // but the real target is beyond 1.5 times the desired distance, the path is stale: with 10 px
    // desired, 16 px away means going direct and 12 px does not.
    if (double(navigation_agent->distance_to_target()) <= desired) return dist_to_target > 1.5 * desired;
    return false;
}

void Enemy::_chase_toward(Vector2 target_position, double move_speed) {
    const Vector2 to = target_position - get_global_position();
    const Vector2 wanted = to.is_zero_approx() ? Vector2() : to.normalized() * float(move_speed);
    if (wanted.length_squared() <= 1.0f) {
        stop_movement();
        return;
    }
    _last_desired_velocity = wanted;
    if (!_island_boss_navigation_prepared) _update_navigation_stuck_state(wanted);
    if (navigation_agent != nullptr && navigation_agent->is_avoidance_enabled())
        navigation_agent->set_velocity(wanted);
    else
        _apply_chase_velocity(wanted);
}

void Enemy::_apply_chase_velocity(Vector2 desired_velocity, double max_speed, double blend_rate) {
    // Checked here because the direct chase and the avoidance callback both end in this function.
    if (is_movement_locked()) {
        stop_movement();
        return;
    }
    // A max_speed of zero or less means the enemy's own move speed.
    const double limit = max_speed > 0.0 ? max_speed : double(get_move_speed());
    const Vector2 goal = desired_velocity.limit_length(float(limit));
    if (_island_boss_navigation_prepared) {
        set_velocity(goal);
        // Taken before the move so that the stuck recovery can compare where the body was with
        // where it ended up.
        const Vector2 pre = get_global_position();
        move_and_slide();
        _try_island_boss_corner_slide(goal);
        _tick_island_boss_stuck_recovery(pre, goal);
        _clamp_to_arena();
        return;
    } else {
        // Each step closes a fraction of the gap to the wanted velocity: a step of 0.02 s at a
        // rate of 5 closes a tenth. The clamp at 1 prevents overshooting.
        const float k = float(std::clamp(step_time(this) * blend_rate, 0.0, 1.0));
        set_velocity(get_velocity().lerp(goal, k));
    }
    move_and_slide();
    _clamp_to_arena();
}

void Enemy::_on_navigation_agent_2d_velocity_computed(Vector2 safe_velocity) {
    // The answer comes through a callback, so the state is checked again: an enemy that has left
    // the chase must not be moved by a late velocity.
    if (active_state != State::CHASE || _should_ignore_player_combat()) return;
    if (_is_knockback_steering() || _island_boss_navigation_prepared) return;
    const double move_speed = double(get_move_speed());
    Vector2 final_velocity = safe_velocity.limit_length(float(move_speed));
    // When the enemy has been stuck long enough and avoidance leaves it at most 40% of its speed,
    // the sidestep replaces the answer.
    if (_nav_stuck_time >= _NAV_STUCK_RECOVERY_TIME && double(final_velocity.length()) <= 0.4 * move_speed) {
        final_velocity = _get_recovery_velocity();
        _nav_stuck_time = _NAV_STUCK_RESTART_TIME;
    }
    _apply_chase_velocity(final_velocity);
}

void Enemy::_update_navigation_stuck_state(Vector2 wanted) {
    const Vector2 here = get_global_position();
    if (active_state != State::CHASE || _is_knockback_steering() || wanted.length_squared() <= 1.0f) {
        _nav_stuck_time = 0.0;
        _last_nav_position = here;
        return;
    }
    const double moved = double(here.distance_to(_last_nav_position));
    const double dt = std::max(0.001, step_time(this));
    // Time without progress adds up, and movement takes it off twice as fast: 0.5 s of standing is
    // cleared by 0.25 s of walking. A brief twitch therefore does not wipe the count.
    if (moved <= double(_NAV_STUCK_MOVE_EPSILON))
        _nav_stuck_time += dt;
    else
        _nav_stuck_time = std::max(0.0, _nav_stuck_time - 2.0 * dt);
    _last_nav_position = here;
}

Vector2 Enemy::_get_recovery_velocity() const {
    if (_last_desired_velocity.length_squared() <= 1.0f) return Vector2();
    const Vector2 forward = _last_desired_velocity.normalized();
    Vector2 side = forward.orthogonal();
    // The parity of the instance id fixes the side, so one enemy does not flip between left and
    // right while a crowd spreads to both.
    if (get_instance_id().value % 2 != 0) side = side * -1.0f;
    const Vector2 dir = (forward + side * _NAV_RECOVERY_SIDE_WEIGHT).normalized();
    // get_move_speed is not const because it may record the base speed and fill the kept cap.
    Enemy* self = const_cast<Enemy*>(this);
    return dir * float(self->get_move_speed());
}

void Enemy::stop_movement() {
    _has_pending_move = false;
    set_velocity(Vector2());
    // The agent's velocity is zeroed as well; otherwise avoidance would go on working from the
    // last wish.
    if (navigation_agent != nullptr && navigation_agent->is_avoidance_enabled())
        navigation_agent->set_velocity(Vector2());
    _reset_navigation_repath_cache();
}

// ------------------------------------------------------------------------------------------- locks

void Enemy::apply_movement_lock(Object* source) {
    if (source == nullptr) return;
    // Locks are kept per source: repeated locks from one source count once and end with a single
    // release, while different sources must each release their own.
    _movement_lock_sources[source->get_instance_id().value] = true;
    stop_movement();
}

void Enemy::release_movement_lock(Object* source) {
    if (source == nullptr) return;
    _movement_lock_sources.erase(source->get_instance_id().value);
}

void Enemy::_prune_movement_locks() {
    if (_movement_lock_sources.empty()) return;
    for (auto it = _movement_lock_sources.begin(); it != _movement_lock_sources.end();) {
        // A source destroyed without releasing would hold its lock for good, so dead ids are
        // dropped. Storing ids instead of pointers makes this test possible, and erase returns the
        // next iterator.
        if (!ObjectDB::is_valid(ObjectID{it->first}))
            it = _movement_lock_sources.erase(it);
        else
            ++it;
    }
}

// ------------------------------------------------------------------------------------------- sight

bool Enemy::can_see_player() {
    Node2D* p = _player.get();
    if (p == nullptr || p->is_queued_for_deletion()) return false;
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(this);
    // Without a physics world nothing can block the view, so a live player counts as seen.
    if (world == nullptr) return true;
    PhysicsRayQueryParameters2D q;
    q.from = get_global_position();
    q.to = p->get_global_position();
    // Only environment shapes block sight; bodies on other layers between the two do not.
    q.collision_mask = ENVIRONMENT_COLLISION_MASK;
    return !world->intersect_ray(q).hit;
}
