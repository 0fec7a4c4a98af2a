// Treasure chests of the endless worlds: the chest spawners on the anchor grid, their contents, saving,
// looting, the legendary rule, the merchants beside them and the way a shut-down spawner lets go of a
// chest shown on the inventory screen.
#include <gtest/gtest.h>

#include "endless_world_test_support.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_shady_merchant_spawner.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_treasure_chest.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_treasure_chest_spawner.hpp"

using namespace endless_test;

namespace {

// Runs a real chest spawner on a fake chunk world, with noise and chance opened wide so that an
// anchor is refused only by the rule under test. A visit loads the chunks round an anchor, walks
// the player there and steps the tree until the chest stands. Chests read from and write to the
// player's profile, and the spawner reserves the cell each stands on, so the tests check both
// sides after looting, a failed creation or a shutdown. The settings must be in place before the
// spawner's setup call.
class Chests : public EndlessWorld {
protected:
    Node2D* level = nullptr;
    Node2D* props = nullptr;
    TileMapLayer* ground = nullptr;
    FakeChunkWorld* world = nullptr;
    TestPlayer* player = nullptr;
    JungleTreasureChestSpawner* spawner = nullptr;
    FakeScreen screen;

    void SetUp() override {
        EndlessWorld::SetUp();
        level = tree->get_root()->make_child<Node2D>();
        props = level->make_child<Node2D>();
        ground = level->make_child<TileMapLayer>();
        player = level->make_child<TestPlayer>();
        world = level->make_child<FakeChunkWorld>();
        // The world holds the player by id, not by pointer.
        world->player = player->get_instance_id();
        // Registers the fake screen as the inventory display, so a chest that is looted or freed
        // can be taken off it.
        containers->set_ui_host(level, &screen);
        spawner = level->make_child<JungleTreasureChestSpawner>();
        spawner->chest_noise_threshold = -1.0; // every anchor passes both gates
        spawner->chest_spawn_chance = 1.0;
        // A budget this large keeps the per-frame limit from holding chests back during the few
        // frames a test steps.
        spawner->chests_per_frame = 5000;
        set_up();
    }
    // Kept apart from SetUp so that a test can run it again after a shutdown or after changing the
    // profile. The seed is applied after setup.
    void set_up() {
        spawner->setup(world, props, nullptr, ground);
        spawner->apply_world_seed(world->seed);
    }
    // Cells are 16 units wide and 8 more is the middle: cell (2, -1) lies at (40, -8).
    void go_to_cell(Vector2i c) { player->set_global_position({float(c.x * 16 + 8), float(c.y * 16 + 8)}); }
    JungleTreasureChest* chest_of(Vector2i anchor) {
        return dynamic_cast<JungleTreasureChest*>(spawner->get_spawned_node(anchor));
    }
    // Loads the chunks round an anchor of the stride 48 and walks there.
    JungleTreasureChest* visit(Vector2i anchor) {
        // Chunks here are 16 cells wide, so anchor (96, 0) is in chunk (6, 0), and radius 1 loads
        // the 3 x 3 round it. Anchors are multiples of 48, so the division is exact for negative
        // ones too.
        world->load_square({anchor.x / 16, anchor.y / 16}, 1);
        // The middle of the 48-cell block, about equally far from its corners.
        go_to_cell({anchor.x + 24, anchor.y + 24});
        tree->step(3);
        // A spawn cell in a far corner of the block waits as a dormant entry until the player is near.
        for (const auto& e : spawner->get_dormant_entries())
            if (e.key == anchor) {
                // Goes to the entry's own position, then leaves the loop, because the step may
                // change the dormant entries.
                player->set_global_position(e.world_pos);
                tree->step(2);
                break;
            }
        // Null when the anchor got no chest, which several tests expect.
        return chest_of(anchor);
    }
    // Counts filled slots, not quantities: a stack of 42 is one.
    static int items(const std::shared_ptr<InventoryData>& inv) {
        int n = 0;
        for (const auto& s : inv->slot_datas) n += s && s->get_item_data() ? 1 : 0;
        return n;
    }
};

TEST_F(Chests, AChestHoldsItsRolledContentsAndEveryChangeIsSaved) {
    JungleTreasureChest* chest = visit({96, 0});
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->get_name(), "Chest_96,0");
    EXPECT_EQ(chest->chest_key, "96,0");
    EXPECT_EQ(chest->get_inventory_data()->get_slot_count(), 32);
    EXPECT_EQ(items(chest->get_inventory_data()), 3);
    ASSERT_FALSE(jungle_loot->tiers_asked.empty());
    EXPECT_GE(jungle_loot->tiers_asked.back(), 4) << "the spawn cell lies 96 to 143 tiles out: tier 4 or 5";
    EXPECT_LE(jungle_loot->tiers_asked.back(), 5);
    EXPECT_TRUE(chest->is_in_group(GameGroups::GRAPPLE_BOX));
    const Vector2i cell = chest->get_meta(WorldTreasureChest::SPAWN_CELL_META).as_vector2i();
    EXPECT_TRUE(spawner->is_cell_reserved(cell));

    // One item out: saved under the key.
    auto inv = chest->get_inventory_data();
    // Writing to a slot saves nothing by itself. The update signal on the next line is what makes
    // the chest store its contents.
    inv->slot_datas[0] = nullptr;
    inv->emit_inventory_updated();
    const Json state = manager->get_region_chest_state(PlayerManager::Region::DEEP_JUNGLE, "96,0");
    // All 32 places are stored, with null for an empty one, so items come back in their own slots.
    ASSERT_EQ(state.size(), 32u);
    EXPECT_TRUE(state[0].is_null());
    EXPECT_TRUE(state[1].is_object());
    EXPECT_FALSE(chest->is_looted());

    // The chest is shown on the screen; the last item out loots it.
    screen.owner = chest;
    inv->slot_datas[1] = nullptr;
    inv->slot_datas[2] = nullptr;
    inv->emit_inventory_updated();
    EXPECT_TRUE(chest->is_looted());
    EXPECT_EQ(screen.owner, nullptr);
    EXPECT_EQ(manager->get_region_looted_chests(PlayerManager::Region::DEEP_JUNGLE), std::vector<std::string>{"96,0"});
    // The saved contents are dropped once the key is on the looted list, so the two records do not
    // overlap.
    EXPECT_TRUE(manager->get_region_chest_state(PlayerManager::Region::DEEP_JUNGLE, "96,0").empty());
    // The cell is free at once, while the node itself goes with the next frame.
    EXPECT_FALSE(spawner->is_cell_reserved(cell));
    EXPECT_TRUE(spawner->is_looted_key({96, 0}));
    tree->step(1);
    EXPECT_EQ(chest_of({96, 0}), nullptr);
    // Never again while the spawner lives.
    world->load_square({6, 0}, 0);
    tree->step(2);
    EXPECT_EQ(chest_of({96, 0}), nullptr);
}

TEST_F(Chests, SavedContentsComeBackExactlyAndEmptyOrBrokenStatesAreRolledAfresh) {
    std::vector<WorldTreasureChest::SlotRef> saved(32);
    // A slot in the middle and an odd quantity, so that both position and amount are tested.
    saved[5] = FakeLoot::coal(42);
    manager->save_region_chest_state(PlayerManager::Region::DEEP_JUNGLE, "96,0", saved);
    manager->save_region_chest_state(PlayerManager::Region::DEEP_JUNGLE, "0,96",
                                     std::vector<WorldTreasureChest::SlotRef>(32));
    JungleTreasureChest* restored = visit({96, 0});
    ASSERT_NE(restored, nullptr);
    auto inv = restored->get_inventory_data();
    EXPECT_EQ(items(inv), 1);
    ASSERT_TRUE(inv->slot_datas[5]);
    EXPECT_EQ(inv->slot_datas[5]->get_quantity(), 42);
    JungleTreasureChest* rolled = visit({0, 96});
    ASSERT_NE(rolled, nullptr);
    EXPECT_EQ(items(rolled->get_inventory_data()), 3) << "all-empty saved slots count as none";
    // Puts a string where a list of slots belongs. The chest must still be made, with newly rolled
    // contents.
    autoload<ProfileStorageManager>()->get_profile_mutable()[ProfileKeys::DEEP_JUNGLE_CHEST_STATES]["96,96"] = "junk";
    JungleTreasureChest* broken = visit({96, 96});
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(items(broken->get_inventory_data()), 3) << "a state that is no list counts as none";
}

TEST_F(Chests, ALootedKeyInTheProfileNeverGetsAChestAndTheCentreNone) {
    // The spaces round the key are deliberate: they must not keep it from matching anchor (96, 0).
    manager->mark_region_chest_looted(PlayerManager::Region::DEEP_JUNGLE, " 96,0 ");
    // Sets the spawner up again so that it takes in the looted key just added to the profile.
    set_up();
    EXPECT_EQ(visit({96, 0}), nullptr);
    // A looted anchor counts as done although it has no node, so it is not tried again.
    EXPECT_TRUE(spawner->is_spawned({96, 0}));
    EXPECT_EQ(visit({0, 0}), nullptr);
    EXPECT_FALSE(spawner->is_spawned({0, 0})) << "too near the centre: forgotten, not done";
}

TEST_F(Chests, LegendaryOnlyFarFromTheCentre) {
    jungle_loot->chance = 1.0; // every first draw is below it
    JungleTreasureChest* near = visit({96, 96});
    ASSERT_NE(near, nullptr);
    EXPECT_FALSE(near->is_legendary);
    // Both chests draw below the chance, so only the distance can make the difference: 336 tiles
    // out is far enough, the block at (96, 96) is not.
    JungleTreasureChest* far = visit({336, 0});
    ASSERT_NE(far, nullptr);
    EXPECT_TRUE(far->is_legendary);
    EXPECT_TRUE(jungle_loot->legendary_asked.back());
    EXPECT_EQ(far->get_light()->get_energy(), WorldTreasureChest::LEGENDARY_ENERGY);
    EXPECT_EQ(far->get_light()->get_color().b, WorldTreasureChest::LEGENDARY_LIGHT.b);
    EXPECT_NE(near->get_light()->get_energy(), WorldTreasureChest::LEGENDARY_ENERGY);
}

TEST_F(Chests, OneSeedGivesTheSameChestsCellsAndContents) {
    JungleTreasureChest* a = visit({144, -48});
    ASSERT_NE(a, nullptr);
    const Vector2i cell = a->get_meta(WorldTreasureChest::SPAWN_CELL_META).as_vector2i();
    // Compares the serialised form, which covers the items slot by slot without comparing
    // pointers.
    const Json contents = ItemPersistence::serialize_slots(a->get_inventory_data()->slot_datas);
    spawner->shutdown();
    EXPECT_FALSE(spawner->is_cell_reserved(cell));
    set_up();
    // The chunks stayed loaded through the shutdown, so the spawner is told to look through them
    // itself.
    spawner->scan_loaded_chunks();
    tree->step(3);
    JungleTreasureChest* b = chest_of({144, -48});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->get_meta(WorldTreasureChest::SPAWN_CELL_META).as_vector2i(), cell);
    EXPECT_EQ(ItemPersistence::serialize_slots(b->get_inventory_data()->slot_datas), contents);
}

TEST_F(Chests, NoContentsNoChestAndTheCellIsFreedAgain) {
    // The loot source now returns nothing, so a chest would be empty and must not be made.
    jungle_loot->count = 0;
    EXPECT_EQ(visit({96, 0}), nullptr);
    // Not marked as done: the anchor may be tried again later.
    EXPECT_FALSE(spawner->is_spawned({96, 0}));
    // Only the dormant entries still hold cells: the failed creations gave theirs back.
    EXPECT_EQ(spawner->reserved_count(), spawner->dormant_count());
    // With no loot source installed at all, the outcome must be the same as with an empty roll.
    WorldChestLootTables::install(WorldChestLootTables::World::DEEP_JUNGLE, nullptr);
    EXPECT_EQ(visit({0, 96}), nullptr);
    EXPECT_EQ(spawner->spawned_count(), 0u);
    EXPECT_EQ(spawner->reserved_count(), spawner->dormant_count());
}

// A rewind (or any shut-down) frees the chests at once: one shown on the inventory screen leaves it first,
// so nothing is put into a chest that is gone.
TEST_F(Chests, ShuttingDownTakesAShownChestOffTheScreenFirst) {
    JungleTreasureChest* chest = visit({96, 0});
    ASSERT_NE(chest, nullptr);
    // Taken while the chest is alive. After the shutdown the pointer must not be touched, but the
    // id can still be asked about.
    const ObjectID id = chest->get_instance_id();
    containers->set_external_panel(chest);
    screen.owner = chest;
    spawner->shutdown();
    EXPECT_EQ(screen.owner, nullptr);
    EXPECT_GE(screen.clears, 1);
    // No frame has been stepped, so the chest was freed inside the shutdown and not queued.
    EXPECT_FALSE(is_instance_valid(id));
    EXPECT_EQ(spawner->reserved_count(), 0u);
}

TEST_F(Chests, WalkingOutInsideTheLoadedWindowStillMeetsChests) {
    // 45 x 45 chunks, loaded once. The target's chunk is therefore present long before the player
    // comes near it.
    world->load_square({0, 0}, 22);
    tree->step(40);
    const Vector2i target{192, 0};
    ASSERT_FALSE(spawner->is_spawned(target));
    ASSERT_FALSE(spawner->is_dormant(target));
    // Walking here loads no new chunk, so the spawner has to take up the anchor because the player
    // moved.
    go_to_cell({200, 8});
    tree->step(3);
    EXPECT_TRUE(spawner->is_spawned(target) || spawner->is_dormant(target));
}

TEST_F(Chests, MerchantsAndChestsNeverShareACell) {
    // Shares the world, props node and seed with the chest spawner, so both compete for the same
    // cells.
    auto* merchants = level->make_child<JungleShadyMerchantSpawner>();
    merchants->noise_threshold = -1.0;
    merchants->spawn_chance = 1.0;
    merchants->setup(world, props, nullptr, ground);
    merchants->apply_world_seed(world->seed);
    // The anchor (0, 0) is too near the centre; the block of (-96, 0) is not.
    world->load_square({-6, 0}, 0);
    world->load_square({0, 0}, 0);
    go_to_cell({-40, 8});
    tree->step(3);
    EXPECT_FALSE(merchants->is_spawned({0, 0}));
    ASSERT_TRUE(merchants->is_spawned({-96, 0}) || merchants->is_dormant({-96, 0}));
    // Asks the chest spawner about each waiting merchant's cell: no chest may hold it.
    for (const auto& e : merchants->get_dormant_entries()) EXPECT_FALSE(spawner->is_spawn_cell_occupied(e.cell));
    // A cell a merchant holds is refused to chests, and the test is exact.
    Vector2i held{2147483647, 0};
    for (const auto& e : merchants->get_dormant_entries()) held = e.cell;
    if (held.x != 2147483647) {
        EXPECT_FALSE(spawner->is_valid_spawn_cell(held));
        // The cell beside it is either free or already held by a chest, so the refusal covers the
        // merchant's cell and not its neighbour.
        EXPECT_TRUE(spawner->is_valid_spawn_cell({held.x + 1, held.y}) ||
                    spawner->is_cell_reserved({held.x + 1, held.y}));
        // The last argument widens the test: a cell two away counts as occupied with a margin of
        // 2, but not with 0.
        EXPECT_TRUE(merchants->is_spawn_cell_occupied({held.x + 2, held.y}, 2));
        EXPECT_FALSE(merchants->is_spawn_cell_occupied({held.x + 2, held.y}, 0));
    }
}

} // namespace
