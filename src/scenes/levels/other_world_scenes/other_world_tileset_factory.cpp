/*
 * Loads tile sets from packaged JSON, keeps the complete ones by path, and finishes the ground set
 * in memory with lava tiles, a darkened void tile, collision and occluders. A kept set is one
 * shared object: whoever asks for the same path gets the same set, and a change made through one
 * layer shows in the others. The finishing steps therefore look at what is there before they add,
 * and can run again on a set that is already finished.
 */
#include "src/scenes/levels/other_world_scenes/other_world_tileset_factory.hpp"

#include <map>
#include <set>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_terrain_rules.hpp"

namespace {
// The corners are measured from the tile's centre, so 8 each way covers a whole 16 by 16 cell.
const Polygon& full_cell() {
    static const Polygon square{{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
    return square;
}

// Gives (-1, -1) for anything but two whole numbers, such as [3] or [1.5, 2]. The caller drops
// negative coordinates, so a bad entry costs only its own tile.
Vector2i vec2i_of(const Json& j) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer()) return {-1, -1};
    return {int(j[0].get<int64_t>()), int(j[1].get<int64_t>())};
}
} // namespace

// A missing source, tile or alternative is passed over quietly, which lets callers hand in a null
// source. A tile that already has a polygon on this layer keeps it, so repeated calls do not pile
// up shapes.
void OtherWorldTilesetFactory::add_square_collision(TileSetAtlasSource* src, Vector2i atlas, int alternative,
                                                    int layer) {
    if (src == nullptr || !src->has_tile(atlas) || !src->has_alternative_tile(atlas, alternative)) return;
    TileData* data = src->get_tile_data(atlas, alternative);
    if (data == nullptr || data->get_collision_polygons_count(layer) > 0) return;
    data->add_collision_polygon(layer, full_cell());
}

void OtherWorldTilesetFactory::add_square_occluder(TileSetAtlasSource* src, Vector2i atlas, int alternative,
                                                   int layer) {
    if (src == nullptr || !src->has_tile(atlas) || !src->has_alternative_tile(atlas, alternative)) return;
    TileData* data = src->get_tile_data(atlas, alternative);
    if (data == nullptr || !data->get_occluder(layer).empty()) return;
    data->set_occluder(layer, full_cell());
}

// Gives back a set even for unusable data, then without sources. Rows without a whole,
// non-negative id are skipped, and of two rows with the same id the first wins.
Ref<TileSet> OtherWorldTilesetFactory::tileset_from_json(const Json& data) {
    auto ts = std::make_shared<TileSet>();
    ts->set_tile_size(TILE_SIZE);
    if (!data.is_object()) return ts;
    const bool navigation = data.value("navigation", false);
    // The layer has to exist before the tiles below set their polygon on layer 0. In a navigation
    // set every tile made here is walkable over its full cell.
    if (navigation) ts->add_navigation_layer();
    const auto sources = data.find("sources");
    if (sources == data.end() || !sources->is_array()) return ts;
    for (const Json& row : *sources) {
        if (!row.is_object() || !row.contains("id") || !row["id"].is_number_integer()) continue;
        const int id = int(row["id"].get<int64_t>());
        if (id < 0 || ts->has_source(id)) continue;
        auto src = std::make_shared<TileSetAtlasSource>();
        // The ash ground and the lava stay at the window's scale, not the world picture's: drawn from the
        // smaller sheets, the software renderer took half again as long over the islands' frames.
        if (row.contains("texture") && row["texture"].is_string())
            src->set_texture(TextureLoader::load(row["texture"].get<std::string>()));
        src->set_texture_region_size(TILE_SIZE);
        if (row.contains("tiles") && row["tiles"].is_array())
            for (const Json& t : row["tiles"]) {
                const Vector2i c = vec2i_of(t);
                if (c.x < 0 || c.y < 0 || !src->create_tile(c)) continue;
                if (navigation) src->get_tile_data(c)->set_navigation_polygon(0, full_cell());
            }
        ts->add_source(src, id);
    }
    return ts;
}

Ref<TileSet> OtherWorldTilesetFactory::packaged(const std::string& path) {
    // Only a whole set is kept: one whose file read and parsed and whose every sheet loaded. A set that
    // fell short is handed out for this ask alone and read again on the next, its trouble said once.
    static std::map<std::string, Ref<TileSet>> cache;
    static std::set<std::string> reported;
    // The static makes the registration happen once, on the first call. The lambda can reach both
    // containers without capturing them because they are static too.
    static const bool forgets = PackagedCache::on_clear([] {
        cache.clear();
        reported.clear();
    });
    (void)forgets;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    std::string text, why;
    Json data;
    bool whole = FileAccess::read_text(path + ".json", text, &why, 1 << 20) && JsonUtil::parse(text, data, &why) &&
                 data.is_object();
    // `insert` reports true only for a path not yet in the set, so repeated failures warn once. A
    // later success takes the path out again, and a new failure after that is reported anew.
    if (!whole && reported.insert(path).second)
        push_warning("Tile sets: cannot read " + path + (why.empty() ? "" : ": " + why));
    // Partly read data is thrown away, so the caller gets an empty set and not a null one.
    if (!whole) data = Json::object();
    Ref<TileSet> ts = tileset_from_json(data);
    if (whole && !ts->has_missing_texture()) {
        reported.erase(path);
        cache[path] = ts;
    }
    return ts;
}

// Finishes the shared set in place, so when it came from the cache the next caller finds it
// already complete.
Ref<TileSet> OtherWorldTilesetFactory::build_ground_tileset() {
    Ref<TileSet> ts = packaged(GROUND_TILESET);
    ensure_runtime_collision(ts);
    return ts;
}

// Asks for the same path as the ground but adds nothing itself. When the set is cached this is the
// very object `build_ground_tileset` has finished.
Ref<TileSet> OtherWorldTilesetFactory::build_deco_tileset() { return packaged(GROUND_TILESET); }

Ref<TileSet> OtherWorldTilesetFactory::build_navigation_tileset() {
    Ref<TileSet> ts = packaged(NAVIGATION_TILESET);
    // The walkable cell the streamer paints, also when the data file could not be read.
    if (!ts->has_source(0)) {
        // A set from an unread file has no navigation layer, and the polygon below needs layer 0.
        if (ts->get_navigation_layers_count() == 0) ts->add_navigation_layer();
        auto src = std::make_shared<TileSetAtlasSource>();
        src->create_tile({0, 0});
        src->get_tile_data({0, 0})->set_navigation_polygon(0, full_cell());
        ts->add_source(src, 0);
    }
    return ts;
}

Ref<Texture2D> OtherWorldTilesetFactory::get_b_sheet() { return TextureLoader::load(PROP_SHEET, ArtUse::WORLD); }

// The order matters: the lava tiles and the void alternative must exist before collision and
// occluders are added, since the helpers skip tiles they cannot find.
void OtherWorldTilesetFactory::ensure_runtime_collision(const Ref<TileSet>& tile_set) {
    if (!tile_set) return;
    TileSet& ts = *tile_set;
    _ensure_lava_source(ts);
    _ensure_dark_void(ts);
    _ensure_hazard_collision(ts);
    _ensure_void_occluder(ts);
    _strip_prop_collision(ts);
}

void OtherWorldTilesetFactory::_ensure_lava_source(TileSet& ts) {
    Ref<TileSetAtlasSource> src = ts.get_source(SRC_LAVA_BLOB);
    if (!ts.has_source(SRC_LAVA_BLOB)) {
        src = std::make_shared<TileSetAtlasSource>();
        src->set_texture(TextureLoader::load(LAVA_BLOB_SHEET));
        src->set_texture_region_size(TILE_SIZE);
        ts.add_source(src, SRC_LAVA_BLOB);
    }
    if (!src) return;
    // Also covers a source that came from the data file with another texture or none: it is given
    // the lava sheet.
    Ref<Texture2D> sheet = TextureLoader::load(LAVA_BLOB_SHEET);
    if (src->get_texture() != sheet) src->set_texture(sheet);
    src->set_texture_region_size(TILE_SIZE);
    // The 16 neighbour masks fill a 4 by 4 block: mask 6 is tile (2, 1), mask 15 is (3, 3).
    for (int mask = 0; mask < 16; ++mask) {
        const Vector2i atlas = OtherWorldTerrainRules::lava_blob_atlas(mask);
        if (!src->has_tile(atlas)) src->create_tile(atlas);
    }
}

void OtherWorldTilesetFactory::_ensure_dark_void(TileSet& ts) {
    Ref<TileSetAtlasSource> src = ts.get_source(SRC_A5);
    const Vector2i rock = OtherWorldTerrainRules::VOID_ROCK;
    if (!src || !src->has_tile(rock)) return;
    // The darkening goes on the alternative, so the plain rock tile keeps its own colours.
    const int alt = OtherWorldTerrainRules::VOID_ALT;
    if (!src->has_alternative_tile(rock, alt)) src->create_alternative_tile(rock, alt);
    if (TileData* data = src->get_tile_data(rock, alt)) data->set_modulate(VOID_DARK_MODULATE);
}

void OtherWorldTilesetFactory::_ensure_hazard_collision(TileSet& ts) {
    // Layers are addressed by index: 0 for the rock, 1 for lava. A set with none gets both in this
    // order; one that brings a single layer keeps it as 0 and gains only the lava layer.
    if (ts.get_physics_layers_count() == 0) ts.add_physics_layer(WORLD_COLLISION_LAYER, 0);
    if (ts.get_physics_layers_count() < 2) ts.add_physics_layer(LAVA_COLLISION_LAYER, 0);
    Ref<TileSetAtlasSource> rock = ts.get_source(SRC_A5);
    for (int alt : {OtherWorldTerrainRules::VOID_ALT, 0})
        add_square_collision(rock.get(), OtherWorldTerrainRules::VOID_ROCK, alt, 0);
    Ref<TileSetAtlasSource> lava = ts.get_source(SRC_LAVA_BLOB);
    for (int mask = 0; mask < 16; ++mask)
        add_square_collision(lava.get(), OtherWorldTerrainRules::lava_blob_atlas(mask), 0, 1);
}

void OtherWorldTilesetFactory::_ensure_void_occluder(TileSet& ts) {
    if (ts.get_occlusion_layers_count() == 0) ts.add_occlusion_layer(1);
    Ref<TileSetAtlasSource> rock = ts.get_source(SRC_A5);
    // Each alternative has its own tile data, so the plain and the dark rock both need the shape.
    // Lava gets no occluder.
    for (int alt : {OtherWorldTerrainRules::VOID_ALT, 0})
        add_square_occluder(rock.get(), OtherWorldTerrainRules::VOID_ROCK, alt, 0);
}

void OtherWorldTilesetFactory::_strip_prop_collision(TileSet& ts) {
    Ref<TileSetAtlasSource> props = ts.get_source(SRC_B);
    if (!props) return;
    // Layer 0 is sure to exist here because `_ensure_hazard_collision` has run. Only the base
    // tile, alternative 0, is cleared.
    for (Vector2i atlas : props->get_tile_ids())
        if (TileData* data = props->get_tile_data(atlas, 0)) data->clear_collision_polygons(0);
}
