#pragma once
// OtherWorldTilesetFactory: the other world's packaged tile sets and sheets, and the preparation the
// ground tile set gets before a world is painted: a lava-blob source, a darkened void tile, solid
// collision for void (layer 4) and lava (layer 16), light occluders for the void, and no collision on the
// prop sheet's tiles. Every preparation adds only what is missing, so preparing a set again changes
// nothing. The packaged sets are shared objects kept for the whole run and never written back.
//
// The packaged sets are data (res://resources/tilesets/other_world_tileset and other_world_navigation):
// {"tile_size": [16, 16], "navigation": bool, "sources": [{"id", "texture", "tiles": [[x, y] ...]}]}.

#include <string>

#include "engine/core/json.hpp"
#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/tile_set.hpp"

class OtherWorldTilesetFactory {
public:
    OtherWorldTilesetFactory() = delete;

    static constexpr const char* GROUND_TILESET = "res://resources/tilesets/other_world_tileset";
    static constexpr const char* NAVIGATION_TILESET = "res://resources/tilesets/other_world_navigation";
    static constexpr const char* LAVA_BLOB_SHEET = "res://assets/Tileset/异界/1x/other_world_lava_blob";
    static constexpr const char* PROP_SHEET = "res://assets/Tileset/异界/1x/other_world_props";

    static constexpr Vector2i TILE_SIZE{16, 16};
    static constexpr uint32_t WORLD_COLLISION_LAYER = 4;
    static constexpr uint32_t LAVA_COLLISION_LAYER = 16;
    static constexpr int SRC_A2 = 0, SRC_A1 = 1, SRC_A5 = 2, SRC_A3 = 3, SRC_B = 4, SRC_LAVA_BLOB = 5;
    static constexpr Color VOID_DARK_MODULATE{0.42f, 0.34f, 0.3f, 1.0f};

    static Ref<TileSet> build_ground_tileset();
    // The packaged ground set itself (shared; nothing is prepared).
    static Ref<TileSet> build_deco_tileset();
    static Ref<TileSet> build_navigation_tileset();
    static void ensure_runtime_collision(const Ref<TileSet>& tile_set);
    static Ref<Texture2D> get_b_sheet();

    // A tile set from its data (see above); an empty set of 16-px tiles for anything unreadable.
    static Ref<TileSet> tileset_from_json(const Json& data);
    // The packaged set at `path` (without ".json"), shared once it reads whole (the sky realm's too). A
    // set whose file or sheets could not be read is not kept: the next ask reads it again.
    static Ref<TileSet> packaged(const std::string& path);
    // A full-cell collision square on `layer` (or occluder), unless the tile or alternative is missing or
    // already has one.
    static void add_square_collision(TileSetAtlasSource* src, Vector2i atlas, int alternative, int layer);
    static void add_square_occluder(TileSetAtlasSource* src, Vector2i atlas, int alternative, int layer);

private:
    static void _ensure_lava_source(TileSet& ts);
    static void _ensure_dark_void(TileSet& ts);
    static void _ensure_hazard_collision(TileSet& ts);
    static void _ensure_void_occluder(TileSet& ts);
    static void _strip_prop_collision(TileSet& ts);
};
