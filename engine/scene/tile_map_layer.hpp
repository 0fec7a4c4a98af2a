#pragma once
// One layer of tiles on a grid. Each used cell names a source of the tile set, the tile's atlas
// coordinates and an alternative. Cells are kept and drawn in chunks of 16 x 16 (a chunk holds its cells
// in one block); only chunks that overlap the view are drawn, and a chunk is rebuilt only after one of its
// cells or the tile set changed. Many cells can be written at once (`set_cells`, `erase_cells_rect`),
// with one `cells_changed` and one `changed` for the whole write.

#include "engine/scene/node2d.hpp"
#include "engine/scene/tile_set.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

class TileMapLayer : public Node2D {
    QM_CLASS(TileMapLayer, Node2D)
public:
    static constexpr int CHUNK_CELLS = 16;

    TileMapLayer() {
        set_view_dependent(true);
        _add_kind(KIND_TILE_MAP_LAYER);
    }

    void set_tile_set(Ref<TileSet> ts);
    const Ref<TileSet>& get_tile_set() const { return _tile_set; }
    void set_enabled(bool e);
    bool is_enabled() const { return _enabled; }

    // A source id of -1 (or atlas coordinates of (-1, -1)) erases the cell. A cell holds a source id, atlas
    // coordinates and an alternative up to MAX_CELL_VALUE each (16 bits: a big map's cells are kept by the
    // million); a write naming a larger one is an error that changes nothing.
    static constexpr int MAX_CELL_VALUE = 32767;
    void set_cell(Vector2i coords, int source_id = -1, Vector2i atlas_coords = {-1, -1}, int alternative = 0);
    void erase_cell(Vector2i coords) { set_cell(coords, -1); }
    // One cell of a batch write; a source id of -1 (or atlas coordinates of (-1, -1)) erases it.
    struct CellWrite {
        Vector2i coords;
        int source_id = -1;
        Vector2i atlas_coords{-1, -1};
        int alternative = 0;
    };
    // Writes the cells in order (a later write of a cell wins), then reports the cells that changed
    // (one `cells_changed`, `cell_changed` for each) and one `changed` when any did.
    void set_cells(const std::vector<CellWrite>& writes);
    // Erases every cell inside `rect`, then reports the erased cells as set_cells does.
    void erase_cells_rect(Rect2i rect);
    void clear();
    int get_cell_source_id(Vector2i coords) const;             // -1 when empty
    Vector2i get_cell_atlas_coords(Vector2i coords) const;     // (-1, -1) when empty
    int get_cell_alternative_tile(Vector2i coords) const;      // -1 when empty
    const TileData* get_cell_tile_data(Vector2i coords) const; // null when empty or unknown
    bool has_cell(Vector2i coords) const { return _find(coords) != nullptr; }
    std::vector<Vector2i> get_used_cells() const; // row by row
    // Cells using the given source / atlas coordinates / alternative (-1 or (-1,-1) matches any).
    std::vector<Vector2i> get_used_cells_by_id(int source_id = -1, Vector2i atlas_coords = {-1, -1},
                                               int alternative = -1) const;
    Rect2i get_used_rect() const;
    int get_used_cell_count() const { return _cell_count; }

    // Terrain painting: gives each of `cells` a tile of `terrain` in `terrain_set` whose sides and corners
    // best meet its neighbours, and re-picks the neighbours already painted from that set so they
    // connect. A cell gets no tile when the set has none of that terrain (so a layer can stay empty and
    // the caller fall back). With `ignore_empty_terrains`, a side facing a cell without a terrain only
    // prefers a tile open there and never rules one out. Answers how many cells were painted.
    int set_cells_terrain_connect(const std::vector<Vector2i>& cells, int terrain_set, int terrain,
                                  bool ignore_empty_terrains = true);

    // Layer coordinates to the cell holding them, and a cell to its centre.
    Vector2i local_to_map(Vector2 local) const;
    Vector2 map_to_local(Vector2i coords) const;
    Vector2i get_tile_size() const { return _tile_set ? _tile_set->get_tile_size() : Vector2i(16, 16); }

    // Cells drawn in the last frame (tests and statistics).
    int get_drawn_cell_count() const { return _drawn_cells; }

    void _collect_view_commands(const Rect2& visible_local, std::vector<const CanvasCommandBuffer*>& out) override;

    Signal<> changed;
    // The cells one write set or erased, all at once (first of the notices, then `cell_changed` for
    // each, then `changed`): the collision and navigation worlds follow a layer through it, a burst
    // of thousands of cells in one call.
    Signal<std::span<const Vector2i>> cells_changed;
    // One cell was set or erased (emitted after `cells_changed`, before `changed`).
    Signal<Vector2i> cell_changed;

private:
    // Eight bytes: a streamed world's ground and navigation layers hold a million cells.
    struct Cell {
        int16_t source = -1;
        int16_t atlas_x = -1, atlas_y = -1;
        int16_t alternative = 0;
        Vector2i atlas() const { return {atlas_x, atlas_y}; }
    };
    static constexpr int CHUNK_AREA = CHUNK_CELLS * CHUNK_CELLS;
    struct Chunk {
        std::array<Cell, CHUNK_AREA> cells; // row by row; a source of -1 is an empty cell
        CanvasCommandBuffer commands;
        int cells_used = 0;
        bool dirty = true;
    };
    static Vector2i chunk_of(Vector2i c);
    static int index_in_chunk(Vector2i c);
    const Cell* _find(Vector2i coords) const;
    // The chunk a batch wrote last (its block stays put: chunks live in nodes of the map).
    struct WriteCursor {
        Vector2i key;
        Chunk* chunk = nullptr;
    };
    // Writes one cell without notifying; true when it changed.
    bool _write(Vector2i coords, int source_id, Vector2i atlas, int alternative, WriteCursor* cursor = nullptr);
    // `cells_changed`, `cell_changed` for each cell, then one `changed` (nothing for none).
    void _notify(std::span<const Vector2i> cells);
    void _rebuild(Vector2i chunk_coords, Chunk& chunk);

    Ref<TileSet> _tile_set;
    bool _enabled = true;
    std::unordered_map<Vector2i, Chunk, Vector2iHash> _chunks;
    int _cell_count = 0;
    uint64_t _tile_set_version = 0;
    int _drawn_cells = 0;
    std::vector<Vector2i> _visible_keys; // scratch of _collect_view_commands
    std::vector<Vector2i> _done_scratch; // the cells a batch write changed (kept between writes)
};
