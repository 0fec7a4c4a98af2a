#pragma once

#include "engine/scene/node_watch.hpp"
// Navigation of one SceneTree: the maps of its levels, their once-per-frame updates, and the
// agents' avoidance step.
//
// One map per level: a node marks itself as a navigation world with map_for_world(node) (a
// level root does), and every node below it finds that map with find_map(). Nodes outside any
// marked world use the tree's own map, kept on the root. A level detached from the tree takes
// its map along, so it never serves another level meanwhile.

#include <memory>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/navigation/avoidance_grid.hpp"
#include "engine/navigation/navigation_map.hpp"

class SceneTree;
class Node;
class NavigationAgent2D;
class NavigationObstacle2D;
class NavigationRegion2D;
class TileMapLayer;
class TileMapNavigation;

class NavigationServer2D {
public:
    static NavigationServer2D* get(SceneTree* tree);
    static NavigationServer2D* for_node(const Node* node);

    explicit NavigationServer2D(SceneTree* tree);
    ~NavigationServer2D();
    NavigationServer2D(const NavigationServer2D&) = delete;
    NavigationServer2D& operator=(const NavigationServer2D&) = delete;

    // The map of a world node, made on first use; it lives until that node is freed.
    Ref<NavigationMap> map_for_world(Node* world_node);
    // The map of the nearest marked world at or above `node`; the tree's map when there is none.
    // nullptr for a node outside the tree that has no marked world above it.
    Ref<NavigationMap> find_map(const Node* node);
    bool is_world(const Node* node) const;
    // By id, so a level that may already be freed can be asked about.
    bool is_world(ObjectID id) const;

    // Tile layers (with navigation layers in their tile set) that feed a map.
    size_t get_tile_layer_count() const { return _tile_layers.size(); }

    // Applies pending edits of every map now (the end of each frame does this by itself).
    void update_maps();

    // Engine-internal.
    // Changes whenever a world is marked or forgotten: a node that stays in the tree keeps the map
    // find_map() gave it while this stays the same.
    uint64_t _get_worlds_version() const { return _worlds_version; }
    void _register_agent(NavigationAgent2D* agent);
    void _unregister_agent(NavigationAgent2D* agent);
    void _register_obstacle(NavigationObstacle2D* obstacle);
    void _unregister_obstacle(NavigationObstacle2D* obstacle);
    // Something the avoidance reads of the obstacle changed (its global transform, radius, velocity or
    // whether it avoids): it is read again before the next step.
    void _obstacle_changed(NavigationObstacle2D* obstacle);
    void _step_avoidance(double delta);
    // On: the plain way, as a reference for tests (the two give the same velocities): every agent
    // looks at every other agent and obstacle, and every try sums all its neighbours' terms.
    void _set_avoidance_reference(bool on) { _avoid_reference = on; }
    void _register_region(NavigationRegion2D* region);
    void _unregister_region(NavigationRegion2D* region);
    void _region_changed(NavigationRegion2D* region);

    // Regions mark their map with this source; tile layers use the ones below it.
    static constexpr int REGION_SOURCE = NavigationMap::MAX_SOURCES - 1;

private:
    struct World {
        ObjectID node;
        Ref<NavigationMap> map;
    };
    void _prune();
    void _attach_tile_layer(TileMapLayer* layer);
    void _detach_tile_layer(const Node* layer);

    SceneTree* _tree;
    std::vector<World> _worlds;
    uint64_t _worlds_version = 0;
    Ref<NavigationMap> _tree_map;
    // Registered agents and obstacles with their addresses: one whose id still names that address is
    // the one that registered (ids are never reused), so the step needs no cast to trust it.
    struct AgentEntry {
        ObjectID id;
        NavigationAgent2D* agent;
    };
    // An obstacle with what the step reads of it, as it was when last read: a step reads again only
    // the obstacles that reported a change since, not every obstacle's transform and map.
    struct ObstacleEntry {
        Vector2 position;
        float radius = 0.0f;
        bool counts = false; // in the tree, avoiding, with a radius above 0 (when last read)
        Vector2 velocity;
        const NavigationMap* map = nullptr;
        ObjectID id;
        NavigationObstacle2D* obstacle = nullptr;
    };
    std::vector<AgentEntry> _agents;
    // Obstacles in the order they entered; one that left leaves an empty entry until more than half
    // are empty, then the list closes up (the order kept), so entering and leaving never search it.
    std::vector<ObstacleEntry> _obstacles;
    size_t _obstacle_holes = 0;
    void _compact_obstacles();
    // Places in _obstacles to read again (each listed once: its obstacle's _stale is set meanwhile).
    std::vector<size_t> _stale_obstacles;
    bool _all_obstacles_stale = false; // after the list closed up, or when worlds changed
    uint64_t _obstacles_worlds_version = 0;
    // The map of the nearest marked world at or above `node` without taking a share of it (the
    // step's agents and obstacles only compare maps). With a memo, the walk up stops at the node two
    // levels above the last one walked from whose map it found (a crowd's bodies share a parent).
    struct MapMemo {
        const Node* above = nullptr;
        const NavigationMap* map = nullptr;
    };
    const NavigationMap* _map_of(const Node* node, MapMemo* memo = nullptr);
    void _read_obstacle(ObstacleEntry& entry, MapMemo& memo);
    void _read_stale_obstacles();
    std::vector<std::unique_ptr<TileMapNavigation>> _tile_layers;
    struct RegionEntry {
        ObjectID id;
        Ref<NavigationMap> map;
    };
    std::vector<RegionEntry> _regions;
    std::vector<Ref<NavigationMap>> _dirty_region_maps;
    void _rebuild_regions(const Ref<NavigationMap>& map);
    // The avoidance step's scratch, kept between steps so a crowd steers without allocating. The
    // step's points are its agents (in the order of _avoid_agents), then its obstacles, each point's
    // position, velocity, radius and map (as a place in _avoid_maps) kept side by side.
    std::vector<AgentEntry> _avoid_agents;
    std::vector<Vector2> _avoid_points;
    std::vector<Vector2> _avoid_velocities;
    std::vector<float> _avoid_radii;
    std::vector<uint32_t> _avoid_map_of;
    std::vector<const NavigationMap*> _avoid_maps;
    std::vector<Vector2> _avoid_safe;
    struct AvoidNear {
        float distance;
        uint32_t point; // the neighbour's index among the step's points
    };
    std::vector<AvoidNear> _avoid_near;
    struct AvoidNeighbour {
        Vector2 rel;      // from the agent to the neighbour
        Vector2 velocity; // the neighbour's
        float gap;        // |rel|^2 - (sum of radii)^2: below 0 when touching
    };
    std::vector<AvoidNeighbour> _avoid_pre;
    float _avoid_widest = 0.0f; // the widest radius among the step's points
    // The nearest max_neighbors of one agent, nearest first, gathered without a list of the rest.
    void _gather_nearest(uint32_t agent, float reach, size_t keep);
    // The plain way's neighbours: every point looked at, all within reach listed, the nearest kept.
    void _gather_nearest_plain(uint32_t agent, float reach, size_t keep);
    // The velocity nearest `wanted` that stays clear of the gathered neighbours (_avoid_pre).
    Vector2 _choose_velocity(const NavigationAgent2D& agent, Vector2 wanted) const;
    AvoidanceGrid _avoid_grid;
    bool _avoid_reference = false;
    NodeWatch _tile_layer_watch;
};
