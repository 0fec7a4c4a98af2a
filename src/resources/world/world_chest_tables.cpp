/*
 * Connects the static loot classes of the deep jungle and the other world to the WorldChestLoot
 * interface. Small adapters forward the virtual calls, and install and uninstall put them into
 * WorldChestLootTables or take them out, one entry per world.
 */
#include "src/resources/world/world_chest_tables.hpp"

#include "src/resources/world/jungle_deep_chest_loot.hpp"
#include "src/resources/world/other_world_chest_loot.hpp"
#include "src/scenes/levels/other_world_scenes/world_chest_loot.hpp"

namespace {

// Passes the spawner's tier through unchanged to both the ordinary and the legendary roll.
class JungleTable final : public WorldChestLoot {
public:
    double legendary_chest_chance() const override { return JungleDeepChestLoot::LEGENDARY_CHEST_CHANCE; }
    std::vector<SlotRef> generate_slots(int64_t tier, RandomNumberGenerator& rng) override {
        return JungleDeepChestLoot::generate_slots(tier, rng);
    }
    std::vector<SlotRef> generate_legendary_slots(int64_t tier, RandomNumberGenerator& rng) override {
        return JungleDeepChestLoot::generate_legendary_slots(tier, rng);
    }
};

// The other world's chests have no tier: every chest rolls as tier 0.
class OtherWorldTable final : public WorldChestLoot {
public:
    double legendary_chest_chance() const override { return OtherWorldChestLoot::LEGENDARY_CHEST_CHANCE; }
    std::vector<SlotRef> generate_slots(int64_t, RandomNumberGenerator& rng) override {
        // The 0 merely fills the parameter, since generate_slots ignores its tier.
        return OtherWorldChestLoot::generate_slots(0, rng);
    }
    std::vector<SlotRef> generate_legendary_slots(int64_t, RandomNumberGenerator& rng) override {
        return OtherWorldChestLoot::generate_legendary_slots(rng);
    }
};

} // namespace

void WorldChestTables::install() {
    WorldChestLootTables::install(WorldChestLootTables::World::DEEP_JUNGLE, std::make_shared<JungleTable>());
    WorldChestLootTables::install(WorldChestLootTables::World::OTHER_WORLD, std::make_shared<OtherWorldTable>());
}

// Must name the same worlds as install; a world left out here would keep its table after the
// service has gone.
void WorldChestTables::uninstall() {
    WorldChestLootTables::install(WorldChestLootTables::World::DEEP_JUNGLE, nullptr);
    WorldChestLootTables::install(WorldChestLootTables::World::OTHER_WORLD, nullptr);
}
