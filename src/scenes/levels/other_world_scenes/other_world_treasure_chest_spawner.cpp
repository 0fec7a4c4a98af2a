/*
 * Fills in the steps that the base spawner leaves open, for worlds whose chests stand on corners
 * between land and void. The base picks an anchor and hands over its generator; a free corner in
 * that anchor's stride square is then searched for, turned into a world position and, once the
 * chest exists, passed on with the realm. The realm and seed must be stored before the base
 * set-up, which already uses both. The streamer is looked up anew for each question, so a world
 * that is gone yields no corner.
 */
#include "src/scenes/levels/other_world_scenes/other_world_treasure_chest_spawner.hpp"

#include <algorithm>

#include "engine/core/rng.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_streamer_base.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_treasure_chest.hpp"

namespace {
// Rounds towards minus infinity for a positive `b`: floor_div(-1, 16) is -((1 + 15) / 16) = -1,
// where plain division gives 0 and would put cell -1 into chunk 0.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
} // namespace

OtherWorldTreasureChestSpawner::OtherWorldTreasureChestSpawner() {
    set_name("OtherWorldChestSpawner");
    chest_sample_stride_tiles = 40;
    chest_noise_threshold = -0.04;
    chest_spawn_chance = 0.68;
    min_chest_distance_tiles = 18.0;
    chests_per_frame = 1;
    max_dormant_chests = 96;
}

OtherWorldStreamerBase* OtherWorldTreasureChestSpawner::_streamer() const {
    ChunkWorld* w = get_world();
    return w != nullptr ? dynamic_cast<OtherWorldStreamerBase*>(w->as_world_node()) : nullptr;
}

TreasureChestSpawnerBase::Constants OtherWorldTreasureChestSpawner::_constants() const {
    return {2207,
            0.045,
            4409,
            "OtherWorldChest_",
            OtherWorldTreasureChest::SCENE_PATH,
            GROUP,
            WorldChestLootTables::World::OTHER_WORLD};
}

void OtherWorldTreasureChestSpawner::setup(OtherWorldStreamerBase* streamer, Node2D* props_root,
                                           TileMapLayer* navigation_layer, int64_t world_seed,
                                           const std::string& realm) {
    // _setup_base asks _region() for the looted keys and builds the noise from the seed, so both
    // values have to be in place before it is called.
    _realm = realm == "heaven" ? "heaven" : "other_world";
    _world_seed = world_seed;
    _setup_base(streamer, streamer, props_root, navigation_layer);
}

bool OtherWorldTreasureChestSpawner::is_valid_corner_cell(Vector2i cell) const {
    OtherWorldStreamerBase* w = _streamer();
    if (w == nullptr || !w->is_land_void_corner(cell) || _reserved.count(cell)) return false;
    auto* nav = dynamic_cast<TileMapLayer*>(instance_node(_nav_id));
    // Without a navigation layer a free corner passes at once.
    if (nav == nullptr || nav->has_cell(cell)) return true;
    // A corner of a chunk not loaded yet is taken on trust; one of a loaded chunk needs its navigation cell.
    const int size = w->used_chunk_size();
    const Vector2i chunk{floor_div(cell.x, size), floor_div(cell.y, size)};
    const std::vector<Vector2i>& loaded = w->loaded_chunks();
    return std::find(loaded.begin(), loaded.end(), chunk) == loaded.end();
}

Vector2i OtherWorldTreasureChestSpawner::_find_spawn_cell(Vector2i a, RandomNumberGenerator& rng) {
    const int stride = used_stride();
    // Random tries come first, so the choice is spread over the square; randi_range includes both
    // ends, giving offsets 0 to 39 for a stride of 40.
    for (int i = 0; i < 48; ++i) {
        const int dx = int(rng.randi_range(0, stride - 1));
        const int dy = int(rng.randi_range(0, stride - 1));
        if (is_valid_corner_cell({a.x + dx, a.y + dy})) return {a.x + dx, a.y + dy};
    }
    // After 48 misses the square is scanned at even offsets only, 400 cells for a stride of 40,
    // and one of the hits is drawn.
    std::vector<Vector2i> found;
    for (int y = a.y; y < a.y + stride; y += 2)
        for (int x = a.x; x < a.x + stride; x += 2)
            if (is_valid_corner_cell({x, y})) found.push_back({x, y});
    if (found.empty()) return INVALID_CELL;
    return found[size_t(rng.randi_range(0, int64_t(found.size()) - 1))];
}

Vector2 OtherWorldTreasureChestSpawner::_world_position(Vector2i cell) const {
    OtherWorldStreamerBase* w = _streamer();
    return w != nullptr ? w->cell_to_global(cell) : Vector2(float(cell.x * 16 + 8), float(cell.y * 16 + 8));
}

Vector2i OtherWorldTreasureChestSpawner::_cell_of_position(Vector2 world) const {
    // The position goes through the layer's inverse transform first, so a moved or scaled layer
    // still gives its own cell.
    if (auto* nav = dynamic_cast<TileMapLayer*>(instance_node(_nav_id)))
        return nav->local_to_map(nav->get_global_transform().affine_inverse().xform(world));
    return TreasureChestSpawnerBase::_cell_of_position(world);
}

std::vector<TreasureChestSpawnerBase::SlotRef>
OtherWorldTreasureChestSpawner::_roll(WorldChestLoot& loot, bool legendary, int64_t, RandomNumberGenerator& rng) {
    // The tier is ignored here: this world's loot is rolled with tier 0.
    return legendary ? loot.generate_legendary_slots(0, rng) : loot.generate_slots(0, rng);
}

void OtherWorldTreasureChestSpawner::_setup_chest(WorldTreasureChest* chest, const std::string& key,
                                                  const std::vector<SlotRef>& slots, bool legendary) {
    if (auto* c = dynamic_cast<OtherWorldTreasureChest*>(chest)) c->setup(key, slots, _realm, legendary);
}
