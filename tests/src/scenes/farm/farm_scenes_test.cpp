#include <gtest/gtest.h>

#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/farm/farm_test_support.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/animal/animal.hpp"
#include "src/scenes/farm/farm_plot_marker.hpp"
#include "src/scenes/farm/farm_range_anchor.hpp"
#include "src/scenes/farm/farm_seed_select_popup.hpp"
#include "src/scenes/farm/island_livestock_spawner.hpp"
#include "src/scenes/farm/my_island_farm_visuals.hpp"
#include "src/scenes/farm/ranch_slot_marker.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"

using namespace farm_test;

namespace {
// The least a player can be for the farm: it hands out the bag it was given, has no equipment and
// ignores attempts to set one.
class Holder final : public Node2D, public PlayerInventoryHolder {
public:
    std::shared_ptr<InventoryData> bag;
    std::shared_ptr<InventoryData> get_inventory_data() const override { return bag; }
    void set_inventory_data(std::shared_ptr<InventoryData> inventory) override { bag = std::move(inventory); }
    std::shared_ptr<InventoryDataEquip> get_equip_inventory_data() const override { return nullptr; }
    void set_equip_inventory_data(std::shared_ptr<InventoryDataEquip>) override {}
};

class FarmScenes : public FarmWorld {
protected:
    Node2D* world = nullptr;
    void SetUp() override {
        // The tree and the backpack used below come from the base fixture, so it has to run first.
        FarmWorld::SetUp();
        world = tree->get_root()->make_child<Node2D>();
        auto* player = world->make_child<Holder>();
        // Shared with the fixture, so items a test puts into backpack are at once in the player's
        // bag, and harvests can be counted there.
        player->bag = backpack;
        // Marks the holder as the player for code that looks one up by group.
        player->add_to_group(GameGroups::PLAYER);
    }
    // A notification may still be waiting its turn, so the texts on screen and the queued ones are
    // both collected. Without a hub the list is empty.
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        if (auto* hub = autoload<GameNotificationHub>()) {
            for (PanelContainer* p : hub->get_active_toasts()) out.push_back(GameNotificationHub::get_toast_text(p));
            for (const auto& pending : hub->get_pending()) out.push_back(pending.text);
        }
        return out;
    }
    // The whole text must match, so the amounts in the messages are checked as well.
    bool toasted(const std::string& text) const {
        for (const std::string& t : toasts())
            if (t == text) return true;
        return false;
    }
};
} // namespace

TEST(FarmRangeAnchor, Layouts) {
    // The step is square and is the smaller of width / columns and height / rows. For 16 cells in
    // 128 x 112 that is min(32, 28) = 28, and for 9 cells in 96 x 32 it is min(19.2, 16) = 16. A
    // count of 0 still gives one column and one row, with a step of 0.
    const struct {
        int64_t count;
        Vector2 area;
        int64_t columns, rows;
        Vector2 step;
    } cases[] = {{16, {128, 112}, 4, 4, {28, 28}},
                 {3, {128, 112}, 2, 2, {56, 56}},
                 {9, {96, 32}, 5, 2, {16, 16}},
                 {5, {10, 10}, 1, 5, {2, 2}},
                 {0, {10, 10}, 1, 1, {0, 0}}};
    for (const auto& c : cases) {
        const auto layout = FarmRangeAnchor::compute_layout(c.count, c.area);
        EXPECT_EQ(layout.columns, c.columns) << c.count;
        EXPECT_EQ(layout.rows, c.rows) << c.count;
        EXPECT_EQ(layout.step, c.step) << c.count;
    }
    // An anchor that was never given a rectangle covers 64 x 64 around its origin.
    FarmRangeAnchor bare;
    EXPECT_EQ(bare.get_local_rect(), Rect2(-32, -32, 64, 64));
    FarmRangeAnchor anchor;
    anchor.set_rect({}, {144, 128}); // inner rectangle (-64, -56) 128 x 112
    // The second argument fixes the grid at 16 cells, however many are in use. Four columns of 28
    // take 112, so they start at -56 and the first centre is at -56 + 14 = -42. The fifth slot
    // opens the second row at y -14. Asking for six slots adds one and leaves the first five where
    // they were.
    const auto five = anchor.get_slot_positions(5, 16);
    const std::vector<Vector2> expected = {{-42, -42}, {-14, -42}, {14, -42}, {42, -42}, {-42, -14}};
    EXPECT_EQ(five, expected);
    const auto six = anchor.get_slot_positions(6, 16);
    EXPECT_EQ(std::vector<Vector2>(six.begin(), six.begin() + 5), expected);
    EXPECT_EQ(six[5], Vector2(-14, -14));
}

TEST_F(FarmScenes, MarkersFillTheirGridsAndKeepTheirCellsWhenAPlotIsAdded) {
    farm()->farm.unlocked_plot_count = 5;
    farm()->farm.unlocked_pen_slots["chicken"] = 3;
    // The counts above were written straight into the data, so the defaults are filled in
    // afterwards to match them.
    farm()->farm.ensure_defaults();
    auto made = std::make_unique<MyIslandFarmVisuals>();
    // The ranges are set while the visuals are still outside the tree, so the first build already
    // uses them. Both have the size worked through in the layout test.
    made->get_farmland_range()->set_rect({}, {144, 128});
    made->get_ranch_range()->set_rect({}, {144, 128});
    auto* visuals = static_cast<MyIslandFarmVisuals*>(world->add_child(std::move(made)));
    tree->step(1);
    ASSERT_EQ(visuals->get_plot_markers().size(), 5u);
    ASSERT_EQ(visuals->get_slot_markers().size(), 3u);
    std::vector<Vector2> before;
    for (auto* m : visuals->get_plot_markers()) before.push_back(m->get_global_position());
    EXPECT_EQ(before[4], Vector2(-42, -14));
    // Kept to tell a refresh of the existing markers from building them anew: a change that leaves
    // the counts alone must not rebuild.
    const int64_t rebuilds = visuals->get_rebuild_count();
    farm()->farm.mark_changed(); // no count changed: a refresh only
    EXPECT_EQ(visuals->get_rebuild_count(), rebuilds);
    // Goes from five plots to six. The old markers must keep their places, or plants would jump
    // about whenever the player buys a plot.
    ASSERT_TRUE(farm()->farm.try_expand_plot());
    ASSERT_EQ(visuals->get_plot_markers().size(), 6u);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(visuals->get_plot_markers()[i]->get_global_position(), before[i]);
    // The starter seeds came once, at the end of the first frame.
    EXPECT_EQ(count(backpack, WHEAT_SEED), 3);
    EXPECT_TRUE(farm()->farm.starter_granted);
}

TEST_F(FarmScenes, PlotMarkerPlantsAtOnceOrThroughThePopup) {
    auto* marker = world->make_child<FarmPlotMarker>();
    tree->step(1);
    marker->set_can_interact(true);
    // Two seeds, so that wheat is still on offer when the second plot is planted below.
    put(backpack, 0, WHEAT_SEED, 2);
    marker->interact();
    EXPECT_FALSE(farm()->get_plot_view(0).empty); // one kind of seed: planted, no popup
    EXPECT_EQ(marker->get_active_popup(), nullptr);
    EXPECT_TRUE(toasted("已播种 小麦"));

    auto* second = world->make_child<FarmPlotMarker>();
    // Set before the step, so the marker starts on plot 1 instead of the default plot 0.
    second->plot_index = 1;
    tree->step(1);
    second->set_can_interact(true);
    // Now there are two kinds of seed in the bag, so the marker has to ask which one to plant, and
    // the game pauses meanwhile.
    put(backpack, 1, POTATO_SEED, 4);
    second->interact();
    FarmSeedSelectPopup* popup = second->get_active_popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(tree->is_paused());
    const auto buttons = popup->get_option_buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->get_name(), "Option_wheat");
    EXPECT_EQ(buttons[1]->get_name(), "Option_potato");
    second->interact(); // a second interact while it is open does nothing
    EXPECT_EQ(second->get_active_popup(), popup);
    popup->choose("potato");
    // One step lets the popup finish closing before the pause is checked.
    tree->step(1);
    EXPECT_FALSE(tree->is_paused());
    EXPECT_EQ(farm()->get_plot_view(1).crop_id, "potato");

    // Ripe: the harvest toast names the crop and the yield.
    clock.pass(300);
    // Scripts the next random integer, so the yield is exactly 3.
    rng.ints = {3};
    marker->interact();
    EXPECT_TRUE(toasted("收获 小麦 x3"));
}

TEST_F(FarmScenes, APopupOpenedWhilePausedLeavesTheGamePaused) {
    auto* marker = world->make_child<FarmPlotMarker>();
    tree->step(1);
    marker->set_can_interact(true);
    put(backpack, 0, WHEAT_SEED, 1);
    put(backpack, 1, POTATO_SEED, 1);
    // Paused before the popup opens. On closing, the popup must bring back the state it found, not
    // simply switch the pause off.
    tree->set_paused(true);
    marker->interact();
    ASSERT_NE(marker->get_active_popup(), nullptr);
    // Cancelling plants nothing, so the plot is still empty at the end.
    marker->get_active_popup()->cancel();
    tree->step(1);
    EXPECT_TRUE(tree->is_paused());
    EXPECT_TRUE(farm()->get_plot_view(0).empty);
}

TEST_F(FarmScenes, HenMarkerCollectsFeedsAndClucksWhenItTurnsHungry) {
    auto* hen = world->make_child<RanchSlotMarker>();
    tree->step(1);
    // The sound belongs to the change from fed to hungry, not to being hungry. A hen that is
    // already hungry when it appears, as after loading the island, stays silent.
    EXPECT_EQ(hen->get_hunger_sound_count(), 0); // hungry from the start: silent
    EXPECT_EQ(hen->get_animation_player()->get_current_animation(), "hunger");
    hen->set_can_interact(true);
    put(backpack, 0, WHEAT, 1);
    hen->interact();
    EXPECT_TRUE(toasted("喂食成功"));
    EXPECT_EQ(hen->get_animation_player()->get_current_animation(), "idle");
    hen->interact(); // fed, no eggs: nothing
    clock.pass(1080);
    // Moving the clock does not run the marker, so it is refreshed by hand. By now the hen has
    // become hungry and has laid eggs.
    hen->refresh();
    EXPECT_EQ(hen->get_hunger_sound_count(), 1);
    EXPECT_TRUE(hen->get_egg_indicator()->is_visible());
    // Leaves room for exactly four eggs: this stack can grow from 95 to 99, and the loop fills the
    // empty slots with full stacks of coal. Of the six eggs four are collected, and the second
    // message reports the 2 left over.
    put(backpack, 1, EGG, 95);
    for (auto& slot : backpack->slot_datas)
        if (!slot) slot = std::make_shared<SlotData>(item(COAL), 99);
    hen->interact();
    EXPECT_TRUE(toasted("收取鸡蛋 x4"));
    EXPECT_TRUE(toasted("种植箱与背包空间不足，仍有 2 个未收取"));
}

TEST_F(FarmScenes, AnimalsFollowTheLivestockEntries) {
    auto* holder = world->make_child<Node2D>();
    // The parent has no RanchRange child, so the spawner falls back to its default area of 128 x
    // 128 around the origin.
    auto* spawner = holder->make_child<IslandLivestockSpawner>();
    tree->step(1);
    EXPECT_EQ(spawner->get_animal_count(), 0);
    EXPECT_EQ(spawner->get_wander_rect(), Rect2(-64, -64, 128, 128)); // no RanchRange beside it
    // A pig that is fed for another 900 seconds and is half grown: the expected scale of 0.875 is
    // 0.75 + 0.25 * 0.5, so the 1800 seconds count as half of its growth.
    FarmLivestockEntry pig;
    pig.slot = 2;
    pig.species = "pig";
    pig.born_at = T0;
    pig.fed_until = T0 + 900;
    pig.last_growth_tick = T0;
    pig.growth_elapsed = 1800.0;
    farm()->farm.add_livestock(pig);
    // The spawner follows the farm data on its own; the test never creates the animal itself.
    tree->step(1);
    Animal* animal = spawner->get_animal(2);
    ASSERT_NE(animal, nullptr);
    EXPECT_EQ(animal->species_id, "pig");
    EXPECT_FLOAT_EQ(animal->get_growth_scale(), 0.875f);
    // The scale runs from 0.75 for a newborn to 1 for a grown animal, as 0.75 + 0.25 * growth.
    // Growth beyond 1 adds nothing, so 7.0 still gives 1.
    const struct {
        double growth;
        float scale;
    } scales[] = {{0.0, 0.75f}, {0.5, 0.875f}, {1.0, 1.0f}, {7.0, 1.0f}};
    for (const auto& s : scales) {
        animal->set_growth_progress(s.growth);
        EXPECT_FLOAT_EQ(animal->get_scale().x, s.scale) << s.growth;
    }
    // The animal is handed only a pointer, so this object has to live as long as the animal walks.
    // The pig is removed before the test ends.
    ScriptedRandom walk;
    walk.reals = {0.1, 0.1, 0.1, 0.1};
    animal->set_random(&walk);
    // While the farm clock is blocked the animal stands still and idles.
    clock.sys -= 120; // the device clock set back behind the farm's anchor
    ASSERT_TRUE(farm()->is_time_cheat_blocked());
    const Vector2 at = animal->get_global_position();
    // Many steps, so that an animal which only happened to be resting would have set off by then.
    tree->step(400);
    EXPECT_EQ(animal->get_global_position(), at);
    EXPECT_EQ(animal->get_animation_player()->get_current_animation(), "idle");
    // With the device clock back in place the block lifts, and the same animal must start to walk
    // again without being respawned.
    clock.sys += 120;
    tree->step(600);
    EXPECT_NE(animal->get_global_position(), at);
    // Butchered: the animal goes.
    ASSERT_TRUE(farm()->farm.remove_livestock(2));
    tree->step(2);
    EXPECT_EQ(spawner->get_animal_count(), 0);
}

TEST_F(FarmScenes, TheHomeIslandIsTheGamesOwnIsland) {
    ASSERT_TRUE(SceneRegistry::has(Game::MY_ISLAND_SCENE));
    // The level is built but never added to a tree, so only its type and its node structure are
    // checked, and nothing in it runs.
    auto level = SceneRegistry::instantiate(Game::MY_ISLAND_SCENE);
    auto* island = dynamic_cast<MyIslandScene*>(level.get());
    ASSERT_NE(island, nullptr);
    EXPECT_EQ(island->get_level_kind(), Level::Kind::OWN_ISLAND);
    // Nodes are looked up by path, so renaming one or moving it to another parent fails here, with
    // the path in the message.
    for (const char* path :
         {"Ground", "Ground2", "YSort", "YSort/DungeonEntrance", "YSort/DungeonReturnPoint", "YSort/PlantingBox",
          "YSort/FarmBuilding", "YSort/MyIslandFarmVisuals", "YSort/MyIslandRescueNpcs", "Clouds"})
        EXPECT_NE(island->get_node_or_null(path), nullptr) << path;
    for (const char* npc : {"IslandLordDaughter", "IslandLord", "IslandLady", "ButcherNpc"})
        EXPECT_NE(island->get_node_or_null(std::string("YSort/") + npc), nullptr) << npc;
}
