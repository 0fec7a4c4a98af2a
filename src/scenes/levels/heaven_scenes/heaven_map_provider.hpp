#pragma once
// HeavenMapProvider ("HeavenGenerator" in the heaven level): the endless worlds' contract
// OtherWorldStreamerBase (the signal `chunk_loaded`, the settings `chunk_size_tiles`, `world_center_tiles`
// and `generation_seed`, and the queries below) answered over the heaven level's drawn layers, so the
// other world's camp spawner, chest spawner and culler serve the sky realm as they are. It reports
// the whole drawn map as loaded chunks at once, converts between cells and positions on 16 px tiles, and
// answers the land and void questions of the camp and chest spawners and of the level. It generates and
// streams nothing.
//
// A void cell is a ground-layer cell holding a tile of source 3 (the void cloud); a cell without any
// ground tile is not void in this sense (the level's void fall looks at missing tiles instead).

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_streamer_base.hpp"

class Node2D;
class TileMapLayer;

class HeavenMapProvider : public OtherWorldStreamerBase {
    QM_CLASS(HeavenMapProvider, OtherWorldStreamerBase)
public:
    static constexpr int TILE = 16;
    static constexpr int VOID_SOURCE = 3;

    HeavenMapProvider();

    // Keeps the layers and the player and sets the world centre (the player's cell; else the middle of
    // the drawn map; else the origin).
    void setup(TileMapLayer* ground, TileMapLayer* deco, TileMapLayer* navigation, Node2D* ysort_root, Node2D* player,
               TileMapLayer* water = nullptr);
    // Reports every chunk of the drawn map, row by row, from an empty list.
    void begin();
    void shutdown();
    bool is_shut_down() const { return _shut_down; }

    // The contract's queries.
    std::vector<Vector2i> get_loaded_chunk_coords() const override { return _loaded_order; }
    Node2D* get_player() const override { return _player.get(); }
    int64_t get_world_seed() const override { return generation_seed; }
    // The top-left corner of the cell, in pixels.
    Vector2 cell_to_global(Vector2i cell) const override { return cell_corner(cell); }
    // Every cell of the (2r + 1)^2 square round `cell` (r = max(0, clearance)) holds a navigation tile and
    // is not void.
    bool is_land_for_camp(Vector2i cell, int clearance = 1) const override;
    // A ground cell, not void, with at least two void neighbours among east, west, south and north.
    bool is_land_void_corner(Vector2i cell) const override;

    static Vector2 cell_corner(Vector2i cell) { return Vector2(float(cell.x * TILE), float(cell.y * TILE)); }
    static Vector2i global_to_cell(Vector2 pos);
    bool is_void_cell(Vector2i cell) const;
    Vector2i find_nearest_room_center(Vector2 position) const {
        (void)position;
        return world_center_tiles;
    }

private:
    WeakRef<TileMapLayer> _ground;
    WeakRef<TileMapLayer> _deco;
    WeakRef<TileMapLayer> _navigation;
    WeakRef<TileMapLayer> _water;
    WeakRef<Node2D> _player;
    bool _shut_down = false;
};
