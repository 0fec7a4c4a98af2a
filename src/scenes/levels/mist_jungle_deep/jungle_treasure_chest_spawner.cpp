/*
 * Supplies the deep-jungle parts of the shared chest spawner: its constants, the search for a
 * cell, the tier and the conversion between cells and world positions. Cells held by merchants are
 * refused both in the search and when the base asks whether it may reserve one. Positions go
 * through the ground layer, so chunks are ignored while there is none.
 */
#include "src/scenes/levels/mist_jungle_deep/jungle_treasure_chest_spawner.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/scenes/entities/enemies/jungle_deep_enemy_util.hpp"
#include "src/scenes/levels/mist_jungle_deep/infinite_jungle_deep_streamer.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_shady_merchant_spawner.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_treasure_chest.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_streamer_base.hpp"
#include "src/scenes/levels/procedural_island/deep_jungle_entrance_util.hpp"

JungleTreasureChestSpawner::JungleTreasureChestSpawner() { set_name("ChestSpawner"); }

TreasureChestSpawnerBase::Constants JungleTreasureChestSpawner::_constants() const {
    // The values are matched to the fields of Constants by position, so a reordering there must be
    // repeated here.
    return {
        1103, 0.04, 1207, "Chest_", JungleTreasureChest::SCENE_PATH, GROUP, WorldChestLootTables::World::DEEP_JUNGLE};
}

void JungleTreasureChestSpawner::setup(ChunkWorld* streamer, Node2D* props_root, TileMapLayer* navigation_layer,
                                       TileMapLayer* ground_layer) {
    _ground_id = ground_layer ? ground_layer->get_instance_id() : ObjectID();
    _setup_base(streamer, streamer ? streamer->as_world_node() : nullptr, props_root, navigation_layer);
}

void JungleTreasureChestSpawner::_chunk_hook(Vector2i chunk) {
    if (instance_node(_ground_id) == nullptr) return;
    TreasureChestSpawnerBase::_chunk_hook(chunk);
}

bool JungleTreasureChestSpawner::_merchant_holds(Vector2i cell) const {
    if (!is_inside_tree()) return false;
    for (Node* n : get_tree()->get_nodes_in_group(JungleShadyMerchantSpawner::GROUP))
        if (auto* m = dynamic_cast<JungleShadyMerchantSpawner*>(n); m != nullptr && m->is_spawn_cell_occupied(cell, 0))
            return true;
    return false;
}

bool JungleTreasureChestSpawner::is_valid_spawn_cell(Vector2i cell) const {
    // The merchant test comes last because it walks a scene group, while the other two are plain
    // lookups.
    return _has_nav_tile(cell) && !_reserved.count(cell) && !_merchant_holds(cell);
}

// Tests merchants only; walkability and this spawner's own reservations are not looked at here.
bool JungleTreasureChestSpawner::_may_reserve(Vector2i cell) const { return !_merchant_holds(cell); }

// Tries 20 random cells of the block, then searches square rings around one more random point. The
// generator belongs to the caller, so the number of draws made here (two for each try, two more
// for the fallback) shifts whatever the caller draws next.
Vector2i JungleTreasureChestSpawner::_find_spawn_cell(Vector2i a, RandomNumberGenerator& rng) {
    const int stride = used_stride();
    for (int i = 0; i < 20; ++i) {
        const int dx = int(rng.randi_range(0, stride - 1));
        const int dy = int(rng.randi_range(0, stride - 1));
        if (is_valid_spawn_cell({a.x + dx, a.y + dy})) return {a.x + dx, a.y + dy};
    }
    const int px = a.x + int(rng.randi_range(0, stride - 1));
    const int py = a.y + int(rng.randi_range(0, stride - 1));
    // A stride of 16 gives 16 rings; from 48 upwards the cap of 32 applies. The rings may leave
    // the block.
    const int rings = std::min(stride / 2 + 8, 32);
    for (int d = 0; d <= rings; ++d)
        for (int dx = -d; dx <= d; ++dx)
            for (int dy = -d; dy <= d; ++dy) {
                if (std::max(std::abs(dx), std::abs(dy)) != d) continue;
                if (is_valid_spawn_cell({px + dx, py + dy})) return {px + dx, py + dy};
            }
    return INVALID_CELL;
}

Vector2 JungleTreasureChestSpawner::_world_position(Vector2i cell) const {
    return DeepJungleEntranceUtil::tile_to_world_pos(dynamic_cast<TileMapLayer*>(instance_node(_ground_id)), cell);
}

Vector2i JungleTreasureChestSpawner::_cell_of_position(Vector2 world) const {
    // Undoes the layer's transform before asking for the cell, so a moved or scaled ground layer
    // still gives the right one.
    if (auto* g = dynamic_cast<TileMapLayer*>(instance_node(_ground_id)))
        return g->local_to_map(g->get_global_transform().affine_inverse().xform(world));
    return TreasureChestSpawnerBase::_cell_of_position(world);
}

int64_t JungleTreasureChestSpawner::_tier_of(Vector2i cell) const {
    // A stride setting of 0 or less becomes 1, which keeps the distance steps positive, and a
    // negative max_tier counts as 0.
    const double stride = std::max(1.0, WorldSettings::finite_or(tier_stride_tiles, 24.0));
    return JungleDeepEnemyUtil::tier_from_distance(_distance_from_center(cell), stride, std::max<int64_t>(0, max_tier));
}

void JungleTreasureChestSpawner::_setup_chest(WorldTreasureChest* chest, const std::string& key,
                                              const std::vector<SlotRef>& slots, bool legendary) {
    // The base hands over the shared chest type; a chest of another class is left as it is.
    if (auto* c = dynamic_cast<JungleTreasureChest*>(chest)) c->setup(key, slots, legendary);
}
