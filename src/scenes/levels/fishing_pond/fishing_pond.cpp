/*
 * Fills a rectangle of cells with water or lava tiles on a new layer under the caller's node. The
 * layers share one tile set, built on first use and dropped when PackagedCache is cleared. The set
 * and the cells written must agree on source 0 and on the two atlas tiles.
 */
#include "src/scenes/levels/fishing_pond/fishing_pond.hpp"

#include <memory>
#include <vector>

#include "engine/render/texture.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "engine/scene/tile_set.hpp"
#include "src/resources/fishing/fishing_util.hpp"
#include "src/resources/services/physics_layers.hpp"

namespace {
Ref<TileSet> pond_tile_set() {
    // Kept once its sheet has loaded; a set made while the sheet could not be read is made again next time.
    static Ref<TileSet> kept;
    // The static initialiser registers the callback once, on the first call.
    static const bool forgets = PackagedCache::on_clear([] { kept.reset(); });
    (void)forgets;
    if (kept) return kept;
    Ref<TileSet> ts = [] {
        auto set = std::make_shared<TileSet>();
        set->set_tile_size({16, 16});
        set->add_physics_layer(PhysicsLayers::WALLS, 0);
        auto source = std::make_shared<TileSetAtlasSource>();
        source->set_texture(TextureLoader::load(FishingPond::WATER_ATLAS));
        source->set_texture_region_size({16, 16});
        // Corners are measured from the tile's centre, so -8 to 8 covers the full 16 px.
        const Polygon square = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
        for (Vector2i tile : {FishingPond::WATER_TILE, FishingPond::LAVA_TILE}) {
            source->create_tile(tile);
            source->get_tile_data(tile)->add_collision_polygon(0, square);
        }
        set->add_source(source, 0);
        return set;
    }();
    if (!ts->has_missing_texture()) kept = ts;
    return ts;
}
} // namespace

TileMapLayer* FishingPond::add_layer(Node* parent, Rect2i cells, bool lava) {
    if (parent == nullptr) return nullptr;
    auto* layer = parent->make_child<TileMapLayer>();
    layer->set_name(lava ? FishingUtil::LAVA_LAYER_NAMES[0] : FishingUtil::WATER_LAYER_NAMES[0]);
    layer->add_to_group(lava ? FishingUtil::LAVA_GROUP : FishingUtil::WATER_GROUP);
    layer->set_tile_set(pond_tile_set());
    layer->set_z_index(-8);
    std::vector<TileMapLayer::CellWrite> writes;
    // The far edges are excluded: position (5, 5) with size (3, 2) writes x 5 to 7 and y 5 to 6,
    // six cells. A size of zero or less writes none.
    for (int y = cells.position.y; y < cells.position.y + cells.size.y; ++y)
        for (int x = cells.position.x; x < cells.position.x + cells.size.x; ++x)
            writes.push_back({{x, y}, 0, lava ? LAVA_TILE : WATER_TILE, 0});
    layer->set_cells(writes);
    return layer;
}
