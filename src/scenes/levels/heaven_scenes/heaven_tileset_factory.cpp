/*
 * Fetches the realm's packaged tile sets and sheets, and completes the ground set at run time with
 * tint, collision, occlusion and the cloud-set source. ensure_runtime_collision drives the steps
 * and changes the given set in place, so whoever holds that set sees the result. The void and
 * floor tiles are solid through source SRC_A5, while the base tiles of the two prop sheets end up
 * with no collision.
 */
#include "src/scenes/levels/heaven_scenes/heaven_tileset_factory.hpp"

#include "src/scenes/levels/other_world_scenes/other_world_tileset_factory.hpp"

namespace {
using Rules = HeavenTerrainRules;
using Shared = OtherWorldTilesetFactory;
} // namespace

Ref<TileSet> HeavenTilesetFactory::build_ground_tileset() {
    Ref<TileSet> ts = Shared::packaged(GROUND_TILESET);
    ensure_runtime_collision(ts);
    return ts;
}

// Asks for the same packaged set as the ground but does not run ensure_runtime_collision on it
// here.
Ref<TileSet> HeavenTilesetFactory::build_deco_tileset() { return Shared::packaged(GROUND_TILESET); }

Ref<TileSet> HeavenTilesetFactory::build_navigation_tileset() { return Shared::packaged(NAVIGATION_TILESET); }

Ref<Texture2D> HeavenTilesetFactory::get_b_sheet() { return TextureLoader::load(B_SHEET, ArtUse::WORLD); }

Ref<Texture2D> HeavenTilesetFactory::get_cloudset_sheet() { return TextureLoader::load(CLOUDSET_SHEET, ArtUse::WORLD); }

void HeavenTilesetFactory::ensure_runtime_collision(const Ref<TileSet>& tile_set) {
    if (!tile_set) return;
    TileSet& ts = *tile_set;
    _ensure_void_tint(ts);
    _ensure_hazard_collision(ts);
    _ensure_ground_collision(ts);
    _ensure_void_occluder(ts);
    // Must precede the strip below, which skips a source that is not in the set yet.
    _ensure_cloudset_source(ts);
    _strip_sheet_collision(ts);
}

void HeavenTilesetFactory::_ensure_void_tint(TileSet& ts) {
    Ref<TileSetAtlasSource> src = ts.get_source(SRC_A5);
    if (!src || !src->has_tile(Rules::VOID_CLOUD)) return;
    // VOID_ALT is 0, the id of the base tile itself, so the tint set below applies to the plain
    // void cloud and not to a separate variant.
    if (!src->has_alternative_tile(Rules::VOID_CLOUD, Rules::VOID_ALT))
        src->create_alternative_tile(Rules::VOID_CLOUD, Rules::VOID_ALT);
    if (TileData* data = src->get_tile_data(Rules::VOID_CLOUD, Rules::VOID_ALT))
        data->set_modulate(VOID_LIGHT_MODULATE);
}

void HeavenTilesetFactory::_ensure_physics_layers(TileSet& ts) {
    // An existing first layer is kept as it is; only a set without physics layers gets the world
    // layer, which then has index 0.
    if (ts.get_physics_layers_count() == 0) ts.add_physics_layer(WORLD_COLLISION_LAYER, 0);
}

void HeavenTilesetFactory::_ensure_hazard_collision(TileSet& ts) {
    _ensure_physics_layers(ts);
    // Runs after the world layer is ensured, because indices follow the order of adding: an empty
    // set ends with world at 0 and water at 1, and a set that already has two layers is left
    // alone.
    if (ts.get_physics_layers_count() < 2) ts.add_physics_layer(WATER_COLLISION_LAYER, 0);
    Ref<TileSetAtlasSource> src = ts.get_source(SRC_A5);
    for (int alt : {Rules::VOID_ALT, 0}) Shared::add_square_collision(src.get(), Rules::VOID_CLOUD, alt, 0);
}

void HeavenTilesetFactory::_ensure_ground_collision(TileSet& ts) {
    _ensure_physics_layers(ts);
    TileSetAtlasSource* src = ts.get_source(SRC_A5).get();
    for (Vector2i t : Rules::FLOOR_TILES) Shared::add_square_collision(src, t, 0, 0);
    for (Vector2i t : Rules::PLAZA_TILES) Shared::add_square_collision(src, t, 0, 0);
    for (Vector2i t : Rules::ROAD_VARIANTS) Shared::add_square_collision(src, t, 0, 0);
    for (Vector2i t : {Rules::FLOOR_EDGE_TOP, Rules::FLOOR_EDGE_BOTTOM, Rules::VOID_CLOUD})
        Shared::add_square_collision(src, t, 0, 0);
}

void HeavenTilesetFactory::_ensure_void_occluder(TileSet& ts) {
    // The occluder needs an occlusion layer to belong to, so one is added when the set has none.
    if (ts.get_occlusion_layers_count() == 0) ts.add_occlusion_layer(1);
    Ref<TileSetAtlasSource> src = ts.get_source(SRC_A5);
    for (int alt : {Rules::VOID_ALT, 0}) Shared::add_square_occluder(src.get(), Rules::VOID_CLOUD, alt, 0);
}

void HeavenTilesetFactory::_ensure_cloudset_source(TileSet& ts) {
    // A cloud-set source already in the set is kept, so a repeated run does not add a second one.
    if (ts.has_source(SRC_CLOUDSET)) return;
    Ref<Texture2D> sheet = get_cloudset_sheet();
    // Without the sheet the set simply goes without this source, and the later strip passes over
    // it.
    if (!sheet) return;
    auto src = std::make_shared<TileSetAtlasSource>();
    src->set_texture(sheet);
    src->set_texture_region_size(TILE_SIZE);
    ts.add_source(src, SRC_CLOUDSET);
}

void HeavenTilesetFactory::_strip_sheet_collision(TileSet& ts) {
    for (int id : {SRC_B, SRC_CLOUDSET}) {
        Ref<TileSetAtlasSource> src = ts.get_source(id);
        if (!src) continue;
        // Clears alternative 0 of each tile, on every physics layer the set has by now, including
        // those added by the earlier steps.
        for (Vector2i atlas : src->get_tile_ids())
            if (TileData* data = src->get_tile_data(atlas, 0))
                for (int layer = 0; layer < ts.get_physics_layers_count(); ++layer)
                    data->clear_collision_polygons(layer);
    }
}
