#pragma once
// HeavenTilesetFactory: the sky realm's packaged tile sets and sheets, and the preparation the ground set
// gets before the level paints its drawn map: the tinted void cloud, collision for the void and the
// floors (world layer 4, a second layer 16 for hazards), a light occluder on the void, the cloud sheet as
// source 3 when the set lacks it, and no collision on the cloud-set and prop sources (3 and 4). Every step
// skips a missing source, tile or alternative and adds only what is missing, so preparing a set again
// changes nothing. The packaged sets are shared objects kept for the whole run.
//
// The packaged sets are data (res://resources/tilesets/heaven_tileset and heaven_navigation), in the
// endless worlds' tile-set format (OtherWorldTilesetFactory::tileset_from_json).

#include <cstdint>

#include "engine/core/math.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/tile_set.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_terrain_rules.hpp"

class HeavenTilesetFactory {
public:
    HeavenTilesetFactory() = delete;

    static constexpr const char* GROUND_TILESET = "res://resources/tilesets/heaven_tileset";
    static constexpr const char* NAVIGATION_TILESET = "res://resources/tilesets/heaven_navigation";
    // The realm's cloud sheet (land, marble, void cloud, tufts) and its prop sheet.
    static constexpr const char* CLOUDSET_SHEET = "res://assets/Tileset/heaven/heaven_tiles";
    static constexpr const char* B_SHEET = "res://assets/Props/heaven/heaven_pillar";

    static constexpr Vector2i TILE_SIZE{16, 16};
    static constexpr uint32_t WORLD_COLLISION_LAYER = 4;
    static constexpr uint32_t WATER_COLLISION_LAYER = 16;
    static constexpr int SRC_A2 = HeavenTerrainRules::SRC_A2, SRC_A1 = HeavenTerrainRules::SRC_A1,
                         SRC_A5 = HeavenTerrainRules::SRC_A5, SRC_CLOUDSET = HeavenTerrainRules::SRC_CLOUDSET,
                         SRC_B = HeavenTerrainRules::SRC_B;
    static constexpr Color VOID_LIGHT_MODULATE{0.92f, 0.94f, 0.98f, 1.0f};

    // The packaged ground set, prepared.
    static Ref<TileSet> build_ground_tileset();
    // The packaged ground set itself (the same shared object; nothing more is prepared).
    static Ref<TileSet> build_deco_tileset();
    static Ref<TileSet> build_navigation_tileset();
    static void ensure_runtime_collision(const Ref<TileSet>& tile_set);
    static Ref<Texture2D> get_b_sheet();
    static Ref<Texture2D> get_cloudset_sheet();

private:
    static void _ensure_void_tint(TileSet& ts);
    static void _ensure_physics_layers(TileSet& ts);
    static void _ensure_hazard_collision(TileSet& ts);
    static void _ensure_ground_collision(TileSet& ts);
    static void _ensure_void_occluder(TileSet& ts);
    static void _ensure_cloudset_source(TileSet& ts);
    static void _strip_sheet_collision(TileSet& ts);
};
