#pragma once
// Tile sets: atlas sources (a texture cut into a grid of tiles), each tile with alternatives that can
// flip, transpose and tint it, and per-tile collision, navigation and occlusion polygons for the
// physics and navigation layers. Every edit bumps get_version(), so tile map layers redraw.

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/resource.hpp"

#include <map>
#include <vector>

using Polygon = std::vector<Vector2>;

// How tiles of a terrain set connect: by the terrains of their sides, of their corners, or both.
enum class TerrainMode : uint8_t { MATCH_CORNERS_AND_SIDES, MATCH_CORNERS, MATCH_SIDES };
// The eight neighbours of a square cell, clockwise from the right side.
enum class CellNeighbor : uint8_t {
    RIGHT_SIDE,
    BOTTOM_RIGHT_CORNER,
    BOTTOM_SIDE,
    BOTTOM_LEFT_CORNER,
    LEFT_SIDE,
    TOP_LEFT_CORNER,
    TOP_SIDE,
    TOP_RIGHT_CORNER,
};

class TileData {
public:
    Color get_modulate() const { return _modulate; }
    void set_modulate(Color c);
    bool get_flip_h() const { return _flip_h; }
    void set_flip_h(bool f);
    bool get_flip_v() const { return _flip_v; }
    void set_flip_v(bool f);
    bool get_transpose() const { return _transpose; }
    void set_transpose(bool t);
    // Moves the picture against the cell centre (positive = up and left, as authored).
    Vector2i get_texture_origin() const { return _texture_origin; }
    void set_texture_origin(Vector2i o);
    int get_z_index() const { return _z_index; }
    void set_z_index(int z);

    // Polygons in cell coordinates (origin at the cell centre), per layer.
    int get_collision_polygons_count(int layer) const;
    void add_collision_polygon(int layer, Polygon points);
    const Polygon& get_collision_polygon_points(int layer, int index) const;
    void remove_collision_polygon(int layer, int index);
    void clear_collision_polygons(int layer);
    const Polygon& get_navigation_polygon(int layer) const;
    void set_navigation_polygon(int layer, Polygon points); // empty removes it
    const Polygon& get_occluder(int layer) const;
    void set_occluder(int layer, Polygon points);

    // Terrain painting: the terrain set and terrain of the tile's middle (-1: none), and the terrain
    // each side or corner expects to meet (-1: empty).
    int get_terrain_set() const { return _terrain_set; }
    void set_terrain_set(int set);
    int get_terrain() const { return _terrain; }
    void set_terrain(int terrain);
    int get_terrain_peering_bit(CellNeighbor side) const { return _peering[size_t(side)]; }
    void set_terrain_peering_bit(CellNeighbor side, int terrain);

private:
    Color _modulate{1, 1, 1, 1};
    bool _flip_h = false, _flip_v = false, _transpose = false;
    Vector2i _texture_origin;
    int _z_index = 0;
    std::map<int, std::vector<Polygon>> _collision;
    std::map<int, Polygon> _navigation;
    std::map<int, Polygon> _occluders;
    int _terrain_set = -1;
    int _terrain = -1;
    int _peering[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

class TileSetAtlasSource {
public:
    void set_texture(Ref<Texture2D> t);
    Ref<Texture2D> get_texture() const { return _texture; }
    void set_texture_region_size(Vector2i s);
    Vector2i get_texture_region_size() const { return _region_size; }
    void set_margins(Vector2i m);
    Vector2i get_margins() const { return _margins; }
    void set_separation(Vector2i s);
    Vector2i get_separation() const { return _separation; }

    // A tile whose top-left cell is `atlas_coords`, `size` cells big in the atlas. False when taken.
    bool create_tile(Vector2i atlas_coords, Vector2i size = {1, 1});
    void remove_tile(Vector2i atlas_coords);
    bool has_tile(Vector2i atlas_coords) const { return _tiles.count(atlas_coords) != 0; }
    int get_tiles_count() const { return int(_tiles.size()); }
    std::vector<Vector2i> get_tile_ids() const; // row by row
    Vector2i get_tile_size_in_atlas(Vector2i atlas_coords) const;
    // The next free alternative id (or `id` when free); -1 without the tile or when `id` is taken.
    int create_alternative_tile(Vector2i atlas_coords, int id = -1);
    void remove_alternative_tile(Vector2i atlas_coords, int id); // 0 cannot be removed
    bool has_alternative_tile(Vector2i atlas_coords, int id) const;
    std::vector<int> get_alternative_tile_ids(Vector2i atlas_coords) const;
    TileData* get_tile_data(Vector2i atlas_coords, int alternative = 0);
    const TileData* get_tile_data(Vector2i atlas_coords, int alternative = 0) const;
    // The tile's rectangle in the texture, in texture pixels.
    Rect2i get_tile_texture_region(Vector2i atlas_coords) const;
    // The grid size the texture holds.
    Vector2i get_atlas_grid_size() const;

private:
    struct Tile {
        Vector2i size{1, 1};
        std::map<int, TileData> alternatives;
    };
    Ref<Texture2D> _texture;
    Vector2i _region_size{16, 16};
    Vector2i _margins, _separation;
    std::map<Vector2i, Tile> _tiles;
};

class TileSet : public Resource {
public:
    std::string get_class() const override { return "TileSet"; }
    std::shared_ptr<Resource> duplicate(bool deep = false) const override;

    void set_tile_size(Vector2i s);
    Vector2i get_tile_size() const { return _tile_size; }

    // Adds a source under `id` (or the next free id when -1 or taken); answers the id.
    int add_source(Ref<TileSetAtlasSource> source, int id = -1);
    void remove_source(int id);
    bool has_source(int id) const { return _sources.count(id) != 0; }
    Ref<TileSetAtlasSource> get_source(int id) const;
    // The source without taking a reference (null when unknown), for lookups cell by cell.
    const TileSetAtlasSource* find_source(int id) const;
    std::vector<int> get_source_ids() const;
    int get_next_source_id() const;
    // Whether a source's sheet is the placeholder of a picture that could not be read: a set made from
    // packaged art is kept for reuse only when this is false.
    bool has_missing_texture() const;

    // Physics layers (collision layer and mask bits each) and navigation and occlusion layer counts.
    int add_physics_layer(uint32_t collision_layer = 1, uint32_t collision_mask = 1);
    int get_physics_layers_count() const { return int(_physics.size()); }
    void set_physics_layer_collision_layer(int layer, uint32_t bits);
    uint32_t get_physics_layer_collision_layer(int layer) const;
    void set_physics_layer_collision_mask(int layer, uint32_t bits);
    uint32_t get_physics_layer_collision_mask(int layer) const;
    int add_navigation_layer();
    int get_navigation_layers_count() const { return _navigation_layers; }
    // An occlusion layer's occluders cast shadows of the lights whose shadow mask shares a bit with it.
    int add_occlusion_layer(uint32_t light_mask = 1);
    int get_occlusion_layers_count() const { return _occlusion_layers; }
    void set_occlusion_layer_light_mask(int layer, uint32_t mask);
    uint32_t get_occlusion_layer_light_mask(int layer) const; // 0 for an unknown layer

    // Terrain sets, each with its connection mode and its terrains (answers the new index).
    int add_terrain_set(TerrainMode mode = TerrainMode::MATCH_CORNERS_AND_SIDES);
    int get_terrain_sets_count() const { return int(_terrain_sets.size()); }
    void set_terrain_set_mode(int set, TerrainMode mode);
    TerrainMode get_terrain_set_mode(int set) const;
    int add_terrain(int set); // -1 for an unknown set
    int get_terrains_count(int set) const;

    // Changes with any edit of any tile set, source or tile data.
    static uint64_t get_version();
    static void notify_changed();

private:
    Vector2i _tile_size{16, 16};
    std::map<int, Ref<TileSetAtlasSource>> _sources;
    std::vector<std::pair<uint32_t, uint32_t>> _physics;
    int _navigation_layers = 0;
    int _occlusion_layers = 0;
    std::vector<uint32_t> _occlusion_masks;
    struct TerrainSet {
        TerrainMode mode = TerrainMode::MATCH_CORNERS_AND_SIDES;
        int terrains = 0;
    };
    std::vector<TerrainSet> _terrain_sets;
};
