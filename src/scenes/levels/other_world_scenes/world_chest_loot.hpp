#pragma once
// WorldChestLoot: what a treasure-chest spawner asks of its world's chest loot table: the chance of a
// legendary chest and the 32 slots of an ordinary or legendary chest, rolled with the anchor's own
// generator (so one seed gives the same contents). The deep jungle's and the other world's tables are
// installed here by the service that owns them; without one a world has no chest contents and places
// no chests (a chest with nothing in it would be looted the moment it appears).

#include <cstdint>
#include <memory>
#include <vector>

class RandomNumberGenerator;
class SlotData;

class WorldChestLoot {
public:
    using SlotRef = std::shared_ptr<SlotData>;
    virtual ~WorldChestLoot() = default;
    // Below this first draw a chest is legendary (where the distance rule allows it).
    virtual double legendary_chest_chance() const = 0;
    virtual std::vector<SlotRef> generate_slots(int64_t tier, RandomNumberGenerator& rng) = 0;
    virtual std::vector<SlotRef> generate_legendary_slots(int64_t tier, RandomNumberGenerator& rng) = 0;
};

// The installed tables (a hook slot: the loot service lives above these worlds and installs itself).
namespace WorldChestLootTables {
enum class World { DEEP_JUNGLE, OTHER_WORLD };
void install(World world, std::shared_ptr<WorldChestLoot> table);
// The installed table, or none.
WorldChestLoot* get(World world);
} // namespace WorldChestLootTables
