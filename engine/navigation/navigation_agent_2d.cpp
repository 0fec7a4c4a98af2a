#include "engine/navigation/navigation_agent_2d.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/collision_math.hpp"
#include "engine/scene/scene_tree.hpp"

NavigationAgent2D::NavigationAgent2D() {
    tree_entered.connect(
        [this]() {
            _server = NavigationServer2D::get(get_tree());
            if (_server) _server->_register_agent(this);
            _map_known = false;
            ++_inputs_version;
        },
        this);
    tree_exiting.connect(
        [this]() {
            if (_server) _server->_unregister_agent(this);
            _server = nullptr;
            _map.reset();
            _map_known = false;
            ++_inputs_version;
        },
        this);
}

NavigationAgent2D::~NavigationAgent2D() {
    if (_server) _server->_unregister_agent(this);
}

NavigationMap* NavigationAgent2D::_current_map() {
    const uint64_t version = _server->_get_worlds_version();
    if (!_map_known || _map_worlds_version != version) {
        _map = _server->find_map(this);
        _map_worlds_version = version;
        _map_known = true;
    }
    return _map.get();
}

void NavigationAgent2D::set_target_position(Vector2 target) {
    ++_inputs_version;
    _target = target;
    _target_set = true;
    _finished = false;
    _target_reached = false;
}

void NavigationAgent2D::set_enabled(bool enabled) {
    ++_inputs_version;
    _enabled = enabled;
    if (!enabled) {
        _path.clear();
        _finished = true;
        _velocity_requested = false;
    }
}

void NavigationAgent2D::set_avoidance_enabled(bool on) {
    _avoidance = on;
    if (!on) _velocity_requested = false;
}

Vector2 NavigationAgent2D::_agent_position() const {
    Node2D* body = _body();
    return body ? body->get_global_position() : Vector2();
}

float NavigationAgent2D::distance_to_target() const { return _agent_position().distance_to(_target); }

void NavigationAgent2D::set_velocity(Vector2 velocity) {
    _wanted = velocity;
    _velocity_requested = _avoidance && _enabled;
}

void NavigationAgent2D::_deliver_safe_velocity(Vector2 safe) {
    _velocity_requested = false;
    _safe = safe;
    velocity_computed.emit(safe);
}

void NavigationAgent2D::_plan(NavigationMap& map) {
    _plan_from = _agent_position();
    _replan_waiting = false;
    map.get_path_into(_plan_from, _target, true, _clearance, _path);
    _index = _path.size() > 1 ? 1 : 0;
    _path_iteration = map.get_iteration_id();
    _planned_target = _target;
    _finished = _path.empty();
    _target_reached = false;
    path_changed.emit();
}

void NavigationAgent2D::_follow_target_in_cell(NavigationMap& map) {
    // A target that moved inside its walkable cell keeps the way there: only the end moves, as long
    // as the last leg stays walkable. Crowds chasing the player re-plan only when it changes cells.
    const Vector2i cell = map.world_to_cell(_target);
    if (cell != map.world_to_cell(_planned_target) || !map.is_cell_walkable(cell)) return;
    if (map.world_to_cell(_path.back()) != cell) return;
    if (!map.is_line_walkable(_path[_path.size() - 2], _target, _clearance)) return;
    _path.back() = _target;
    _planned_target = _target;
    _target_reached = false;
    path_changed.emit();
}

void NavigationAgent2D::_set_finished() {
    if (_finished) return;
    _finished = true;
    ObjectID self = get_instance_id();
    if (_path.empty() || _path.back().distance_to(_target) <= _target_desired ||
        distance_to_target() <= _target_desired) {
        _target_reached = true;
        target_reached.emit();
        if (!ObjectDB::is_valid(self)) return;
    }
    navigation_finished.emit();
}

void NavigationAgent2D::_update() {
    Node2D* const body = _body();
    if (!_enabled || !_server || !body || !_target_set) {
        _finished = true;
        return;
    }
    NavigationMap* const map = _current_map();
    if (!map || map->get_iteration_id() == 0) {
        _path.clear();
        return;
    }
    const Vector2 pos = body->get_global_position();
    const UpdateInputs inputs{_inputs_version, get_tree()->get_physics_frames(), map->get_iteration_id(), map, pos};
    // The physics step first: a new step fails on its first compare.
    if (_last_inputs_known && _last_inputs.physics_frame == inputs.physics_frame &&
        _last_inputs.position == inputs.position && _last_inputs.version == inputs.version &&
        _last_inputs.map == inputs.map && _last_inputs.map_iteration == inputs.map_iteration)
        return;
    // Known only once this update is through; one that a handler of its signals touched (a setter bumps
    // the version) is not taken as settled.
    _last_inputs_known = false;
    // A handler of its signals may take the agent out of the tree, which lets go of `_map`: the map is
    // held until the update is through.
    const Ref<NavigationMap> hold = _map;
    const ObjectID self = get_instance_id();
    _update_body(*map, pos);
    if (!ObjectDB::is_valid(self)) return; // a handler of its signals freed it
    _last_inputs = inputs;
    _last_inputs_known = true;
}

void NavigationAgent2D::_update_body(NavigationMap& map_ref, Vector2 pos) {
    NavigationMap* const map = &map_ref;
    if (!_finished && _path.size() >= 2 && _path_iteration == map->get_iteration_id() && !(_planned_target == _target))
        _follow_target_in_cell(*map);
    bool map_changed = _path_iteration != map->get_iteration_id();
    if (map_changed && _replan_spread > 1 && !_path.empty() && _planned_target == _target) {
        // The way planned on the old map serves until this agent's turn, counted from the first change
        // not yet planned for (so a map that changes every step still gets its plans).
        const uint64_t step = get_tree()->get_physics_frames();
        if (!_replan_waiting) {
            _replan_waiting = true;
            _replan_waiting_since = step;
        }
        if (step - _replan_waiting_since < _replan_turn % uint64_t(_replan_spread)) map_changed = false;
    }
    bool replan = _path.empty() || map_changed || !(_planned_target == _target);
    if (!replan && !_finished && _index > 0 && _index < _path.size()) {
        // The first leg runs from where the body stood when the way was planned: a body off the
        // walkable area (the path starts at the nearest walkable point) that walks that leg keeps its way.
        const Vector2 leg_from = _index == 1 ? _plan_from : _path[_index - 1];
        Vector2 on = Collision2D::closest_on_segment(leg_from, _path[_index], pos);
        if (on.distance_to(pos) > _path_max) replan = true;
    }
    if (replan) {
        if (_finished && !_path.empty() && _planned_target == _target && !map_changed) return;
        _plan(*map);
        if (_path.empty()) return;
    }
    if (_finished) return;
    while (_index < _path.size()) {
        bool last = _index + 1 == _path.size();
        float d = pos.distance_to(_path[_index]);
        if (last) {
            if (d <= _target_desired) _set_finished();
            break;
        }
        if (d > _path_desired) break;
        ++_index;
    }
}

Vector2 NavigationAgent2D::get_next_path_position() {
    _update();
    if (_path.empty()) return _agent_position();
    return _path[std::min(_index, _path.size() - 1)];
}

bool NavigationAgent2D::is_navigation_finished() {
    _update();
    return _finished;
}

bool NavigationAgent2D::is_target_reachable() {
    _update();
    return !_path.empty() && _path.back().distance_to(_target) <= _target_desired;
}

Vector2 NavigationAgent2D::get_final_position() {
    _update();
    return _path.empty() ? _agent_position() : _path.back();
}

namespace {

// The very same value, -0 told from 0 and a NaN from nothing: what the server keeps is then what a
// fresh read would give.
template <class T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

} // namespace

NavigationObstacle2D::NavigationObstacle2D() {
    tree_entered.connect(
        [this]() {
            _server = NavigationServer2D::get(get_tree());
            if (_server) _server->_register_obstacle(this);
        },
        this);
    tree_exiting.connect(
        [this]() {
            if (_server) _server->_unregister_obstacle(this);
            _server = nullptr;
        },
        this);
}

NavigationObstacle2D::~NavigationObstacle2D() {
    if (_server) _server->_unregister_obstacle(this);
}

void NavigationObstacle2D::set_radius(float r) {
    r = std::max(0.0f, r);
    if (same_bits(r, _radius)) return;
    _radius = r;
    _changed();
}

void NavigationObstacle2D::set_velocity(Vector2 v) {
    if (same_bits(v, _velocity)) return;
    _velocity = v;
    _changed();
}

void NavigationObstacle2D::set_avoidance_enabled(bool on) {
    if (on == _avoidance) return;
    _avoidance = on;
    _changed();
}

void NavigationObstacle2D::_global_transform_invalidated() { _changed(); }

void NavigationObstacle2D::_changed() {
    if (_server) _server->_obstacle_changed(this);
}
