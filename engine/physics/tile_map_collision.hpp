#pragma once
// Keeps a TileMapLayer's collision polygons in its tree's collision world: every cell whose
// tile has polygons on the tile set's physics layers becomes static shapes, with the layer node
// as the collider. Follows the layer cell by cell, and rebuilds when its tile set, its enabled
// switch or any tile set's data changes. The world makes one for each layer that enters the tree.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/tile_map_layer.hpp"

class PhysicsWorld2D;

class TileMapCollision {
public:
    TileMapCollision(PhysicsWorld2D* world, TileMapLayer* layer);
    ~TileMapCollision();
    TileMapCollision(const TileMapCollision&) = delete;
    TileMapCollision& operator=(const TileMapCollision&) = delete;

    ObjectID layer_id() const { return _layer_id; }
    void rebuild();
    // Rebuilds when any tile set changed since the last build.
    void check_tile_set_version();
    size_t shape_count() const;

private:
    void _remove_all();
    void _add_cell(Vector2i cell);
    // The layer is on and its tile set has physics layers.
    bool _has_collision() const;
    void _remove_cell(Vector2i cell);

    PhysicsWorld2D* _world;
    TileMapLayer* _layer;
    ObjectID _layer_id;
    std::unordered_map<Vector2i, std::vector<uint64_t>, Vector2iHash> _handles;
    Connection _cell_link, _changed_link, _moved_link;
    uint64_t _tile_set_version = 0;
    bool _expect_changed = false;
};
