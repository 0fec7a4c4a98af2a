#pragma once
// A headless world for the endless worlds' tests: a fresh user folder, the profile store, the player
// manager, the container service and the event bus under the root, a seeded global random source, a
// small player body, a chest loot table stand-in and an inventory screen stand-in.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/containers/container_ui_hooks.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/other_world_scenes/chunk_world.hpp"
#include "src/scenes/levels/other_world_scenes/world_chest_loot.hpp"
#include "tests/src/resources/save/profile_test_support.hpp"

namespace endless_test {

class TestPlayer : public PlayerBody {
    QM_CLASS(TestPlayer, PlayerBody)
public:
    int light_on = 0;
    TestPlayer() { set_name("Player"); }
    // The group is joined on entering the tree, after the base class has done its own part, so
    // code that looks the player up by group finds this body.
    void _enter_tree() override {
        PlayerBody::_enter_tree();
        add_to_group(GameGroups::PLAYER);
    }
    // Counts the times the light is switched on; switching it off leaves the count as it is.
    void enable_point_light(bool on) override { light_on += on ? 1 : 0; }
};

// Chest contents from a packaged material: `count` stacks of coal (draws one number, as a table would).
class FakeLoot : public WorldChestLoot {
public:
    // A stack of coal as a save would hold it.
    static SlotRef coal(int64_t quantity) {
        // Built through the save format, so the item kinds must be registered first, which
        // EndlessWorld::SetUp does.
        return ItemPersistence::deserialize_slot(
            Json{{"item_path", "res://resources/items/coal"}, {"quantity", quantity}});
    }
    double chance = 0.08;
    int count = 3;
    std::vector<int64_t> tiers_asked;
    std::vector<bool> legendary_asked;
    double legendary_chest_chance() const override { return chance; }
    // Notes the request, then fills the first `count` of 32 slots and leaves the rest empty, so
    // `count` must not exceed 32. Each stack costs one draw: randi() % 5 gives 0 to 4, hence 1 to
    // 5 coal. A count of 0 returns a list without slots, not 32 empty ones.
    std::vector<SlotRef> make(int64_t tier, RandomNumberGenerator& rng, bool legendary) {
        tiers_asked.push_back(tier);
        legendary_asked.push_back(legendary);
        std::vector<SlotRef> out(32);
        for (int i = 0; i < count; ++i) out[size_t(i)] = coal(1 + int64_t(rng.randi() % 5));
        if (count == 0) out.clear();
        return out;
    }
    std::vector<SlotRef> generate_slots(int64_t tier, RandomNumberGenerator& rng) override {
        return make(tier, rng, false);
    }
    std::vector<SlotRef> generate_legendary_slots(int64_t tier, RandomNumberGenerator& rng) override {
        return make(tier, rng, true);
    }
};

struct FakeScreen : InventoryScreenHooks {
    Node* owner = nullptr;
    int clears = 0;
    void set_external_inventory(Node* o) override { owner = o; }
    void clear_external_inventory() override {
        owner = nullptr;
        ++clears;
    }
    Node* get_external_inventory_owner() const override { return owner; }
    void bind_transaction_inventory(const std::shared_ptr<InventoryData>&, const std::string&) override {}
    void unbind_transaction_inventory() override {}
};

// A world of loaded chunks without terrain: what the anchor-grid spawners see of a streamer.
class FakeChunkWorld : public Node, public ChunkWorld {
    QM_CLASS(FakeChunkWorld, Node)
public:
    Signal<Vector2i> chunk_loaded;
    std::vector<Vector2i> chunks;
    int size = 16;
    Vector2i center;
    // Kept as an id and resolved at each call, so no pointer to a freed player is held here.
    ObjectID player;
    int64_t seed = 7;
    // Loads the square of chunks of radius r round `around`, row by row, signalling each.
    void load_square(Vector2i around, int r) {
        // Covers (2r + 1) squared chunks: 9 for radius 1, 2,025 for radius 22. A chunk is listed
        // before its signal goes out, so a listener that reads loaded_chunks finds it there.
        // Duplicates are not filtered: a chunk shared by two squares is listed and signalled
        // twice.
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                chunks.push_back({around.x + x, around.y + y});
                chunk_loaded.emit(chunks.back());
            }
    }
    Signal<Vector2i>& chunk_loaded_signal() override { return chunk_loaded; }
    int get_chunk_size_tiles() const override { return size; }
    Vector2i get_world_center_tiles_value() const override { return center; }
    const std::vector<Vector2i>& loaded_chunks() const override { return chunks; }
    Node2D* get_followed_player() const override { return as_node_2d(instance_node(player)); }
    int64_t get_world_seed_value() const override { return seed; }
    Node* as_world_node() override { return this; }
    // Gives the centre of a 16 px cell: cell 16 lies at 264 and cell -1 at -8. `size` plays no
    // part, as it counts tiles in a chunk.
    Vector2 cell_world_position(Vector2i c) const override { return {float(c.x * 16 + 8), float(c.y * 16 + 8)}; }
};

class EndlessWorld : public ::testing::Test {
protected:
    std::unique_ptr<ScopedUserDir> user;
    std::unique_ptr<SceneTree> tree;
    PlayerManager* manager = nullptr;
    InventoryContainerManager* containers = nullptr;
    GameEvents* events = nullptr;
    RandomNumberGenerator rng{20261231};
    std::shared_ptr<FakeLoot> jungle_loot = std::make_shared<FakeLoot>();
    std::shared_ptr<FakeLoot> other_loot = std::make_shared<FakeLoot>();

    void SetUp() override {
        user = std::make_unique<ScopedUserDir>();
        // The global source now points into this fixture, so TearDown has to unset it before the
        // fixture is destroyed.
        RandomNumberGenerator::set_global(&rng);
        ItemTemplates::ensure_kinds_registered();
        tree = std::make_unique<SceneTree>();
        tree->get_root()->make_child<ProfileStorageManager>();
        events = tree->get_root()->make_child<GameEvents>();
        containers = tree->get_root()->make_child<InventoryContainerManager>();
        manager = tree->get_root()->make_child<PlayerManager>();
        WorldChestLootTables::install(WorldChestLootTables::World::DEEP_JUNGLE, jungle_loot);
        WorldChestLootTables::install(WorldChestLootTables::World::OTHER_WORLD, other_loot);
    }
    void TearDown() override {
        // The tree goes first, while the folder, the loot tables and the random source are still
        // there for whatever its nodes do on their way out. The user folder goes last.
        tree.reset();
        WorldChestLootTables::install(WorldChestLootTables::World::DEEP_JUNGLE, nullptr);
        WorldChestLootTables::install(WorldChestLootTables::World::OTHER_WORLD, nullptr);
        RandomNumberGenerator::set_global(nullptr);
        user.reset();
    }
};

} // namespace endless_test
