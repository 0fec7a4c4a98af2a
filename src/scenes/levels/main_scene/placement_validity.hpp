#pragma once
// PlacementValidity: where placement mode would set an object around the player and whether the object
// may stand there, in either realm. A part of the game scene's placement mode (GamePlacement).
//
// The position follows the aim on a ring 11 to 39 px around the player: the direction is snapped to 8
// directions at full reach (16 on phones first), a body on the wall layer in the way pulls the object in,
// the distance goes in 2 px steps and the result snaps to the nearest tile-grid corner that stays on the
// ring. The test checks the ring, water, the realm's ground (in heaven the navigation map, decoration
// tiles and entities under the footprint; on the own island a ground tile or a ground ray), the spacing
// of buildings and a physics query of the footprint. A cache keeps the answer while the position stays
// within 1 px, so the costly test runs once per distinct position.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

class Node;
class Node2D;
class RectangleShape2D;
class TileMapLayer;

class PlacementValidity {
public:
    static constexpr double MAX_AIM_LOCK_SLACK = 4.0;
    static constexpr double ALONG_DIST_STEP = 2.0;
    static constexpr double DISTANCE_EPSILON = 0.5;
    static constexpr int AIM_SNAP_STEPS = 16;
    static constexpr double GRID_SNAP_FALLBACK_TILE_SIZE = 16.0;
    static constexpr double NAV_TOLERANCE = 8.0;
    static constexpr double BUILDING_MIN_SEPARATION = 32.0;
    static constexpr uint32_t BUILDING_AREA_MASK = 20; // walls and enemy bodies
    static constexpr uint32_t PLAIN_MASK = 4;          // walls
    static constexpr int GRID_SEARCH = 3;
    static constexpr int MAX_SHAPE_RESULTS = 16;

    // What one test looks at.
    struct Context {
        Node2D* player = nullptr;
        Node* level = nullptr;
        bool heaven = false;
        bool mobile = false;
        std::string placeable_id;
        Node* preview = nullptr;
        std::shared_ptr<RectangleShape2D> footprint;
        Vector2 footprint_offset;
    };

    // Where the player aims in this step (mouse on desktop, the stick's ring point on phones).
    Vector2 resolve_aim_point(const Context& c) const;
    // The snapped position for that aim.
    Vector2 resolve_position(const Context& c, Vector2 aim) const;
    // The position before grid snapping.
    Vector2 resolve_raw_position(const Context& c, Vector2 aim) const;
    // The full test, uncached.
    bool is_position_valid(const Context& c, Vector2 pos) const;
    // The cached test: reused while `pos` stays within 1 px of the last tested position.
    bool query_valid_cached(const Context& c, Vector2 pos);
    void reset_cache();
    // How many uncached tests ran (benchmarks and tests read it).
    int64_t get_uncached_test_count() const { return _uncached_tests; }

    // The own island's ground layers ("Ground", then "Ground2"); empty in every other level.
    void refresh_ground_layers(Node* level, bool own_island);
    const std::vector<WeakRef<TileMapLayer>>& get_ground_layers() const { return _ground_layers; }

    // The nearest of `steps` directions (measured from +x; a zero vector gives +x).
    static Vector2 snap_direction(Vector2 dir, int steps);

private:
    Vector2 _clamp_aim(const Context& c, Vector2 point) const;
    Vector2 _snap_to_grid(const Context& c, Vector2 raw) const;
    TileMapLayer* _first_ground_layer() const;
    bool _has_ground(const Context& c, Vector2 pos) const;
    bool _is_water(const Context& c, Vector2 pos) const;
    bool _is_navigable(const Context& c, const Vector2* samples, int count) const;
    bool _has_deco(const Context& c, const Vector2* samples, int count) const;
    bool _covers_entity(const Context& c, Vector2 pos) const;
    bool _area_clear(const Context& c, Vector2 pos, uint32_t mask) const;
    int _sample_points(const Context& c, Vector2 pos, Vector2* out) const;

    std::vector<WeakRef<TileMapLayer>> _ground_layers;
    Vector2 _cached_pos{INFINITY, INFINITY};
    bool _cached_valid = false;
    int64_t _uncached_tests = 0;
};
