// Enemy: the island mode of the movement — long chases across the streamed island for a boss night's
// boss. It re-plans when the navigation map is rebuilt, chases straight when far, slides round corners,
// walks through the trees and rocks near it (collision exceptions held by id, restored when they fall out
// of range and when the enemy leaves the tree) and gets itself unstuck.

#include <algorithm>
#include <cmath>

#include "engine/core/deferred.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/navigation/navigation_map.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

namespace {

// A node queued for deletion still exists until the queue is worked off, but is no longer a
// target.
bool live(const Node* n) { return n != nullptr && !n->is_queued_for_deletion(); }

// The zero vector stays zero, so callers can test the result for "no direction".
Vector2 unit(Vector2 v) { return v.length_squared() > 0.0f ? v.normalized() : Vector2(); }

} // namespace

std::shared_ptr<NavigationMap> Enemy::_island_navigation_map() {
    // Held weakly, so the enemy does not keep a discarded map alive; once the map has expired, or
    // if none was found, the next call searches again.
    if (std::shared_ptr<NavigationMap> m = _island_nav_map.lock()) return m;
    NavigationServer2D* server = NavigationServer2D::for_node(this);
    if (server == nullptr) return nullptr;
    std::shared_ptr<NavigationMap> m = server->find_map(this);
    _island_nav_map = m;
    return m;
}

// Switches the enemy to the island mode and may be called more than once: the distances are only
// ever raised and the prop query is built a single time. The agent has to be configured before the
// limits are raised, since they start from its current values.
void Enemy::prepare_island_boss_navigation() {
    _island_boss_navigation_prepared = true;
    _resolve_player();
    set_island_boss_aggressive();
    if (navigation_agent == nullptr) return;
    _configure_navigation_agent();
    navigation_agent->set_avoidance_enabled(false);
    navigation_agent->set_path_max_distance(
        std::max(navigation_agent->get_path_max_distance(), _ISLAND_BOSS_NAV_PATH_MAX_DISTANCE));
    navigation_agent->set_path_desired_distance(std::max(navigation_agent->get_path_desired_distance(), 8.0f));
    navigation_agent->set_target_desired_distance(std::max(navigation_agent->get_target_desired_distance(), 14.0f));
    // The island mode watches the map itself and plans again as soon as it changes.
    navigation_agent->set_replan_spread(1);
    nav_repath_interval_sec = _ISLAND_BOSS_NAV_REPATH_INTERVAL;
    nav_repath_distance_px = _ISLAND_BOSS_NAV_REPATH_DISTANCE;
    std::shared_ptr<NavigationMap> map = _island_navigation_map();
    // Remembers the map's present build, so that only a later rebuild counts as a change; 0 stands
    // for no map.
    _island_boss_nav_map_iteration = map != nullptr ? int64_t(map->get_iteration_id()) : 0;
    _island_boss_nav_iteration_timer = 0.0;
    _island_boss_stuck_last_position = get_global_position();
    if (!_island_prop_query_ready) {
        _island_prop_query_ready = true;
        _island_prop_query_shape = std::make_shared<CircleShape2D>(_ISLAND_PROP_EXCEPTION_RADIUS);
        // The query shares this shape object, so the set_radius call in
        // _refresh_island_passable_props also changes the query.
        _island_prop_query_params.shape = _island_prop_query_shape;
        _island_prop_query_params.collision_mask = ENVIRONMENT_COLLISION_MASK;
        _island_prop_query_params.collide_with_bodies = true;
        _island_prop_query_params.collide_with_areas = false;
        // Keeps the enemy's own body out of the results.
        _island_prop_query_params.exclude.assign(1, get_instance_id());
        _island_prop_results.reserve(_ISLAND_PROP_QUERY_MAX);
        _island_prop_exceptions.reserve(_ISLAND_PROP_QUERY_MAX);
        _island_prop_scratch.reserve(_ISLAND_PROP_QUERY_MAX);
    }
    // Tried at once and again in the deferred call, as the map may have no finished build yet.
    _island_snap_to_navigation_mesh();
    const ObjectID id = get_instance_id();
    call_deferred([id]() {
        if (auto* e = dynamic_cast<Enemy*>(ObjectDB::get_instance(id))) e->_island_deferred_sync();
    });
}

void Enemy::_island_deferred_sync() {
    // Checked again because the enemy may have been queued for deletion between the request and
    // this call.
    if (is_queued_for_deletion() || navigation_agent == nullptr) return;
    _resolve_player();
    _island_snap_to_navigation_mesh();
    _reset_navigation_repath_cache();
    _sync_navigation_agent_speed();
    Node2D* p = get_player();
    if (!live(p)) return;
    // Fills the waypoint and target caches right away, so that the first chase step has a point to
    // steer at.
    navigation_agent->set_target_position(p->get_global_position());
    _cached_next_path_position = navigation_agent->get_next_path_position();
    _last_nav_target_position = p->get_global_position();
}

bool Enemy::_island_snap_to_navigation_mesh() {
    std::shared_ptr<NavigationMap> map = _island_navigation_map();
    // An iteration id of 0 is treated as a map not built yet; the enemy then stays where it is.
    if (map == nullptr || map->get_iteration_id() == 0) return false;
    Vector2 on_mesh;
    if (!map->get_closest_point(get_global_position(), on_mesh, _ISLAND_BOSS_NAV_PATH_MAX_DISTANCE)) return false;
    set_global_position(on_mesh);
    return true;
}

// ------------------------------------------------------------------------------------------- re-plan

void Enemy::_island_update_path_cache(Vector2 target_position) {
    // Each call counts as one physics step, so calling this twice in a step would run both timers
    // at double pace.
    const double dt = SceneTree::PHYSICS_DELTA;
    _nav_repath_elapsed += dt;
    _island_boss_nav_iteration_timer -= dt;
    if (_island_boss_nav_iteration_timer <= 0.0) {
        _island_boss_nav_iteration_timer = _ISLAND_BOSS_NAV_ITERATION_CHECK_SEC;
        if (std::shared_ptr<NavigationMap> map = _island_navigation_map()) {
            const int64_t it = int64_t(map->get_iteration_id());
            // The rebuild is kept in a flag, so it stays pending until a new plan is really
            // requested below.
            if (it > 0 && it != _island_boss_nav_map_iteration) {
                _island_boss_nav_map_iteration = it;
                _island_boss_nav_iteration_dirty = true;
            }
        }
    }
    if (navigation_agent == nullptr) return;
    // Plans again after a map rebuild, without a cached waypoint (zero stands for none), at the
    // end of a path, when the interval has passed, or when the target has moved far enough from
    // where the last plan aimed.
    const bool due = _island_boss_nav_iteration_dirty || _cached_next_path_position.is_zero_approx() ||
                     navigation_agent->is_navigation_finished() ||
                     _nav_repath_elapsed >= _ISLAND_BOSS_NAV_REPATH_INTERVAL ||
                     double(target_position.distance_to(_last_nav_target_position)) >= _ISLAND_BOSS_NAV_REPATH_DISTANCE;
    if (!due) return;
    navigation_agent->set_target_position(target_position);
    _cached_next_path_position = navigation_agent->get_next_path_position();
    _last_nav_target_position = target_position;
    _nav_repath_elapsed = 0.0;
    _island_boss_path_miss_frames = 0;
    _island_boss_nav_iteration_dirty = false;
}

bool Enemy::_island_should_use_direct_chase(Vector2 target_position, double dist) {
    // Being stuck overrides everything else, because the path has then already failed to move the
    // enemy.
    if (_island_boss_stuck_time >= _ISLAND_BOSS_STUCK_RECOVERY_TIME) return true;
    // No path (a level without a navigation map, as the home island, or no way planned): the agent's next
    // point is where the enemy stands, and steering at a stale copy of it walks the enemy back and forth on
    // the spot, short of a target it could reach in a straight line. It goes straight.
    if (navigation_agent == nullptr || navigation_agent->get_current_navigation_path().empty()) return true;
    // Close to the target the path is kept: with an attack range of 34 this holds up to 42.5.
    if (dist <= 1.25 * attack_range) {
        _island_boss_path_miss_frames = 0;
        return false;
    }
    if (dist >= _ISLAND_BOSS_DIRECT_CHASE_MIN_DISTANCE) return true;
    if (navigation_agent == nullptr) return true;
    const Vector2 here = get_global_position();
    const Vector2 waypoint = !_cached_next_path_position.is_zero_approx() ? _cached_next_path_position
                                                                          : navigation_agent->get_next_path_position();
    const bool has_waypoint = !waypoint.is_zero_approx();
    // A dot product below 0.2 means the waypoint lies more than about 78 degrees off the line to
    // the target. A way round an obstacle may do that briefly, so only a run of such frames
    // switches to the direct chase.
    if (has_waypoint && unit(target_position - here).dot(unit(waypoint - here)) < 0.2f) {
        ++_island_boss_path_miss_frames;
        return _island_boss_path_miss_frames >= _ISLAND_BOSS_PATH_MISS_FRAMES;
    }
    if (!navigation_agent->is_navigation_finished() && has_waypoint && waypoint.distance_to(here) > 2.0f) {
        _island_boss_path_miss_frames = 0;
        return false;
    }
    // No usable waypoint either: the enemy has none, stands on it, or has finished the path. These
    // frames add to the same count.
    ++_island_boss_path_miss_frames;
    return _island_boss_path_miss_frames >= _ISLAND_BOSS_PATH_MISS_FRAMES;
}

// ------------------------------------------------------------------------------------------- corners, stuck

void Enemy::_try_island_boss_corner_slide(Vector2 desired) {
    if (desired.length_squared() <= 1.0f) return;
    const int contacts = get_slide_collision_count();
    if (contacts == 0) return;
    Vector2 v = desired;
    for (int i = 0; i < contacts; ++i) {
        const Vector2 n = get_slide_collision(i).normal;
        // Removes the part of the velocity along each contact normal, working on the result of the
        // previous contact. A velocity of (100, 0) against the normal (-0.6, 0.8) becomes (64,
        // 48), which runs along the wall.
        v -= n * v.dot(n);
    }
    const double move_speed = double(get_move_speed());
    // A head-on contact leaves nothing to slide with, so the enemy moves at a right angle to the
    // line to the player, on the side that agrees better with the wanted direction.
    if (v.length_squared() <= 1.0f) {
        if (Node2D* p = get_player(); live(p)) {
            const Vector2 to = unit(p->get_global_position() - get_global_position());
            const Vector2 tangent(to.y, -to.x);
            v = tangent * float(move_speed) * (tangent.dot(desired) >= 0.0f ? 1.0f : -1.0f);
        }
    }
    if (v.length_squared() <= 1.0f) return;
    set_velocity(v.limit_length(float(move_speed)));
    move_and_slide();
}

// Expects the position from before this step's movement. Measures how long the enemy has wanted to
// move without getting anywhere, and answers in two stages: first a push in a free direction,
// later a jump onto the navigation mesh.
void Enemy::_tick_island_boss_stuck_recovery(Vector2 pre_pos, Vector2 desired) {
    const Vector2 here = get_global_position();
    // Standing still on purpose is not being stuck, so the time starts over.
    if ((active_state != State::CHASE && active_state != State::ATTACK) || desired.length_squared() <= 1.0f) {
        _island_boss_stuck_time = 0.0;
        _island_boss_stuck_last_position = here;
        return;
    }
    const double dt = std::max(0.001, SceneTree::PHYSICS_DELTA);
    // Free movement takes time off twice as fast as blocking adds it: 0.5 s of being stuck is gone
    // after 0.25 s of moving.
    if (double(pre_pos.distance_to(here)) <= double(_NAV_STUCK_MOVE_EPSILON))
        _island_boss_stuck_time += dt;
    else
        _island_boss_stuck_time = std::max(0.0, _island_boss_stuck_time - 2.0 * dt);
    _island_boss_stuck_last_position = here;
    if (_island_boss_stuck_time < _ISLAND_BOSS_STUCK_RECOVERY_TIME) return;
    // Sets the miss count to its threshold, drops the cached path and makes the next prop refresh
    // run at once, where the stuck time also selects the stuck radius.
    _island_boss_path_miss_frames = _ISLAND_BOSS_PATH_MISS_FRAMES;
    _reset_navigation_repath_cache();
    _island_prop_exception_timer = 0.0;
    if (_island_boss_stuck_time >= _ISLAND_BOSS_STUCK_SNAP_TIME) {
        // Lowered before the jump and whether or not it succeeds, so the time must climb through
        // the recovery stage again before another attempt.
        _island_boss_stuck_time = _ISLAND_BOSS_STUCK_RECOVERY_TIME * 0.5;
        _island_jump_to_open_navigation();
        return;
    }
    const Vector2 out = _island_unstuck_direction(desired);
    if (out.length_squared() <= 1.0f) return;
    set_velocity(out);
    move_and_slide();
}

// Tries directions in order of preference: to the player, the two diagonals, the two sides, then
// the general recovery direction. The first one whose test move is free is returned at full move
// speed.
Vector2 Enemy::_island_unstuck_direction(Vector2 desired) {
    Node2D* p = get_player();
    if (!live(p)) return _get_recovery_velocity();
    const float move_speed = float(get_move_speed());
    const Vector2 to = unit(p->get_global_position() - get_global_position());
    const Vector2 d = unit(desired);
    const Vector2 side(d.y, -d.x);
    const Vector2 candidates[6] = {to,   unit(to + side), unit(to - side),
                                   side, side * -1.0f,    unit(_get_recovery_velocity())};
    // A quarter of the speed, at most 20: a speed of 60 probes 15 ahead, a speed of 120 probes 20.
    const float probe = std::min(20.0f, 0.25f * move_speed);
    const Transform2D from = get_global_transform();
    for (const Vector2& c : candidates) {
        if (c.length_squared() <= 0.01f) continue;
        if (!test_move(from, c * probe)) return c * move_speed;
    }
    // With every direction blocked it still pushes towards the player, so the caller has a
    // velocity to try.
    return to * move_speed;
}

bool Enemy::_island_jump_to_open_navigation() {
    Node2D* p = get_player();
    if (!live(p)) return false;
    std::shared_ptr<NavigationMap> map = _island_navigation_map();
    if (map == nullptr || map->get_iteration_id() == 0) return false;
    const Vector2 here = get_global_position();
    const Vector2 target = p->get_global_position();
    // Looks a short way towards the player first, so the jump stays small. If the nearest mesh
    // point is practically where the enemy stands, the point nearest to the player is used, which
    // can be a long jump; if that is no better, nothing moves.
    Vector2 point = map->get_closest_point(here + unit(target - here) * _ISLAND_BOSS_JUMP_PROBE_PX);
    if (point.distance_to(here) <= 2.0f) point = map->get_closest_point(target);
    if (point.distance_to(here) <= 2.0f) return false;
    set_global_position(point);
    // The cached path began at the old position and no longer fits.
    _reset_navigation_repath_cache();
    return true;
}

// ------------------------------------------------------------------------------------------- passable props

void Enemy::_refresh_island_passable_props(double delta) {
    // Refreshes at a fixed interval, as the shape query is too much work to repeat without need;
    // setting the timer to 0 elsewhere forces the next call through.
    _island_prop_exception_timer -= delta;
    if (_island_prop_exception_timer > 0.0) return;
    _island_prop_exception_timer = _ISLAND_PROP_EXCEPTION_REFRESH_SEC;
    if (!_island_prop_query_ready) return;
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(this);
    if (world == nullptr) return;
    const bool stuck = _island_boss_stuck_time >= _ISLAND_BOSS_STUCK_RECOVERY_TIME;
    _island_prop_query_shape->set_radius(_ISLAND_PROP_EXCEPTION_RADIUS *
                                         (stuck ? _ISLAND_PROP_STUCK_RADIUS_MULT : 1.0f));
    _island_prop_query_params.transform = Transform2D(0.0f, get_global_position());
    world->intersect_shape_into(_island_prop_query_params, _island_prop_results, _ISLAND_PROP_QUERY_MAX);
    _island_prop_scratch.clear();
    for (const PhysicsShapeResult& r : _island_prop_results) {
        auto* body = dynamic_cast<StaticBody2D*>(ObjectDB::get_instance(r.collider_id));
        // Only static bodies in the group become passable; others found by the query keep
        // blocking.
        if (body == nullptr || !body->is_in_group(GameGroups::PASSABLE_PROP)) continue;
        // One body can be reported more than once, for instance for several shapes, and must be
        // listed only once.
        if (std::find(_island_prop_scratch.begin(), _island_prop_scratch.end(), r.collider_id) ==
            _island_prop_scratch.end())
            _island_prop_scratch.push_back(r.collider_id);
    }
    // Compares the old list with the new one and touches only the differences: bodies no longer
    // found collide again here, and newly found ones are excepted in the next loop. An id whose
    // body has been freed needs no removal.
    for (ObjectID old : _island_prop_exceptions) {
        if (std::find(_island_prop_scratch.begin(), _island_prop_scratch.end(), old) != _island_prop_scratch.end())
            continue;
        if (auto* body = dynamic_cast<Node*>(ObjectDB::get_instance(old))) remove_collision_exception_with(body);
    }
    for (ObjectID now : _island_prop_scratch) {
        if (std::find(_island_prop_exceptions.begin(), _island_prop_exceptions.end(), now) !=
            _island_prop_exceptions.end())
            continue;
        if (auto* body = dynamic_cast<Node*>(ObjectDB::get_instance(now))) add_collision_exception_with(body);
    }
    // The new list becomes the current one and the old one becomes scratch space, cleared on the
    // next refresh; both keep their storage, so nothing is copied.
    _island_prop_exceptions.swap(_island_prop_scratch);
}

// Makes the held bodies collide with this enemy again and empties the list. With the timer at 0, a
// later refresh builds the list anew without waiting.
void Enemy::_restore_island_prop_exceptions() {
    for (ObjectID old : _island_prop_exceptions)
        if (auto* body = dynamic_cast<Node*>(ObjectDB::get_instance(old))) remove_collision_exception_with(body);
    _island_prop_exceptions.clear();
    _island_prop_exception_timer = 0.0;
}
