// Placement mode in the game scene on a small own island: the steadiness of the validity answer, the
// realm rules at the start, confirming, the limit, the last unit, and a record that cannot be made.
#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/items/item_data_placeable.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/defense_tower/placed_building_interact.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/interactable/placed_chest/placed_chest.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/main_scene/game_placement.hpp"
#include "tests/src/resources/placement/placement_test_support.hpp"
#include "tests/support/wall_floor_tile_set.hpp"

namespace {
constexpr const char* CHEST = "res://resources/items/placeables/storage_chest";
constexpr const char* TOWER = "res://resources/items/placeables/light_defense_tower";

// The own island in small: a sorted layer and a ground layer of cells -4..4.
class TinyIsland : public Level {
    QM_CLASS(TinyIsland, Level)
public:
    TileMapLayer* ground = nullptr;
    // The layers are named and the ground filled while the level is built, so all of it is in
    // place before the game enters the tree. `ground` stays a plain pointer to a child the level
    // owns, kept so that a test can take the floor away.
    TinyIsland() {
        set_name("TinyIsland");
        make_child<Node2D>()->set_name("CorpseLayer");
        auto* ysort = make_child<Node2D>();
        ysort->set_name("YSort");
        ground = make_child<TileMapLayer>();
        ground->set_name("Ground");
        ground->set_tile_set(make_wall_floor_tile_set());
        // Both ends are included, so this lays 9 by 9 = 81 cells round the origin, and the player,
        // set at {0, 0}, has floor on every side.
        for (int y = -4; y <= 4; ++y)
            for (int x = -4; x <= 4; ++x) ground->set_cell({x, y}, 0, {1, 0});
    }
    // The realm rule goes by this kind: with OWN_ISLAND the chest may start placement and the
    // tower may not.
    Kind get_level_kind() const override { return Kind::OWN_ISLAND; }
};

// A running game on TinyIsland with the player at the origin and an empty backpack. A test puts
// one item in with put(), begins placement with that slot and index, drives the preview with
// steps() and then confirms.
class GamePlacementMode : public ::testing::Test {
protected:
    PlacementServices s;
    Game* game = nullptr;
    TinyIsland* island = nullptr;
    std::shared_ptr<InventoryData> backpack;

    void SetUp() override {
        auto made = std::make_unique<Game>();
        // The island goes into the container before the game joins the tree, so the game starts
        // with its level present. add_child hands back a plain pointer that stays good when `made`
        // is moved, as the node itself does not move.
        island = made->get_level_container()->add_child(std::make_unique<TinyIsland>());
        game = s.tree->get_root()->add_child(std::move(made));
        s.tree->set_current_scene(game);
        s.tree->step(3);
        ASSERT_NE(game->get_player(), nullptr);
        game->get_player()->set_global_position({0, 0});
        backpack = game->get_player()->get_inventory_data();
        ASSERT_TRUE(backpack);
        // Slots are nulled one by one and the list keeps its length, because put() writes to index
        // 3 without resizing. An empty backpack also makes the later quantity checks exact.
        for (SlotRef& slot : backpack->slot_datas) slot = nullptr;
    }
    // Overwrites whatever slot 3 held and returns the index, which try_begin_placement wants next
    // to the slot itself. No inventory update is emitted.
    int put(const char* path, int64_t quantity) {
        backpack->slot_datas[3] = PlacementServices::slot(path, quantity);
        return 3;
    }
    GamePlacement& mode() { return game->placement(); }
    // Calls update_preview directly instead of stepping the tree, so a test knows exactly how many
    // validity answers it has added. The steadiness counts depend on that.
    void steps(int n) {
        for (int i = 0; i < n; ++i) mode().update_preview();
    }
    // Counts the chests that really stand. The preview can be a PlacedChest in the same group, so
    // it is left out by pointer; once placement has ended and there is no preview, nothing is left
    // out.
    int placed_chests() const {
        int n = 0;
        for (Node* node : s.tree->get_nodes_in_group(GameGroups::PLACED_OBJECT))
            if (dynamic_cast<PlacedChest*>(node) != nullptr && node != mode_preview()) ++n;
        return n;
    }
    Node* mode_preview() const { return game->placement().get_preview(); }
};

TEST_F(GamePlacementMode, TwoValidStepsTurnThePreviewGreenAndOnlyTheFourthInvalidOneTurnsItRed) {
    const int index = put(CHEST, 5);
    ASSERT_TRUE(game->try_begin_placement(backpack->get_slot(index), index, backpack));
    ASSERT_NE(mode().get_preview(), nullptr);
    // The start ran one valid step already.
    EXPECT_FALSE(mode().is_valid());
    // This is the second valid answer in a row, which is what turns the preview green.
    steps(1);
    EXPECT_TRUE(mode().is_valid());
    // The ground goes away under the spot: three invalid steps keep it green, the fourth does not.
    island->ground->clear();
    const bool expected[] = {true, true, true, false};
    for (bool green : expected) {
        // The preview has not moved, only the floor under it has gone, so the cached answer is
        // dropped before each step to have the spot judged afresh.
        mode().validity().reset_cache();
        steps(1);
        EXPECT_EQ(mode().is_valid(), green);
    }
    // Confirming on the invalid spot is refused and placement stays on.
    EXPECT_FALSE(game->confirm_placement());
    EXPECT_TRUE(game->is_placement_mode_active());
}

TEST_F(GamePlacementMode, EachKindStartsOnlyInItsRealm) {
    const int index = put(TOWER, 1);
    EXPECT_FALSE(game->try_begin_placement(backpack->get_slot(index), index, backpack));
    EXPECT_FALSE(game->is_placement_mode_active());
    EXPECT_EQ(mode().get_preview(), nullptr);
}

TEST_F(GamePlacementMode, TheTwentiethChestIsPlacedAndThenTheLimitEndsPlacement) {
    // Nineteen records in a row from x = 500 to x = 860, far from the player's spot so that they
    // cannot block it. They are records without nodes, which is why placed_chests() finds only the
    // one confirmed below.
    for (int i = 0; i < 19; ++i) s.placed->add_object("storage_chest", {500.0f + float(i) * 20.0f, 500.0f});
    const int index = put(CHEST, 5);
    ASSERT_TRUE(game->try_begin_placement(backpack->get_slot(index), index, backpack));
    steps(1);
    EXPECT_TRUE(game->confirm_placement());
    EXPECT_EQ(s.placed->count_by_placeable_id("storage_chest"), 20);
    // Four chests are still in the slot, so it is the count of 20 that ends the mode and not an
    // empty hand. The confirm itself still returns true.
    EXPECT_FALSE(game->is_placement_mode_active());
    EXPECT_EQ(backpack->get_slot(index)->get_quantity(), 4);
    EXPECT_EQ(placed_chests(), 1);
}

TEST_F(GamePlacementMode, TheLastUnitEmptiesTheSlotAndEndsPlacement) {
    const int index = put(CHEST, 1);
    ASSERT_TRUE(game->try_begin_placement(backpack->get_slot(index), index, backpack));
    steps(1);
    ASSERT_TRUE(game->confirm_placement());
    // A used-up slot becomes null; it does not stay behind as a slot with quantity 0.
    EXPECT_EQ(backpack->get_slot(index), nullptr);
    EXPECT_FALSE(game->is_placement_mode_active());
    ASSERT_EQ(s.placed->get_object_count(), 1);
    s.tree->step(1);
    EXPECT_EQ(placed_chests(), 1);
    // The record's id is the link to its node in the scene: the first record is looked up and its
    // id gives the chest that was built.
    auto* chest = dynamic_cast<PlacedChest*>(s.placed->get_runtime_node(s.placed->get_objects()[0]["id"]));
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->inventory_data->get_slot_count(), 32);
}

TEST_F(GamePlacementMode, ARecordThatCannotBeMadeGivesTheUnitBackAndBuildsNothing) {
    const int index = put(CHEST, 1);
    ASSERT_TRUE(game->try_begin_placement(backpack->get_slot(index), index, backpack));
    steps(1);
    // Done after placement has begun, so that the failure falls on the confirm. With a single unit
    // in the slot, giving it back has to fill the same index again, with quantity 1.
    s.placed->load_snapshot(Json::array()); // read-only: no record can be added
    EXPECT_FALSE(game->confirm_placement());
    ASSERT_NE(backpack->get_slot(index), nullptr);
    EXPECT_EQ(backpack->get_slot(index)->get_quantity(), 1);
    EXPECT_FALSE(game->is_placement_mode_active());
    s.tree->step(1);
    EXPECT_EQ(placed_chests(), 0);
}

TEST_F(GamePlacementMode, AHotBarClickWaitsForItsReleaseAndTheBlockTime) {
    const int index = put(CHEST, 3);
    // The click is armed before placement begins, as it is the start that sets up the wait for the
    // release.
    game->mark_hotbar_placeable_click_armed();
    ASSERT_TRUE(game->try_begin_placement(backpack->get_slot(index), index, backpack));
    EXPECT_TRUE(mode().is_waiting_for_mouse_release());
    // The 5 ms allow for time passing between the start and this line: if 2 ms have gone by,
    // CONFIRM_BLOCK_MSEC - 2 is left, which still passes.
    EXPECT_GE(mode().get_block_until_msec() - int64_t(Time::get_ticks_msec()), GamePlacement::CONFIRM_BLOCK_MSEC - 5);
    mode().physics_step(); // the button is up: the wait for the release ends, nothing is placed
    EXPECT_FALSE(mode().is_waiting_for_mouse_release());
    EXPECT_EQ(s.placed->get_object_count(), 0);
}
} // namespace

namespace {
// The same game with the heaven level in place of the island. The gate is marked as opened before
// the level is even made.
class GameHeavenPlacement : public ::testing::Test {
protected:
    PlacementServices s;
    Game* game = nullptr;
    void SetUp() override {
        s.pm->mark_heaven_gate_opened();
        auto made = std::make_unique<Game>();
        made->get_level_container()->add_child(std::make_unique<HeavenLevel>());
        game = s.tree->get_root()->add_child(std::move(made));
        s.tree->set_current_scene(game);
        s.tree->step(4);
        ASSERT_NE(game->get_player(), nullptr);
    }
};

TEST_F(GameHeavenPlacement, MovingABuildingTakesItUpAndPlacesItAgainFromTheBackpack) {
    const std::string id = s.placed->add_object("light_healing_tower", {0, 0}, -1, "heaven");
    auto* level = dynamic_cast<HeavenLevel*>(game->_get_current_level());
    ASSERT_NE(level, nullptr);
    // add_object only wrote the record; this call builds the node for it, which try_move needs.
    s.placed->spawn_all_in_level(level->get_y_sort(), "heaven", nullptr);
    s.tree->step(1);
    Node* building = s.placed->get_runtime_node(id);
    ASSERT_NE(building, nullptr);
    auto backpack = game->get_player()->get_inventory_data();
    // Emptied so that the sum at the end counts nothing but the building taken up.
    for (SlotRef& slot : backpack->slot_datas) slot = nullptr;
    EXPECT_TRUE(PlacedBuildingInteract::try_move(building, "light_healing_tower", id));
    // The record goes at once, while the node is looked for only after a further step, at the end
    // of the test.
    EXPECT_EQ(s.placed->find_record(id), nullptr);
    ASSERT_TRUE(game->is_placement_mode_active());
    ASSERT_TRUE(game->placement().get_item());
    EXPECT_EQ(game->placement().get_item()->placeable_id, "light_healing_tower");
    // Cancelled, the building stays an item in the backpack.
    game->cancel_placement_mode();
    // The unit may land in any slot, so quantities are summed over the whole backpack. A total of
    // 1 shows that it was neither lost nor doubled.
    int64_t items = 0;
    for (const SlotRef& slot : backpack->slot_datas)
        if (slot && slot->has_item()) items += slot->get_quantity();
    EXPECT_EQ(items, 1);
    EXPECT_EQ(s.placed->get_object_count(), 0);
    s.tree->step(1);
    EXPECT_EQ(s.placed->get_runtime_node(id), nullptr);
}

// The reverse of the island's rule: the chest that may be placed there is refused here, even with
// one in the backpack.
TEST_F(GameHeavenPlacement, ChestsAreRefusedInHeaven) {
    auto backpack = game->get_player()->get_inventory_data();
    backpack->slot_datas[0] = PlacementServices::slot(CHEST, 1);
    EXPECT_FALSE(game->try_begin_placement(backpack->get_slot(0), 0, backpack));
    EXPECT_FALSE(game->is_placement_mode_active());
}
} // namespace
