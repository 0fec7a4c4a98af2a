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
// The kitchen run, on a folder of its own: the player places a fish barrel from the hot bar, buys a rod
// from the blacksmith's shop, fishes the pond (throw, wait for the bite, reel in; a swordfish that comes
// instead is fought with the sword), walks over the catch, puts two fish into the barrel through its
// panel (the bait it refuses), has the butchery station take one of them from the barrel ("选择", the
// fish, "开始"; the panel closed while the job runs) and cooks grilled fish from the fish meat at the
// pot, and keeps the dish in the fridge. A second process finds the dish in the fridge, the cooking XP,
// the best catch and the other fish, weight and length kept, in the barrel.
//
// That profile is prepared too: the barrel (the workbench makes it from level 50), coins for the rod and
// legendary bait. The bait makes every reeled bite a catch: with ordinary bait the reel is a roll, and a
// run that must pass every time cannot wait on a run of lucky rolls. The reel is the whole landing: the
// rod decides the catch as the reel starts and has no landing game of its own.
//
// The phone profile plays a shorter kitchen by taps (its own folder): the rod, which the profile holds,
// thrown and reeled by the touch attack button, the station and the pot opened by the touch interact
// button, a fish from the backpack butchered and grilled, the dish kept in the fridge; a second process
// finds it there.
#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/cooking/cooking_catalog.hpp"
#include "src/resources/cooking/cooking_manager.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/farm/farm_trusted_time.hpp"
#include "src/resources/items/fish/item_data_fish.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/workbench/workbench_craft_catalog.hpp"
#include "src/resources/workbench/workbench_manager.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/npc/npc.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/farm/farm_plot_marker.hpp"
#include "src/scenes/farm/farm_seed_select_popup.hpp"
#include "src/scenes/farm/my_island_farm_visuals.hpp"
#include "src/scenes/farm/ranch_slot_marker.hpp"
#include "src/scenes/interactable/butchery/butchery.hpp"
#include "src/scenes/interactable/fish_barrel/fish_barrel.hpp"
#include "src/scenes/interactable/fridge/fridge.hpp"
#include "src/scenes/interactable/placed_chest/placed_chest.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/tools/fishing_rod_scene/fishing_rod.hpp"
#include "src/scenes/ui/butchery_panel/butchery_panel.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/cooking_workshop/cooking_workshop.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/inventory/transaction_ui.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/touch_buttons/mobile_touch_buttons.hpp"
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

// A run of the game on the farm's clock: the clock installed before the game boots and taken out after
// the game is gone. A second run starts at the device's own time, past everything the first run played.
struct ClockedRun {
    PlayClock clock;
    ClockInstalled installed{&clock};
    GameDriver d;
    enum class At { SixHoursBack, DeviceTime };
    explicit ClockedRun(At at) {
        if (at == At::DeviceTime) clock.sys = int64_t(std::time(nullptr));
    }
    // Boots the game and goes through the login screen to the main menu.
    bool to_main_menu() { return menu_script::boot_to_main_menu(d) != nullptr; }
    // The same, then on from the main menu to the home island (by a tap with `tap`).
    ::testing::AssertionResult to_home(bool tap = false) {
        if (!to_main_menu()) return ::testing::AssertionFailure() << "the main menu did not come";
        return go_home(d, tap);
    }
};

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
    write_holding_profile(Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack(WorkbenchCraftCatalog::WOOD, 50),
                                       stack(STORAGE_CHEST), stack(WorkbenchCraftCatalog::IRON, 20),
                                       stack(WorkbenchManager::DIAMOND, 10)}));
    ClockedRun run(ClockedRun::At::SixHoursBack);
    ASSERT_TRUE(run.to_home());
    GameDriver& d = run.d;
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
    run.clock.pass(int64_t(view.grow_duration_sec) + 5);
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
    run.clock.pass(1200);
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
    ClockedRun run(ClockedRun::At::DeviceTime);
    ASSERT_TRUE(run.to_main_menu());
    GameDriver& d = run.d;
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
    ASSERT_TRUE(go_home(d));
    EXPECT_GT(farm_stock(EGG), 0) << "the collected eggs were not saved";
    EXPECT_TRUE(d.find_nodes<PlacedChest>().empty());
}

namespace {

constexpr const char* ROD = "res://resources/tools/fishing_rod";
constexpr const char* LEGENDARY_BAIT = "res://resources/items/bait/传说鱼饵";
constexpr const char* GRILLED_FISH = "res://resources/items/food/烤鱼";
// The pond in the island's west (cells -30..-17 by -11..2, 16 px each: x -480..-256, y -176..48). The
// player stands on a shore and throws straight across the water; the kitchen runs fish from the east one.
struct PondShore {
    const char* name;
    Vector2 stand;
    Vector2 across;
};
const PondShore POND_SHORES[] = {{"east", {-246.0f, -64.0f}, {-1.0f, 0.0f}},
                                 {"north", {-368.0f, -186.0f}, {0.0f, 1.0f}},
                                 {"west", {-490.0f, -64.0f}, {1.0f, 0.0f}},
                                 {"south", {-368.0f, 58.0f}, {0.0f, -1.0f}}};
const Vector2 POND_SHORE = POND_SHORES[0].stand;

// Recorded fish (weight and length) in an inventory, as the backpack's and the barrel's cells show them.
int64_t recorded_fish_in(const std::shared_ptr<InventoryData>& inventory) {
    int64_t n = 0;
    if (inventory)
        for (const auto& slot : inventory->slot_datas)
            if (slot && ItemDataFish::is_fish_item(slot->get_item_data().get()) && slot->has_fish_stats())
                n += slot->get_quantity();
    return n;
}

FishingRod* wielded_rod(GameDriver& d) {
    auto* player = dynamic_cast<Player*>(d.player());
    return player != nullptr ? dynamic_cast<FishingRod*>(player->get_current_tool()) : nullptr;
}

// How the player swings: on the desktop the left button with the pointer on the aimed point; on the phone
// the touch attack button, the rod throwing the way the player last walked and the sword turning to the
// nearest monster by itself.
struct Swing {
    Control* attack_button = nullptr; // the phone's; none on the desktop
    void at(GameDriver& d, Vector2 aim, int frames_after) const {
        if (attack_button == nullptr) return d.attack_at(aim, 1, frames_after);
        d.tap(attack_button);
        d.frames(frames_after);
    }
    // On the phone: a step's push towards `aim` (into the water's edge, which holds the player) turns the
    // player that way.
    void face(GameDriver& d, Vector2 aim) const {
        if (attack_button == nullptr) return;
        const Vector2 to = aim - d.player_position();
        const Key key = std::abs(to.x) >= std::abs(to.y) ? (to.x < 0 ? Key::A : Key::D) : (to.y < 0 ? Key::W : Key::S);
        d.key_down(key);
        d.frames(4);
        d.key_up(key);
        d.frames(2);
    }
};

// A swordfish out of the pond, fought with the sword (the hot bar's first cell): swung at while it is in
// reach, walked up to while it rests away from the stairs down (a fight beside them can knock the player
// onto them, and they lead into the dungeon at once), waited for while it rests near them: it charges
// at the player again once its cooldown has run. Answers where it died.
bool fight_swordfish(GameDriver& d, const Swing& swing, Enemy* swordfish, Vector2* died_at, double max_sec = 60.0) {
    d.tap_key(Key::KEY_1);
    const ObjectID id = swordfish->get_instance_id();
    const auto* stairs = d.find_node<DungeonEntrance>();
    for (int frame = 0; frame < int(max_sec / GameDriver::FRAME_SEC);) {
        auto* e = object_from_id<Enemy>(id);
        if (e == nullptr) {
            ADD_FAILURE() << "the swordfish went away unbeaten";
            return false;
        }
        if (e->active_state == Enemy::State::DEAD) {
            *died_at = e->get_global_position();
            return true;
        }
        if (d.player() == nullptr || d.player()->get_current_health() <= 0) {
            ADD_FAILURE() << "the swordfish beat the player";
            return false;
        }
        const Vector2 at = e->get_global_position();
        const float dist = (at - d.player_position()).length();
        if (dist <= 28.0f) {
            swing.at(d, at, 16);
            frame += 18;
        } else if (stairs == nullptr || (at - stairs->get_global_position()).length() > 80.0f) {
            walk_on_island(d, at, 22.0, 0.4);
            frame += 24;
        } else {
            d.frames(10);
            frame += 10;
        }
    }
    ADD_FAILURE() << "the swordfish still stood after " << max_sec << " s of fighting";
    return false;
}

// Fishes from where the player stands until `wanted` recorded fish are in the backpack: throws at
// `aim`, reels a throw that fell short of the water straight back, waits for the bite, reels it in and
// walks over the fish that hops out. A swordfish that bites instead is fought with the sword (the hot
// bar's first cell) before the rod (the second) is taken up again. Answers whether the fish came.
// `dry_throws`, when given, counts the throws whose hook came down on the grass.
bool fish_until(GameDriver& d, const Swing& swing, Vector2 aim, int64_t wanted, int max_throws = 12,
                int* dry_throws = nullptr) {
    // One swing of the rod, then frames until it has ended.
    auto swing_rod = [&] { swing.at(d, aim, 70); };
    const Vector2 stand = d.player_position();
    for (int throw_no = 0; throw_no < max_throws && recorded_fish_in(backpack()) < wanted; ++throw_no) {
        d.tap_key(Key::KEY_2);
        d.frames(5);
        FishingRod* held = wielded_rod(d);
        if (held == nullptr) {
            ADD_FAILURE() << "the hot bar's second cell wields no rod";
            return false;
        }
        // The rod is read again at every look: a hit that knocks the player about may also put it away.
        const ObjectID rod_id = held->get_instance_id();
        auto line_is = [&](auto test) {
            FishingRod* rod = object_from_id<FishingRod>(rod_id);
            return rod != nullptr && test(*rod);
        };
        d.move_mouse(d.world_to_view(aim));
        swing.face(d, aim);
        swing_rod();
        if (!d.run_until([&] { return line_is([](FishingRod& r) { return r.has_line_anchored(); }); }, 3.0)) {
            ADD_FAILURE() << "the throw left no line out";
            return false;
        }
        if (!line_is([](FishingRod& r) { return r.is_anchor_in_water(); })) {
            // The hook lies on the grass: nothing bites there; reel it back and throw again.
            if (dry_throws != nullptr) ++*dry_throws;
            swing_rod();
            continue;
        }
        // A basic rod without stars waits five to ten seconds for the bite.
        if (!d.run_until([&] { return line_is([](FishingRod& r) { return r.is_fish_biting(); }); }, 12.0)) {
            ADD_FAILURE() << "no bite within 12 s of the hook landing on the water";
            return false;
        }
        std::set<uint64_t> before;
        for (Node* n : d.tree().get_nodes_in_group(GameGroups::ENEMY)) before.insert(n->get_instance_id().value);
        swing_rod();
        d.frames(20);
        if (Enemy* swordfish = nearest_living_enemy(d, before)) {
            Vector2 died_at;
            if (!fight_swordfish(d, swing, swordfish, &died_at)) return false;
            collect_pickups_near(d, died_at, 120.0, 12.0);
            d.walk_to(stand, 4.0, 10.0);
            continue;
        }
        collect_pickups_near(d, d.player_position(), 120.0, 12.0);
        d.walk_to(stand, 4.0, 10.0);
    }
    return recorded_fish_in(backpack()) >= wanted;
}

FishBarrel* placed_barrel(GameDriver& d) {
    std::vector<FishBarrel*> barrels = d.find_nodes<FishBarrel>();
    return barrels.size() == 1 ? barrels[0] : nullptr;
}

} // namespace

TEST(HomeKitchenPlaythrough, FirstRunFishesIntoTheBarrelButchersAndCooks) {
    write_holding_profile(Json::array({stack(PlayerManager::STARTER_LONG_SWORD), Json{}, stack(FishBarrel::ITEM_PATH),
                                       stack(LEGENDARY_BAIT, 10)}),
                          500);
    ClockedRun run(ClockedRun::At::SixHoursBack);
    ASSERT_TRUE(run.to_home());
    GameDriver& d = run.d;
    Game* game = d.find_node<Game>();
    ASSERT_NE(game, nullptr);

    // The fish barrel from the hot bar's third cell, set on the grass south of the kitchen.
    ASSERT_TRUE(d.walk_to({-30.0f, 20.0f}, 6.0, 15.0));
    d.tap_key(Key::KEY_3);
    d.frames(5);
    ASSERT_TRUE(game->is_placement_mode_active()) << "the barrel in the hot bar started no placement";
    const Vector2 spot = d.player_position() + Vector2(0.0f, 40.0f);
    d.move_mouse(d.world_to_view(spot));
    d.seconds(0.6);
    d.click(d.world_to_view(spot));
    d.frames(10);
    FishBarrel* barrel = placed_barrel(d);
    ASSERT_NE(barrel, nullptr) << "the click placed no barrel";
    ASSERT_FALSE(barrel->placed_id.empty());
    EXPECT_EQ(count_in_backpack(FishBarrel::ITEM_PATH), 0);
    d.tap_key(Key::KEY_1);
    d.frames(5);

    // The rod from the blacksmith's shop: talked to by the interact key, his trade button, the rod taken
    // from the goods by a click and put down in the hot bar's second cell by another.
    auto* smith = dynamic_cast<Npc*>(d.find_node<MyIslandScene>()->find_child("Blacksmith", true));
    ASSERT_NE(smith, nullptr);
    ASSERT_TRUE(d.walk_to(smith->get_global_position() + Vector2(0.0f, 16.0f), 6.0, 20.0));
    d.tap_key(Key::E);
    d.frames(5);
    ChatBubble* bubble = smith->get_chat_bubble();
    ASSERT_TRUE(bubble != nullptr && bubble->trade_button != nullptr && bubble->trade_button->is_visible_in_tree())
        << "the blacksmith offers no trade";
    d.click(bubble->trade_button);
    d.frames(8);
    auto* shop_ui = d.find_node<InventoryInterface>();
    ASSERT_TRUE(shop_ui != nullptr && shop_ui->is_visible_in_tree()) << "the trade button opened no shop";
    auto* trade = dynamic_cast<TransactionUi*>(shop_ui->get_transaction_panel()->panel_control());
    ASSERT_TRUE(trade != nullptr && trade->get_bound_inventory() != nullptr) << "the shop shows no goods";
    auto* pack = dynamic_cast<InventoryGridPanel*>(shop_ui->get_player_panel()->panel_control());
    ASSERT_NE(pack, nullptr);
    int64_t rod_at = -1;
    const auto goods = trade->get_bound_inventory();
    for (size_t i = 0; i < goods->slot_datas.size() && rod_at < 0; ++i)
        if (goods->slot_datas[i] && goods->slot_datas[i]->has_item() &&
            goods->slot_datas[i]->get_item_data()->get_template_path() == ROD)
            rod_at = int64_t(i);
    ASSERT_GE(rod_at, 0) << "the blacksmith sells no rod";
    const int64_t coins_before = coins();
    d.click(centre_of(trade->get_inventory_panel()->get_cell(rod_at)));
    d.frames(2);
    d.click(centre_of(pack->get_cell(1)));
    d.frames(4);
    ASSERT_EQ(item_in_slot(1), ROD) << "the bought rod did not reach the hot bar";
    EXPECT_LT(coins(), coins_before) << "the rod cost nothing";
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    EXPECT_FALSE(shop_ui->is_visible_in_tree()) << "Escape did not close the shop";
    EXPECT_FALSE(d.tree().is_paused());

    // Two fish from the pond.
    ASSERT_TRUE(d.walk_around_to(POND_SHORE, 4.0, 20.0));
    ASSERT_TRUE(fish_until(d, Swing{}, POND_SHORE + Vector2(-120.0f, 0.0f), 2))
        << recorded_fish_in(backpack()) << " fish caught";
    EXPECT_LE(count_in_backpack(LEGENDARY_BAIT), 8) << "the bites used no bait";

    // Into the barrel: opened by the interact key, each fish picked up in the backpack and put down in
    // the barrel's cells.
    ASSERT_TRUE(d.walk_to(barrel->get_global_position() + Vector2(0, -18), 4.0, 20.0));
    EXPECT_EQ(interact_target(d), barrel->get_name());
    d.tap_key(Key::E);
    d.frames(10);
    auto* ui = d.find_node<InventoryInterface>();
    ASSERT_TRUE(ui != nullptr && ui->is_visible()) << "the barrel did not open";
    auto* mine = dynamic_cast<InventoryGridPanel*>(ui->get_player_panel()->panel_control());
    auto* kept = dynamic_cast<InventoryGridPanel*>(ui->get_external_panel()->panel_control());
    ASSERT_TRUE(mine != nullptr && kept != nullptr);
    EXPECT_EQ(kept->get_title_label()->get_text(), LocaleManager::tr("鱼桶"));
    for (int64_t cell = 0; recorded_fish_in(barrel->get_inventory_data()) < 2 && cell < 2; ++cell) {
        int64_t from = -1;
        const auto inventory = backpack();
        for (size_t i = 0; i < inventory->slot_datas.size() && from < 0; ++i) {
            const auto& slot = inventory->slot_datas[i];
            if (slot && ItemDataFish::is_fish_item(slot->get_item_data().get())) from = int64_t(i);
        }
        ASSERT_GE(from, 0);
        ASSERT_NE(mine->get_cell(from), nullptr);
        ASSERT_NE(kept->get_cell(cell), nullptr);
        d.click(centre_of(mine->get_cell(from)));
        d.frames(2);
        d.click(centre_of(kept->get_cell(cell)));
        d.frames(4);
    }
    EXPECT_EQ(recorded_fish_in(barrel->get_inventory_data()), 2) << "the barrel did not take the fish";
    EXPECT_EQ(recorded_fish_in(backpack()), 0);
    // The bait is no fish: the barrel refuses it and it goes back to its cell.
    const int64_t bait_cell = first_slot_of(LEGENDARY_BAIT);
    ASSERT_GE(bait_cell, 0);
    const int64_t bait_left = count_in_backpack(LEGENDARY_BAIT);
    d.click(centre_of(mine->get_cell(bait_cell)));
    d.frames(2);
    d.click(centre_of(kept->get_cell(5)));
    d.frames(4);
    EXPECT_EQ(count_in_backpack(LEGENDARY_BAIT), bait_left) << "the refused bait did not come back";
    EXPECT_EQ(item_in_slot(bait_cell), LEGENDARY_BAIT);
    EXPECT_EQ(count_in(barrel->get_inventory_data(), LEGENDARY_BAIT), 0) << "the barrel took bait";
    d.tap_key(Key::TAB);
    d.frames(5);
    ASSERT_FALSE(ui->is_visible()) << "the inventory key did not close the barrel";

    // The butchery station takes one barrel fish: "选择", the fish, the chooser's confirm, "开始".
    auto* station = d.find_node<Butchery>();
    ASSERT_NE(station, nullptr);
    ASSERT_TRUE(d.walk_to(station->get_global_position() + Vector2(0, 24), 6.0, 20.0));
    EXPECT_EQ(interact_target(d), station->get_name());
    d.tap_key(Key::E);
    d.frames(5);
    ButcheryPanel* butchery = station->get_panel();
    ASSERT_TRUE(butchery != nullptr && butchery->is_visible_in_tree()) << "the butchery station opened no panel";
    ASSERT_EQ(d.find_button(ButcheryPanel::SELECT), butchery->get_fish_select_button());
    d.click(butchery->get_fish_select_button());
    ItemSelectPopup* chooser = d.wait_shown<ItemSelectPopup>();
    ASSERT_NE(chooser, nullptr) << "选择 opened no fish chooser";
    ASSERT_EQ(chooser->get_entries().size(), 2u) << "the chooser does not offer the barrel's two fish";
    d.click(chooser->get_cell(0));
    d.frames(2);
    ASSERT_FALSE(chooser->get_confirm_button()->is_disabled());
    d.click(chooser->get_confirm_button());
    d.frames(5);
    ASSERT_EQ(butchery->get_pending_fish().size(), 1u);
    d.click(butchery->get_fish_start_button());
    d.frames(2);
    auto* queue = autoload<ButcheryQueueManager>();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->is_queue_processing()) << "开始 started no butchery";
    // The panel closed at once: the job goes on in the background while the player walks to the pot.
    d.click(butchery->get_close_button());
    d.frames(5);
    EXPECT_FALSE(butchery->is_visible_in_tree());
    EXPECT_FALSE(d.tree().is_paused());
    const int64_t meat_before = farm_stock(CookingCatalog::FISH);
    ASSERT_TRUE(d.walk_to({-60.0f, -6.0f}, 6.0, 20.0));
    ASSERT_TRUE(d.run_until([&] { return !queue->is_queue_processing(); }, 30.0, 0.1)) << "the butchery never ended";
    EXPECT_GT(farm_stock(CookingCatalog::FISH), meat_before) << "the butchered fish gave no fish meat";
    EXPECT_EQ(recorded_fish_in(barrel->get_inventory_data()), 1) << "the butchered fish is still in the barrel";

    // The pot: the grilled fish recipe from the cooking panel's grid, cooked once.
    EXPECT_EQ(interact_target(d), "Pot");
    d.tap_key(Key::E);
    d.frames(5);
    auto* cooking = dynamic_cast<CookingWorkshop*>(game->workshop_panel(Game::COOKING));
    ASSERT_TRUE(cooking != nullptr && cooking->is_visible_in_tree()) << "the pot opened no cooking panel";
    int recipe = -1;
    for (size_t i = 0; i < cooking->get_recipes().size() && recipe < 0; ++i)
        if (cooking->get_recipes()[i]->id == "grilled_fish") recipe = int(i);
    ASSERT_GE(recipe, 0);
    auto* cell = dynamic_cast<Control*>(cooking->get_recipe_grid()->get_child(recipe));
    ASSERT_NE(cell, nullptr);
    d.click(cell);
    d.frames(3);
    ASSERT_EQ(cooking->get_selected_index(), recipe) << "a click on the grilled fish did not select it";
    ASSERT_FALSE(cooking->get_cook_button()->is_disabled()) << "the fish meat does not reach the pot";
    const int64_t meat = farm_stock(CookingCatalog::FISH);
    d.click(cooking->get_cook_button());
    d.frames(3);
    EXPECT_EQ(count_in_backpack(GRILLED_FISH), 1);
    EXPECT_EQ(farm_stock(CookingCatalog::FISH), meat - 1) << "the pot did not take one fish meat";
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    EXPECT_FALSE(cooking->is_visible_in_tree()) << "Escape did not close the cooking panel";

    // The dish into the fridge beside the pot: opened by the interact key, the dish picked up in the
    // backpack and put down in the fridge's first cell.
    auto* fridge = d.find_node<Fridge>();
    ASSERT_NE(fridge, nullptr);
    ASSERT_TRUE(d.walk_to(fridge->get_global_position() + Vector2(0.0f, 20.0f), 4.0, 10.0));
    EXPECT_EQ(interact_target(d), fridge->get_name());
    d.tap_key(Key::E);
    d.frames(10);
    ASSERT_TRUE(ui->is_visible()) << "the fridge did not open";
    auto* home_pack = dynamic_cast<InventoryGridPanel*>(ui->get_player_panel()->panel_control());
    auto* cold = dynamic_cast<InventoryGridPanel*>(ui->get_external_panel()->panel_control());
    ASSERT_TRUE(home_pack != nullptr && cold != nullptr);
    const int64_t dish_cell = first_slot_of(GRILLED_FISH);
    ASSERT_GE(dish_cell, 0);
    auto* pm = autoload<PlayerManager>();
    const auto warehouse = pm->get_registered_warehouse_inventory();
    ASSERT_TRUE(warehouse && !warehouse->slot_datas.empty());
    int64_t free_cell = -1;
    for (size_t i = 0; i < warehouse->slot_datas.size() && free_cell < 0; ++i)
        if (!warehouse->slot_datas[i] || !warehouse->slot_datas[i]->has_item()) free_cell = int64_t(i);
    ASSERT_GE(free_cell, 0);
    ASSERT_NE(cold->get_cell(free_cell), nullptr);
    d.click(centre_of(home_pack->get_cell(dish_cell)));
    d.frames(2);
    d.click(centre_of(cold->get_cell(free_cell)));
    d.frames(4);
    EXPECT_EQ(count_in(warehouse, GRILLED_FISH), 1) << "the fridge did not take the dish";
    EXPECT_EQ(count_in_backpack(GRILLED_FISH), 0);
    d.tap_key(Key::TAB);
    d.frames(5);
    ASSERT_FALSE(ui->is_visible()) << "the inventory key did not close the fridge";
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(HomeKitchenPlaythrough, SecondRunFindsTheDishAndTheBarrelFish) {
    ClockedRun run(ClockedRun::At::DeviceTime);
    ASSERT_TRUE(run.to_main_menu());
    GameDriver& d = run.d;
    auto* pm = autoload<PlayerManager>();
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(count_in(pm->get_registered_warehouse_inventory(), GRILLED_FISH), 1) << "the dish in the fridge was lost";
    EXPECT_EQ(count_in_backpack(FishBarrel::ITEM_PATH), 0);
    auto* queue = autoload<ButcheryQueueManager>();
    ASSERT_NE(queue, nullptr);
    EXPECT_FALSE(queue->is_queue_processing()) << "the finished butchery came back as a job";
    // The barrel's record in the loaded profile: one fish with its weight and length.
    auto* placed = autoload<PlacedObjectManager>();
    ASSERT_NE(placed, nullptr);
    int64_t barrels = 0, recorded = 0;
    for (const Json& record : placed->get_objects()) {
        if (!record.is_object() || record.value("placeable_id", std::string()) != FishBarrel::PLACEABLE_ID) continue;
        ++barrels;
        if (record.contains("slots") && record["slots"].is_array())
            for (const Json& slot : record["slots"])
                if (slot.is_object() && slot.value("fish_weight_kg", 0.0) > 0.0 &&
                    slot.value("fish_length_cm", 0.0) > 0.0)
                    recorded += slot.value("quantity", int64_t(0));
    }
    EXPECT_EQ(barrels, 1);
    EXPECT_EQ(recorded, 1) << "the barrel's record does not hold the fish with its size";
    auto* cooking = autoload<CookingManager>();
    ASSERT_NE(cooking, nullptr);
    EXPECT_TRUE(cooking->get_level() > 1 || cooking->get_xp() > 0) << "the cooking XP was not saved";
    EXPECT_GT(pm->get_best_fish_catch_weight_grams(), 0) << "the best catch was not recorded";
    ASSERT_TRUE(go_home(d));
    FishBarrel* barrel = placed_barrel(d);
    ASSERT_NE(barrel, nullptr) << "the placed barrel did not come back";
    EXPECT_EQ(recorded_fish_in(barrel->get_inventory_data()), 1) << "the barrel's fish or its size was not saved";
    EXPECT_EQ(barrel->get_inventory_data()->slot_datas.size(), size_t(FishBarrel::DEFAULT_SLOT_COUNT));
}

namespace {

// The phone's touch buttons in the game scene.
template <class T>
T* touch_button(GameDriver& d) {
    Game* game = d.find_node<Game>();
    return game != nullptr ? dynamic_cast<T*>(game->find_child(T::NODE_NAME, true)) : nullptr;
}

} // namespace

// The same kitchen on the phone profile, by taps: the rod (from the profile) thrown and reeled by the touch
// attack button, the station and the pot opened by the touch interact button, a fish from the backpack
// butchered and grilled, the dish put into the fridge by a double tap. A second process finds it there.
TEST(HomeKitchenPhonePlaythrough, FirstRunFishesButchersAndCooksByTouch) {
    write_holding_profile(
        Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack(ROD), stack(LEGENDARY_BAIT, 5)}));
    ClockedRun run(ClockedRun::At::SixHoursBack);
    ASSERT_TRUE(run.to_home(true));
    GameDriver& d = run.d;
    auto* attack = touch_button<MobileAttackButton>(d);
    auto* interact = touch_button<MobileInteractButton>(d);
    ASSERT_TRUE(attack != nullptr && attack->is_visible_in_tree()) << "the phone profile shows no attack button";
    ASSERT_NE(interact, nullptr);

    // One fish from the pond's east shore, the rod thrown west by the attack button.
    ASSERT_TRUE(d.walk_around_to(POND_SHORE, 4.0, 20.0));
    ASSERT_TRUE(fish_until(d, Swing{attack}, POND_SHORE + Vector2(-120.0f, 0.0f), 1))
        << recorded_fish_in(backpack()) << " fish caught";

    // The butchery station by the interact button: "选择", the backpack's fish, the chooser's confirm, "开始".
    auto* station = d.find_node<Butchery>();
    ASSERT_NE(station, nullptr);
    ASSERT_TRUE(d.walk_to(station->get_global_position() + Vector2(0, 24), 6.0, 20.0));
    ASSERT_TRUE(interact->is_visible_in_tree()) << "no interact button beside the station";
    d.tap(interact);
    d.frames(5);
    ButcheryPanel* butchery = station->get_panel();
    ASSERT_TRUE(butchery != nullptr && butchery->is_visible_in_tree()) << "the interact button opened no butchery";
    d.tap(butchery->get_fish_select_button());
    ItemSelectPopup* chooser = d.wait_shown<ItemSelectPopup>();
    ASSERT_NE(chooser, nullptr) << "选择 opened no fish chooser";
    ASSERT_EQ(chooser->get_entries().size(), 1u) << "the chooser does not offer the backpack's fish";
    d.tap(chooser->get_cell(0));
    d.frames(2);
    ASSERT_FALSE(chooser->get_confirm_button()->is_disabled());
    d.tap(chooser->get_confirm_button());
    d.frames(5);
    d.tap(butchery->get_fish_start_button());
    d.frames(2);
    auto* queue = autoload<ButcheryQueueManager>();
    ASSERT_TRUE(queue != nullptr && queue->is_queue_processing()) << "开始 started no butchery";
    ASSERT_TRUE(d.run_until([&] { return !queue->is_queue_processing(); }, 30.0, 0.1)) << "the butchery never ended";
    EXPECT_EQ(recorded_fish_in(backpack()), 0) << "the butchered fish is still in the backpack";
    ASSERT_GT(farm_stock(CookingCatalog::FISH), 0) << "the butchered fish gave no fish meat";
    d.tap(butchery->get_close_button());
    d.frames(5);
    EXPECT_FALSE(butchery->is_visible_in_tree());

    // The pot by the interact button: the grilled fish tapped in the grid and cooked.
    ASSERT_TRUE(d.walk_to({-60.0f, -6.0f}, 6.0, 20.0));
    ASSERT_TRUE(interact->is_visible_in_tree()) << "no interact button beside the pot";
    d.tap(interact);
    d.frames(5);
    auto* cooking = dynamic_cast<CookingWorkshop*>(d.find_node<Game>()->workshop_panel(Game::COOKING));
    ASSERT_TRUE(cooking != nullptr && cooking->is_visible_in_tree()) << "the interact button opened no cooking panel";
    int recipe = -1;
    for (size_t i = 0; i < cooking->get_recipes().size() && recipe < 0; ++i)
        if (cooking->get_recipes()[i]->id == "grilled_fish") recipe = int(i);
    ASSERT_GE(recipe, 0);
    d.tap(dynamic_cast<Control*>(cooking->get_recipe_grid()->get_child(recipe)));
    d.frames(3);
    ASSERT_EQ(cooking->get_selected_index(), recipe) << "a tap on the grilled fish did not select it";
    ASSERT_FALSE(cooking->get_cook_button()->is_disabled());
    d.tap(cooking->get_cook_button());
    d.frames(3);
    EXPECT_EQ(count_in_backpack(GRILLED_FISH), 1);
    d.tap_key(Key::ESCAPE); // the phone's back
    d.frames(5);
    EXPECT_FALSE(cooking->is_visible_in_tree()) << "the back press did not close the cooking panel";

    // The dish into the fridge, opened by the interact button.
    auto* fridge = d.find_node<Fridge>();
    ASSERT_NE(fridge, nullptr);
    ASSERT_TRUE(d.walk_to(fridge->get_global_position() + Vector2(0.0f, 20.0f), 4.0, 10.0));
    ASSERT_TRUE(interact->is_visible_in_tree()) << "no interact button beside the fridge";
    d.tap(interact);
    d.frames(10);
    auto* ui = d.find_node<InventoryInterface>();
    ASSERT_TRUE(ui != nullptr && ui->is_visible()) << "the interact button did not open the fridge";
    auto* pack = dynamic_cast<InventoryGridPanel*>(ui->get_player_panel()->panel_control());
    ASSERT_NE(pack, nullptr);
    const auto warehouse = autoload<PlayerManager>()->get_registered_warehouse_inventory();
    ASSERT_TRUE(warehouse && !warehouse->slot_datas.empty());
    const int64_t dish_cell = first_slot_of(GRILLED_FISH);
    ASSERT_GE(dish_cell, 0);
    // A double tap on the dish: the phone's quick transfer into the open fridge.
    d.tap(centre_of(pack->get_cell(dish_cell)), 2);
    d.tap(centre_of(pack->get_cell(dish_cell)), 2);
    d.frames(4);
    EXPECT_EQ(count_in(warehouse, GRILLED_FISH), 1) << "the double tap did not put the dish into the fridge";
    d.tap_key(Key::ESCAPE); // the phone's back
    d.frames(5);
    EXPECT_FALSE(ui->is_visible()) << "the back press did not close the fridge";
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(HomeKitchenPhonePlaythrough, SecondRunFindsTheDishInTheFridge) {
    ClockedRun run(ClockedRun::At::DeviceTime);
    ASSERT_TRUE(run.to_main_menu());
    EXPECT_EQ(count_in(autoload<PlayerManager>()->get_registered_warehouse_inventory(), GRILLED_FISH), 1)
        << "the dish in the fridge was not saved";
    EXPECT_EQ(recorded_fish_in(backpack()), 0) << "the butchered fish came back";
}

// The pond from each of its four shores in turn, the rod thrown across by the pointer and the attack
// button: every throw comes down on the water and each shore lands a fish.
TEST(HomePondPlaythrough, FishesFromEachOfTheFourShores) {
    write_holding_profile(
        Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack(ROD), stack(LEGENDARY_BAIT, 10)}));
    ClockedRun run(ClockedRun::At::SixHoursBack);
    ASSERT_TRUE(run.to_home());
    GameDriver& d = run.d;
    int64_t caught = 0;
    for (const PondShore& shore : POND_SHORES) {
        SCOPED_TRACE(shore.name);
        ASSERT_TRUE(d.walk_around_to(shore.stand, 4.0, 30.0))
            << "the player did not reach the " << shore.name << " shore (stands at " << d.player_position().x << ", "
            << d.player_position().y << ")";
        int dry = 0;
        ASSERT_TRUE(fish_until(d, Swing{}, shore.stand + shore.across * 120.0f, caught + 1, 6, &dry))
            << "no fish from the " << shore.name << " shore";
        EXPECT_EQ(dry, 0) << dry << " throws from the " << shore.name << " shore came down on the grass";
        caught = recorded_fish_in(backpack());
    }
    EXPECT_GE(caught, 4);
}
