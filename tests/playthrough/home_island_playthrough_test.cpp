// The home island from the main menu, by input events: a player plants the starter wheat on a plot and,
// the farm clock moved on through its injected source, harvests it; feeds a hen with the wheat and
// collects her eggs; crafts an armour stand at the workbench; places a storage chest from the hot bar and
// picks it up again through the chest's pick-up button; then leaves through the pause menu. A second
// process on the same folder finds the eggs, the stand, the chest back in the backpack, the farm's
// starter seeds given once and the plot empty.
//
// The profile is prepared: the workbench's materials (wood, iron, diamonds) and a storage chest (the
// workbench gives one only from level 20) would take hours of gathering that the test time cannot hold.
// The farm itself starts new: its starter seeds and the hens come with the fresh farm.
//
// Not played here: fishing a catch into the barrel (the barrel is crafted from level 50 and the catch
// needs the fishing minigame), the butchery and the pot.
#include <gtest/gtest.h>

#include <ctime>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/scroll_container.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/workbench/workbench_craft_catalog.hpp"
#include "src/resources/workbench/workbench_manager.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/farm/farm_plot_marker.hpp"
#include "src/scenes/farm/farm_seed_select_popup.hpp"
#include "src/scenes/farm/my_island_farm_visuals.hpp"
#include "src/scenes/farm/ranch_slot_marker.hpp"
#include "src/scenes/interactable/placed_chest/placed_chest.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/workbench_workshop/workbench_workshop.hpp"

using namespace island_script;

namespace {

constexpr const char* EGG = "res://resources/items/ingredients/鸡蛋";
constexpr const char* WHEAT = "res://resources/items/ingredients/小麦";
constexpr const char* STORAGE_CHEST = "res://resources/items/placeables/storage_chest";
constexpr const char* ARMOR_STAND = "res://resources/items/placeables/armor_stand";

// The farm's clock: the device clock and its counter, moved on together as time passing would.
class PlayClock final : public FarmClockSource {
public:
    // Six hours back, so that the real clock a later process reads lies after everything played here.
    int64_t sys = int64_t(std::time(nullptr)) - 6 * 3600;
    int64_t ticks_msec = 1'000'000;
    int64_t system_unix() override { return sys; }
    int64_t monotonic_msec() override { return ticks_msec; }
    bool counts_through_sleep() const override { return true; }
    void pass(int64_t seconds) {
        sys += seconds;
        ticks_msec += seconds * 1000;
    }
};

// The farm's own clock back to the device's when the test ends, whatever way it ends.
struct ClockInstalled {
    explicit ClockInstalled(FarmClockSource* source) { FarmTrustedTime::set_source(source); }
    ~ClockInstalled() { FarmTrustedTime::set_source(nullptr); }
};

bool enter_menu(GameDriver& d) {
    if (!d.run_until([&] { return d.find_node<LoginScreen>() != nullptr; }, 5.0)) return false;
    d.frames(10);
    d.click(d.find_node<LoginScreen>()->play_button);
    if (!d.run_until([&] { return d.find_node<MainMenu>() != nullptr; }, 5.0)) return false;
    d.frames(30);
    close_intro_guide(d);
    return true;
}

// What the player's interaction would act on now (the marker a person sees highlighted).
std::string interact_target(GameDriver& d) {
    auto* player = dynamic_cast<Player*>(d.player());
    Node* target = player != nullptr ? player->get_current_interact_target() : nullptr;
    return target != nullptr ? target->get_name() : "";
}

int64_t count_in(const std::shared_ptr<InventoryData>& inventory, const std::string& path) {
    int64_t n = 0;
    if (inventory)
        for (const auto& slot : inventory->slot_datas)
            if (slot && slot->get_item_data() && slot->get_item_data()->get_template_path() == path)
                n += slot->get_quantity();
    return n;
}

// The farm's yield lands in the planting box first, then the backpack.
int64_t farm_stock(const std::string& path) {
    auto* pm = autoload<PlayerManager>();
    return count_in_backpack(path) + (pm != nullptr ? count_in(pm->get_registered_planting_box_inventory(), path) : 0);
}

} // namespace

TEST(HomeIslandPlaythrough, FirstRunFarmsCraftsAndPlacesAChest) {
    using K = ProfileKeys;
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::INVENTORY_SLOTS, Json::array({Json{{"item_path", PlayerManager::STARTER_LONG_SWORD}, {"quantity", 1}},
                                          Json{{"item_path", WorkbenchCraftCatalog::WOOD}, {"quantity", 50}},
                                          Json{{"item_path", STORAGE_CHEST}, {"quantity", 1}},
                                          Json{{"item_path", WorkbenchCraftCatalog::IRON}, {"quantity", 20}},
                                          Json{{"item_path", WorkbenchManager::DIAMOND}, {"quantity", 10}}})},
    };
    ASSERT_TRUE(FileAccess::write_text(K::SAVE_PATH, JsonUtil::stringify(profile, true)));
    PlayClock clock;
    ClockInstalled installed(&clock);
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_menu(d));
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_TRUE(menu->my_island_button->is_visible_in_tree());
    d.click(menu->my_island_button);
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.find_node<MyIslandScene>() != nullptr; }, 30.0))
        << "the home island button did not bring the player home";
    d.seconds(2.0);
    MyIslandFarmVisuals* farm = d.find_node<MyIslandScene>()->get_farm_visuals();
    FarmManager* farm_state = autoload<FarmManager>();
    ASSERT_NE(farm_state, nullptr);
    ASSERT_FALSE(farm->get_plot_markers().empty());
    ASSERT_FALSE(farm->get_slot_markers().empty());

    // Plant: the plot nearest the start, the starter wheat from the seed choice.
    FarmPlotMarker* plot = farm->get_plot_markers().back();
    const int64_t index = plot->plot_index;
    ASSERT_TRUE(d.walk_to(plot->get_global_position(), 6.0, 15.0));
    EXPECT_EQ(interact_target(d), plot->get_name());
    d.tap_key(Key::E);
    d.frames(5);
    FarmSeedSelectPopup* popup = plot->get_active_popup();
    ASSERT_NE(popup, nullptr) << "several starter seeds at hand, yet no seed choice came";
    Button* wheat = nullptr;
    for (Button* b : popup->get_option_buttons())
        if (b->get_name() == std::string("Option_") + FarmCatalog::CROP_WHEAT) wheat = b;
    ASSERT_NE(wheat, nullptr) << "the seed choice offers no wheat";
    d.click(wheat);
    d.frames(5);
    FarmPlotView view = farm_state->get_plot_view(index);
    ASSERT_FALSE(view.empty);
    EXPECT_EQ(view.crop_id, FarmCatalog::CROP_WHEAT);
    EXPECT_FALSE(view.ready);

    // Harvest once the farm clock has run the crop's growth.
    const int64_t wheat_before = farm_stock(WHEAT);
    clock.pass(int64_t(view.grow_duration_sec) + 5);
    d.seconds(1.5);
    ASSERT_TRUE(farm_state->get_plot_view(index).ready);
    d.tap_key(Key::E);
    d.frames(5);
    EXPECT_TRUE(farm_state->get_plot_view(index).empty);
    ASSERT_GT(farm_stock(WHEAT), wheat_before) << "the harvest brought no wheat";

    // A hen: fed with the wheat, her eggs collected once the clock has run their laying time.
    RanchSlotMarker* hen = farm->get_slot_markers().front();
    ASSERT_TRUE(d.walk_to(hen->get_global_position(), 6.0, 15.0));
    const int64_t wheat_fed = farm_stock(WHEAT);
    d.tap_key(Key::E);
    d.frames(5);
    EXPECT_LT(farm_stock(WHEAT), wheat_fed) << "the hungry hen was not fed";
    clock.pass(1200);
    d.seconds(1.5);
    ASSERT_TRUE(hen->get_egg_indicator()->is_visible()) << "no eggs after the laying time";
    d.tap_key(Key::E);
    d.frames(5);
    EXPECT_GT(farm_stock(EGG), 0);
    EXPECT_FALSE(hen->get_egg_indicator()->is_visible());

    // The workbench: its craft tab, the armour stand.
    ASSERT_TRUE(d.walk_to({-232.0f, -20.0f}, 6.0, 15.0));
    EXPECT_EQ(interact_target(d), "Workbench");
    d.tap_key(Key::E);
    d.frames(5);
    Game* game = d.find_node<Game>();
    auto* bench = dynamic_cast<WorkbenchWorkshop*>(game->workshop_panel(Game::WORKBENCH));
    ASSERT_NE(bench, nullptr);
    ASSERT_TRUE(bench->is_visible()) << "the workbench opened no panel";
    TabContainer* tabs = bench->get_tabs();
    const Rect2 tab = tabs->get_tab_rect(1);
    d.click(tabs->get_global_rect().position + tab.position + tab.size * 0.5f);
    d.frames(5);
    ASSERT_EQ(tabs->get_current_tab(), 1);
    Button* craft = nullptr;
    for (Control* row : bench->get_craft_rows())
        if (row->get_meta(WorkbenchWorkshop::RECIPE_ID_META).get<std::string>() == "armor_stand")
            GameDriver::walk(row, [&](Node* n) {
                auto* b = dynamic_cast<Button*>(n);
                if (b != nullptr && craft == nullptr && b->get_text() == LocaleManager::tr("制造")) craft = b;
            });
    ASSERT_NE(craft, nullptr);
    ASSERT_FALSE(craft->is_disabled()) << bench->get_craft_disable_reason(
        WorkbenchCraftCatalog::get_recipe_by_id("armor_stand").get());
    d.click(craft);
    d.frames(5);
    EXPECT_EQ(count_in_backpack(ARMOR_STAND), 1);
    EXPECT_EQ(count_in_backpack(WorkbenchCraftCatalog::WOOD), 0);
    EXPECT_EQ(count_in_backpack(WorkbenchManager::DIAMOND), 0);
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    EXPECT_FALSE(bench->is_visible()) << "Escape did not close the workbench";
    EXPECT_FALSE(d.tree().is_paused());

    // A storage chest from the hot bar's third cell, set on the grass south of the player.
    ASSERT_TRUE(d.walk_to({-60.0f, 80.0f}, 6.0, 15.0));
    PlacedObjectManager* placed = autoload<PlacedObjectManager>();
    ASSERT_NE(placed, nullptr);
    const int64_t objects_before = placed->get_object_count();
    d.tap_key(Key::KEY_3);
    d.frames(5);
    ASSERT_TRUE(game->is_placement_mode_active()) << "the chest in the hot bar started no placement";
    const Vector2 spot = d.player_position() + Vector2(0.0f, 40.0f);
    d.move_mouse(d.world_to_view(spot));
    d.seconds(0.6);
    d.click(d.world_to_view(spot));
    d.frames(10);
    std::vector<PlacedChest*> chests = d.find_nodes<PlacedChest>();
    ASSERT_EQ(chests.size(), 1u) << "the click placed no chest";
    EXPECT_EQ(placed->get_object_count(), objects_before + 1);
    EXPECT_EQ(count_in_backpack(STORAGE_CHEST), 0);
    d.tap_key(Key::KEY_1);
    d.frames(5);

    // Picked up again: opened by the interact key, the chest panel's pick-up button.
    ASSERT_TRUE(d.walk_to(chests[0]->get_global_position() + Vector2(0, -18), 4.0, 10.0));
    EXPECT_EQ(interact_target(d), chests[0]->get_name());
    d.tap_key(Key::E);
    d.frames(10);
    auto* ui = d.find_node<InventoryInterface>();
    ASSERT_TRUE(ui != nullptr && ui->is_visible()) << "the chest did not open";
    auto* grid = dynamic_cast<InventoryGridPanel*>(ui->get_external_panel()->panel_control());
    Button* pick = grid != nullptr ? grid->get_header_button("PickupButton") : nullptr;
    ASSERT_TRUE(pick != nullptr && pick->is_visible_in_tree()) << "a placed chest shows no pick-up button";
    d.click(pick);
    d.frames(10);
    EXPECT_TRUE(d.find_nodes<PlacedChest>().empty());
    EXPECT_EQ(placed->get_object_count(), objects_before);
    EXPECT_EQ(count_in_backpack(STORAGE_CHEST), 1);
    if (ui->is_visible()) d.tap_key(Key::TAB);
    d.frames(5);
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(HomeIslandPlaythrough, SecondRunFindsTheHarvestTheStandAndTheChest) {
    PlayClock clock;
    clock.sys = int64_t(std::time(nullptr));
    ClockInstalled installed(&clock);
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_menu(d));
    EXPECT_EQ(count_in_backpack(ARMOR_STAND), 1);
    EXPECT_EQ(count_in_backpack(STORAGE_CHEST), 1);
    EXPECT_EQ(count_in_backpack(WorkbenchCraftCatalog::WOOD), 0);
    auto* placed = autoload<PlacedObjectManager>();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->get_object_count(), 0) << "the picked-up chest came back";
    auto* farm = autoload<FarmManager>();
    ASSERT_NE(farm, nullptr);
    EXPECT_TRUE(farm->farm.starter_granted);
    EXPECT_TRUE(farm->get_plot_view(farm->farm.unlocked_plot_count - 1).empty);
    // Home again: the eggs are in the planting box or the backpack, and no second set of starter seeds.
    d.click(d.find_node<MainMenu>()->my_island_button);
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.find_node<MyIslandScene>() != nullptr; }, 30.0));
    d.seconds(2.0);
    EXPECT_GT(farm_stock(EGG), 0) << "the collected eggs were not saved";
    EXPECT_TRUE(d.find_nodes<PlacedChest>().empty());
}
