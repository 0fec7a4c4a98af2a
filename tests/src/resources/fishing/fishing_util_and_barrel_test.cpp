// Water and lava under a point (the group before the names, the five sample points), and the fish barrel:
// fish only, its slot counts new and restored, its lid and sound, its saves through the container service.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/fishing/fishing_util.hpp"
#include "src/resources/items/fish/item_data_fish.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/interactable/fish_barrel/fish_barrel.hpp"
#include "src/scenes/levels/fishing_pond/fishing_pond.hpp"

namespace {

class FishingUtilTest : public ::testing::Test {
protected:
    // The level has to be the current scene and inside the tree, since the water lookup starts
    // from a node's tree; a node outside it finds nothing.
    void SetUp() override {
        level = tree.get_root()->make_child<Node2D>();
        tree.set_current_scene(level);
    }
    SceneTree tree;
    Node2D* level = nullptr;
};

TEST_F(FishingUtilTest, OnlyThePointAndItsFourNeighboursEightPixelsAwayAreTested) {
    FishingPond::add_layer(level, Rect2i({0, 0}, {1, 1}), false); // one cell: 0..16 x 0..16
    struct Probe {
        Vector2 at;
        bool water;
    };
    // A hit may come from a neighbour: (-7, 8) is dry, but 8 pixels to the right lies (1, 8) in
    // the cell, while (-9, 8) reaches just -1. (-6, -6) fails although the cell is near, because
    // its neighbours (2, -6) and (-6, 2) each miss on one axis; diagonals are not tried.
    const Probe probes[] = {{{8, 8}, true},   {{-7, 8}, true},  {{23, 8}, true},   {{8, -7}, true},
                            {{-9, 8}, false}, {{8, 25}, false}, {{-6, -6}, false}, {{20, 20}, false}};
    for (const Probe& p : probes) {
        EXPECT_EQ(FishingUtil::is_water_at(p.at, level), p.water) << p.at.x << "," << p.at.y;
        EXPECT_FALSE(FishingUtil::is_lava_at(p.at, level));
    }
}

TEST_F(FishingUtilTest, GroupedLayersWinOverNamesAndLavaIsNotWater) {
    // A layer named "Water" outside the group is not asked once a grouped layer exists.
    auto* named = level->make_child<TileMapLayer>();
    named->set_name("Water");
    // With cells of 16 pixels, cell (10, 10) covers 160 to 176, and (168, 168) is its middle.
    named->set_cell({10, 10}, 0, {0, 0});
    EXPECT_TRUE(FishingUtil::is_water_at({168, 168}, level)); // by name, while no layer has the group
    FishingPond::add_layer(level, Rect2i({0, 0}, {2, 2}), false);
    EXPECT_FALSE(FishingUtil::is_water_at({168, 168}, level));
    EXPECT_TRUE(FishingUtil::is_water_at({8, 8}, level));

    // The flag true makes a lava layer. Its cells begin at x = 320, so (328, 8) is the middle of
    // the first one, far from the water at 0 to 32.
    TileMapLayer* lava = FishingPond::add_layer(level, Rect2i({20, 0}, {2, 2}), true);
    EXPECT_TRUE(FishingUtil::is_lava_at({328, 8}, level));
    EXPECT_FALSE(FishingUtil::is_water_at({328, 8}, level));
    EXPECT_EQ(lava->get_name(), "Lava");

    Node2D loose; // a context outside the tree
    EXPECT_FALSE(FishingUtil::is_water_at({8, 8}, &loose));
    EXPECT_FALSE(FishingUtil::is_water_at({8, 8}, nullptr));
}

TEST_F(FishingUtilTest, ASceneWithoutWaterAnswersFalseEverywhere) {
    for (float x : {-100.0f, 0.0f, 8.0f, 500.0f}) EXPECT_FALSE(FishingUtil::is_water_at({x, x}, level));
}

class FishBarrelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before a test loads a fish or an ore from its template.
        ItemTemplates::ensure_kinds_registered();
        barrel = tree.get_root()->make_child<FishBarrel>();
    }
    SceneTree tree;
    FishBarrel* barrel = nullptr;
};

TEST_F(FishBarrelTest, TakesOnlyFishAndKeepsTheirSizes) {
    auto fish = ItemTemplates::load_item("res://resources/items/fish/鲈鱼", "test");
    auto ore = ItemTemplates::load_item("res://resources/items/iron", "test");
    ASSERT_TRUE(fish && ore);
    EXPECT_TRUE(barrel->can_accept_storage_item(*fish));
    EXPECT_FALSE(barrel->can_accept_storage_item(*ore));
    EXPECT_EQ(barrel->get_storage_reject_message(), "鱼桶只能存放鱼类");
    EXPECT_TRUE(barrel->is_in_group("fish_barrel"));
    EXPECT_FALSE(barrel->is_in_group("placed_object")); // no record yet

    barrel->setup_new("b1", 0); // at least one slot
    EXPECT_EQ(barrel->get_inventory_data()->get_slot_count(), 1);
    // A second setup with the same id takes the new slot count. It is also the setup that gives
    // the barrel its record, and with it the group checked next.
    barrel->setup_new("b1", FishBarrel::DEFAULT_SLOT_COUNT);
    EXPECT_TRUE(barrel->is_in_group("placed_object"));
    // Taken after the last setup, so that it refers to the inventory the barrel now uses.
    InventoryData& inv = *barrel->get_inventory_data();
    auto heavy = std::make_shared<SlotData>(fish, 1);
    // The sizes belong to the slot, not to the item: both slots share one fish template and still
    // differ.
    heavy->fish_weight_kg = 2.5, heavy->fish_length_cm = 40.1;
    auto light = std::make_shared<SlotData>(fish, 1);
    light->fish_weight_kg = 0.8, light->fish_length_cm = 22.0;
    ASSERT_TRUE(inv.pick_up_slot_data(heavy));
    ASSERT_TRUE(inv.pick_up_slot_data(light));
    int used = 0;
    for (const SlotRef& s : inv.slot_datas) used += s != nullptr;
    EXPECT_EQ(used, 2); // different sizes never stack

    // Saved and restored: the sizes come back, with at least the default slot count.
    Json entry = {{"placeable_id", "fish_barrel"}, {"slots", Json::array()}};
    // Empty slots are written too, so the place in the array stays the slot index and the two fish
    // come back in slots 0 and 1.
    for (const SlotRef& s : inv.slot_datas) entry["slots"].push_back(ItemPersistence::serialize_slot(s.get()));
    FishBarrel* back = tree.get_root()->make_child<FishBarrel>();
    back->setup_from_save("b1", entry);
    EXPECT_EQ(back->get_inventory_data()->get_slot_count(), 64);
    ASSERT_TRUE(back->get_inventory_data()->slot_datas[0] && back->get_inventory_data()->slot_datas[1]);
    EXPECT_DOUBLE_EQ(back->get_inventory_data()->slot_datas[0]->fish_weight_kg, 2.5);
    EXPECT_DOUBLE_EQ(back->get_inventory_data()->slot_datas[1]->fish_length_cm, 22.0);
}

TEST_F(FishBarrelTest, SlotCountsFromARecordAndTheLid) {
    struct Case {
        size_t saved;
        int64_t slots;
    };
    // The larger of the saved count and 64 wins: 80 slots are kept so that none of their contents
    // is lost, while 0 and 10 grow to 64.
    for (const Case c : {Case{80, 80}, Case{0, 64}, Case{10, 64}}) {
        Json entry = {{"placeable_id", "fish_barrel"}, {"slots", Json::array()}};
        // A null entry stands for an empty slot and still counts towards the size.
        for (size_t i = 0; i < c.saved; ++i) entry["slots"].push_back(nullptr);
        FishBarrel* b = tree.get_root()->make_child<FishBarrel>();
        b->setup_from_save("r", entry);
        EXPECT_EQ(b->get_inventory_data()->get_slot_count(), c.slots) << c.saved;
    }
    barrel->open_chest();
    EXPECT_TRUE(barrel->is_open);
    EXPECT_EQ(barrel->get_animation_player()->get_current_animation(), "open");
    barrel->close_chest();
    barrel->close_chest(); // a closed barrel stays closed
    EXPECT_FALSE(barrel->is_open);
    // Interacting needs the player's attention and an inventory.
    int toggles = 0;
    barrel->toggle_inventory.connect([&](Node*) { ++toggles; });
    // The first call lacks the player's attention, the second an inventory; the third has both and
    // sends the one signal counted at the end.
    barrel->interact();
    barrel->set_can_interact(true);
    barrel->interact(); // still no inventory
    barrel->setup_new("b2", 64);
    barrel->interact();
    EXPECT_EQ(toggles, 1);
}

} // namespace
