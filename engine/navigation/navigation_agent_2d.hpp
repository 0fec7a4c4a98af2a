#pragma once
// Path following for the Node2D it is a child of. Set target_position, then each physics step
// ask get_next_path_position() for the point to steer at. The path is planned again when the
// target moves, when the map's iteration changes, or when the body strays farther than
// path_max_distance from it. With avoidance on, hand the wanted velocity to set_velocity(); the
// velocity that keeps clear of other agents and obstacles comes back through velocity_computed
// in the same physics step.

#include <algorithm>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/navigation/navigation_map.hpp"
#include "engine/scene/node2d.hpp"

class NavigationServer2D;

class NavigationAgent2D : public Node {
    QM_CLASS(NavigationAgent2D, Node)
public:
    NavigationAgent2D();
    ~NavigationAgent2D() override;

    void set_target_position(Vector2 target);
    Vector2 get_target_position() const { return _target; }

    // Off: no planning, no avoidance; the agent reports itself finished.
    void set_enabled(bool enabled);
    bool is_enabled() const { return _enabled; }

    void set_path_desired_distance(float d) {
        _path_desired = std::max(0.1f, d);
        ++_inputs_version;
    }
    float get_path_desired_distance() const { return _path_desired; }
    void set_target_desired_distance(float d) {
        _target_desired = std::max(0.1f, d);
        ++_inputs_version;
    }
    float get_target_desired_distance() const { return _target_desired; }
    void set_path_max_distance(float d) {
        _path_max = std::max(1.0f, d);
        ++_inputs_version;
    }
    float get_path_max_distance() const { return _path_max; }
    void set_radius(float r) { _radius = std::max(0.0f, r); }
    float get_radius() const { return _radius; }
    void set_max_speed(float s) { _max_speed = std::max(0.0f, s); }
    float get_max_speed() const { return _max_speed; }
    // After the map changes, a path that still leads to the same target is planned again within this
    // many physics steps rather than at once: each agent takes its own step of them (by its id), so a
    // crowd spreads the work over those steps instead of planning all at once. 1: at once (the default).
    void set_replan_spread(int steps) {
        _replan_spread = std::clamp(steps, 1, 60);
        ++_inputs_version;
    }
    int get_replan_spread() const { return _replan_spread; }
    // Shortcuts keep this far from blocked cells (capped at 0.45 of a cell).
    void set_path_clearance(float c) {
        _clearance = std::max(0.0f, c);
        ++_inputs_version;
    }
    float get_path_clearance() const { return _clearance; }

    void set_avoidance_enabled(bool on);
    bool is_avoidance_enabled() const { return _avoidance; }
    void set_neighbor_distance(float d) { _neighbor_distance = std::max(0.0f, d); }
    float get_neighbor_distance() const { return _neighbor_distance; }
    void set_max_neighbors(int n) { _max_neighbors = n < 0 ? 0 : n; }
    int get_max_neighbors() const { return _max_neighbors; }
    void set_time_horizon(float t) { _time_horizon = std::max(0.01f, t); }
    float get_time_horizon() const { return _time_horizon; }

    // The next point of the path to steer at (the body's own position when finished or no path).
    Vector2 get_next_path_position();
    bool is_navigation_finished();
    // The body came within target_desired_distance of the target.
    bool is_target_reached() const { return _target_reached; }
    // The path's end lies within target_desired_distance of the target.
    bool is_target_reachable();
    // Straight distance from the body to the target.
    float distance_to_target() const;
    Vector2 get_final_position();
    const std::vector<Vector2>& get_current_navigation_path() const { return _path; }
    int get_current_navigation_path_index() const { return int(_index); }
    // The iteration of the map the current path was planned on (0: none yet).
    uint64_t get_path_map_iteration() const { return _path_iteration; }

    // Avoidance input; ignored (nothing is emitted) while avoidance is off.
    void set_velocity(Vector2 velocity);
    Vector2 get_velocity() const { return _wanted; }

    Signal<> path_changed;
    Signal<> target_reached;
    Signal<> navigation_finished;
    Signal<Vector2> velocity_computed;

    // Engine-internal (avoidance).
    Vector2 _agent_position() const;
    bool _has_velocity_request() const { return _velocity_requested; }
    Vector2 _current_velocity() const { return _safe; }
    void _deliver_safe_velocity(Vector2 safe);

private:
    Node2D* _body() const {
        Node* p = get_parent();
        return p && p->is_kind(KIND_NODE_2D) ? static_cast<Node2D*>(p) : nullptr;
    }
    void _update();
    void _update_body(NavigationMap& map, Vector2 pos);
    // The map of the nearest marked world, kept while the agent stays in the tree and no world is
    // marked or forgotten (the walk up is not made on every ask). The agent holds it in `_map`.
    NavigationMap* _current_map();
    void _plan(NavigationMap& map);
    void _follow_target_in_cell(NavigationMap& map);
    void _set_finished();

    NavigationServer2D* _server = nullptr;
    Vector2 _target;
    std::vector<Vector2> _path;
    size_t _index = 0;
    uint64_t _path_iteration = 0;
    Vector2 _planned_target;
    Vector2 _plan_from; // the body's position when the path was planned
    int _replan_spread = 1;
    bool _replan_waiting = false;       // the map changed since the path was planned, and its turn has not come
    uint64_t _replan_waiting_since = 0; // the physics step that change was first seen in
    // Agents take their turns in the order they were made, so any run of them shares the steps evenly.
    uint64_t _replan_turn = _next_replan_turn++;
    static inline uint64_t _next_replan_turn = 0;
    bool _target_set = false;
    bool _finished = true;
    bool _target_reached = false;
    bool _enabled = true;
    float _path_desired = 20.0f;
    float _target_desired = 10.0f;
    float _path_max = 100.0f;
    float _radius = 10.0f;
    float _max_speed = 100.0f;
    float _clearance = 0.0f;
    bool _avoidance = false;
    float _neighbor_distance = 500.0f;
    int _max_neighbors = 10;
    float _time_horizon = 1.0f;
    Vector2 _wanted;
    Vector2 _safe;
    bool _velocity_requested = false;

    Ref<NavigationMap> _map;
    uint64_t _map_worlds_version = 0;
    bool _map_known = false;
    // What the last _update read, as long as nothing it depends on changed since: asked again in the
    // same physics step with the body where it was, the map as it was and no setting touched, an
    // _update would change nothing, so it is not made. Setters that bear on it bump _inputs_version.
    struct UpdateInputs {
        uint64_t version = 0;
        uint64_t physics_frame = 0;
        uint64_t map_iteration = 0;
        const NavigationMap* map = nullptr;
        Vector2 position;
    };
    UpdateInputs _last_inputs;
    bool _last_inputs_known = false;
    uint64_t _inputs_version = 0;
};

// Something agents steer round: a disc of `radius` (0 switches it off), moving at `velocity`.
class NavigationObstacle2D : public Node2D {
    QM_CLASS(NavigationObstacle2D, Node2D)
public:
    NavigationObstacle2D();
    ~NavigationObstacle2D() override;
    void set_radius(float r);
    float get_radius() const { return _radius; }
    void set_velocity(Vector2 v);
    Vector2 get_velocity() const { return _velocity; }
    void set_avoidance_enabled(bool on);
    bool is_avoidance_enabled() const { return _avoidance; }

protected:
    // A move of this obstacle or of any node above it: the server reads it again before its next step.
    void _global_transform_invalidated() override;

private:
    friend class NavigationServer2D;
    static constexpr size_t NOT_LISTED = size_t(-1);

    // Tells the server that what it keeps of this obstacle is out of date.
    void _changed();

    NavigationServer2D* _server = nullptr;
    // Where the server lists it: entering and leaving cost the same however many obstacles stand.
    size_t _listed_at = NOT_LISTED;
    // Waits in the server's list of obstacles to read again (so it is listed there once).
    bool _stale = false;
    float _radius = 0.0f;
    Vector2 _velocity;
    bool _avoidance = true;
};
