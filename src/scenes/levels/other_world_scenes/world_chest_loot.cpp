/*
 * Holds one shared table per world in function-local statics; installing replaces the earlier one,
 * and get lends a raw pointer that is null until then.
 */
#include "src/scenes/levels/other_world_scenes/world_chest_loot.hpp"

namespace {
std::shared_ptr<WorldChestLoot>& slot(WorldChestLootTables::World world) {
    static std::shared_ptr<WorldChestLoot> jungle, other;
    return world == WorldChestLootTables::World::DEEP_JUNGLE ? jungle : other;
}
} // namespace

void WorldChestLootTables::install(World world, std::shared_ptr<WorldChestLoot> table) {
    slot(world) = std::move(table);
}

WorldChestLoot* WorldChestLootTables::get(World world) { return slot(world).get(); }
