// The phone and the roulette wheel from where the game gives them, by input events on the desktop. A player
// who has come as far as the other world buys the phone at the main menu's blacksmith shop, goes home, puts
// the teleport stele down and travels to the other world; there the roulette wheel lies in a treasure chest
// now and then (one chest in a hundred), so the player looks over the chests each new other world offers
// round its landing and, where none holds a wheel or none that holds one can be reached over land, goes back
// through the pause menu and home to the stele for another world, as a person trying their luck would; at
// the chest the player takes the wheel out by a click and puts it down in a hot bar cell. Home again the
// wheel goes down from the hot bar, the deposit refuses a potion and takes the iron, the wheel is spun at
// x3, closed by escape mid-spin (nothing paid, nothing lost) and spun again to its end, and with the deposit
// settled the wheel is folded back into the backpack. Last the phone from its hot bar cell: the lucky wheel
// on a desktop (no advert to earn a spin), then the tile puzzle by the arrow keys, back to the home screen
// and closed by escape, and the phone opened again from the same item.
//
// The profile is prepared as the worlds' playthrough prepares it: the stele and its other-world way are
// unlocked by the island lord's daughter and his quest, and the player wears the hell cat's set with 5000
// permanent health, since the other world's camps bite hard. The 1000 coins are a player's savings from
// selling chest loot, the ten iron came from the mines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/resources/world/other_world_chest_loot.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/placed_teleport_stele/placed_teleport_stele.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_wheel.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/levels/other_world_scenes/anchor_grid_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/infinite_other_world_streamer.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_level.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_tileset_factory.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_treasure_chest_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/world_chest_loot.hpp"
#include "src/scenes/levels/other_world_scenes/world_treasure_chest.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/inventory/transaction_ui.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/phone_panel/ad_simulator_game.hpp"
#include "src/scenes/ui/phone_panel/game_2048.hpp"
#include "src/scenes/ui/phone_panel/phone_panel.hpp"
#include "worlds_script.hpp"

using namespace island_script;

namespace {

constexpr const char* IRON = "res://resources/items/iron";
constexpr const char* WHEEL = OtherWorldChestLoot::ROULETTE_WHEEL_PATH;
constexpr int64_t START_COINS = 1000;
constexpr int64_t IRON_HELD = 10;
// Hot bar cells: the sword, the stele, the potions and the iron come with the profile; the phone bought
// goes to the fifth cell and the wheel found to the sixth.
constexpr int64_t PHONE_CELL = 4;
constexpr int64_t WHEEL_CELL = 5;
// Other worlds looked over before the search gives up: a wheel lies in about one chest in a hundred and a
// new world shows about one chest round its landing, so some hundred worlds go by on the average.
constexpr int OTHER_WORLD_VISITS = 1000;
// A camp's monsters wake within 300 px: the walk keeps farther off where it can.
constexpr float CAMP_CLEARANCE_PX = 340.0f;

void write_profile() {
    using K = ProfileKeys;
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::COINS, START_COINS},
        {K::RESCUED_NPCS, Json::array({Game::DAUGHTER_NPC})},
        {K::QUEST_STATES, Json{{Game::OTHER_WORLD_QUEST, QuestManager::STATE_COMPLETED}}},
        {K::INVENTORY_SLOTS, Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack(STELE), stack(POTION, 30),
                                          stack(IRON, IRON_HELD)})},
        {K::EQUIP_SLOTS, whole_set_worn(HELL_CAT_SET)},
        {K::PERMANENT_MAX_HEALTH_FLAT, 5000},
    };
    save_profile(profile);
}

bool holds(const std::shared_ptr<InventoryData>& inv, size_t i, const std::string& path) {
    return inv && i < inv->slot_datas.size() && inv->slot_datas[i] && inv->slot_datas[i]->has_item() &&
           inv->slot_datas[i]->get_item_data()->get_template_path() == path;
}

// In the other world: the chests in sight that hold a wheel and can be reached over land. Walks to the
// nearest, opens it and takes the wheel out by a click into the hot bar's wheel cell. Answers whether the
// wheel is in that cell; `seen` counts the chests looked over and `promised` those holding a wheel.
bool take_a_wheel_here(GameDriver& d, OtherWorldLevel* level, int* seen, int* promised) {
    using namespace worlds_script;
    OtherWorldTreasureChestSpawner* chests = level->get_chest_spawner();
    const LandView view = other_world_view(level, CAMP_CLEARANCE_PX);
    d.frames(20); // the spawner weighs the anchors of the chunks laid at the landing a few a frame
    const std::vector<Vector2> wheels = chests_holding(*chests, WorldChestLootTables::World::OTHER_WORLD, WHEEL, seen);
    if (wheels.empty()) return false;
    *promised += int(wheels.size());
    const Vector2i here = view.cell_of(d.player_position());
    for (const Vector2& at : wheels) {
        std::vector<Vector2i> beside;
        add_land_beside(view, view.cell_of(at), &beside);
        const std::vector<Vector2i> path = land_path(view, here, beside);
        if (path.empty()) continue;
        if (!walk_path(d, view, path, 90.0)) return false;
        d.frames(10);
        WorldTreasureChest* chest = chest_beside(d, 40.0f);
        if (chest == nullptr) {
            ADD_FAILURE() << "no chest stands where the world promised one";
            return false;
        }
        EXPECT_TRUE(chest_holds(chest, WHEEL)) << "the chest that came is not the one promised";
        EXPECT_EQ(interact_target(d), chest->get_name());
        return take_from_chest(d, chest, WHEEL, WHEEL_CELL);
    }
    return false;
}

} // namespace

TEST(ItemSourcesPlaythrough, ThePhoneAndTheRouletteWheelFromWhereTheGameGivesThem) {
    write_profile();
    GameDriver d;
    MainMenu* menu = menu_script::boot_to_main_menu(d);
    ASSERT_NE(menu, nullptr);

    // The blacksmith's shop: the phone taken by a click and put down in the hot bar's fifth cell.
    menu_script::ForgeShop shop;
    ASSERT_TRUE(menu_script::open_forge_shop(d, &shop));
    const int64_t phone_at = shop.cell_selling(SpecialItemPaths::PHONE);
    ASSERT_GE(phone_at, 0) << "the blacksmith sells no phone";
    d.click(centre_of(shop.goods_grid->get_cell(phone_at)));
    d.click(centre_of(shop.pack->get_cell(PHONE_CELL)));
    ASSERT_EQ(item_in_slot(PHONE_CELL), SpecialItemPaths::PHONE) << "the phone did not reach the hot bar";
    const int64_t coins_after_phone = coins();
    EXPECT_LT(coins_after_phone, START_COINS) << "the phone cost nothing";
    menu_script::close_forge_shop(d, shop);

    // Home: the stele goes down, and on to the other world.
    ASSERT_TRUE(go_home(d));
    ASSERT_TRUE(d.walk_to({60.0f, 90.0f}, 6.0, 10.0));
    ASSERT_TRUE(place_from_hot_bar(d, hot_bar_key(1), STELE, {{0, 40}, {40, 40}, {-40, 40}}))
        << "the stele could not be placed";

    // World after world until a chest in reach holds a wheel. A fall on the way (a camp's pack) leads back
    // by the death menu, as a person tries again.
    int visits = 0, chests_seen = 0, wheels_promised = 0;
    bool found = false;
    for (; visits < OTHER_WORLD_VISITS && !found; ++visits) {
        OtherWorldLevel* other = worlds_script::travel_by_stele<OtherWorldLevel>(d, "other_world");
        ASSERT_NE(other, nullptr) << "visit " << visits;
        found = take_a_wheel_here(d, other, &chests_seen, &wheels_promised);
        if (DeathMenu* death = d.find_node<DeathMenu>(); death != nullptr && death->is_visible_in_tree()) {
            d.frames(30);
            d.click(death->get_back_main_menu_button());
            ASSERT_TRUE(d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.player() == nullptr; }, 20.0));
            d.frames(30);
        } else {
            ASSERT_TRUE(leave_to_main_menu(d));
        }
        ASSERT_TRUE(go_home(d));
    }
    ASSERT_TRUE(found) << "no chest in reach held a roulette wheel in " << visits << " other worlds (" << chests_seen
                       << " chests looked over)";
    std::printf("[ item sources ] the wheel taken on visit %d of the other world; %d chests looked over, %d of them "
                "with a wheel\n",
                visits, chests_seen, wheels_promised);
    ASSERT_EQ(item_in_slot(WHEEL_CELL), WHEEL) << "the wheel was not kept on the way home";

    // The wheel goes down from the hot bar beside the home's landing.
    // (Clear of the stele, 40 px below where it went down, so that the interact key finds the wheel.)
    ASSERT_TRUE(d.walk_to({60.0f, 90.0f}, 6.0, 10.0));
    ASSERT_TRUE(place_from_hot_bar(d, hot_bar_key(WHEEL_CELL), WHEEL, {{-64, 0}, {64, 0}, {-64, -32}, {64, -32}}))
        << "the roulette wheel could not be placed";
    auto* wheel = d.find_node<RouletteWheel>();
    ASSERT_NE(wheel, nullptr);
    const std::string placed_id = wheel->placed_id;
    ASSERT_TRUE(d.walk_to(wheel->get_global_position() + Vector2(0, -24), 5.0, 10.0));
    EXPECT_EQ(interact_target(d), wheel->get_name());
    d.tap_key(Key::E);
    d.frames(5);
    RouletteGame* roulette = RouletteGame::current();
    ASSERT_NE(roulette, nullptr) << "the interact key opened no roulette";

    // The deposit: the potion is refused with the hint, the iron goes in.
    auto open_deposit = [&]() -> InventoryInterface* {
        auto* deposit_button = dynamic_cast<Button*>(roulette->find_child("DepositButton", true));
        if (deposit_button == nullptr) return nullptr;
        d.click(deposit_button);
        d.frames(8);
        auto* ui = d.find_node<InventoryInterface>();
        return ui != nullptr && ui->is_visible() ? ui : nullptr;
    };
    InventoryInterface* ui = open_deposit();
    ASSERT_NE(ui, nullptr) << "the deposit button opened no inventory screen";
    InventoryGridPanel* bag_grid = grid_of(ui->get_player_panel());
    InventoryGridPanel* deposit_grid = grid_of(ui->get_external_panel());
    ASSERT_TRUE(bag_grid != nullptr && deposit_grid != nullptr);
    const int64_t potions = count_in_backpack(POTION);
    d.click(centre_of(bag_grid->get_cell(first_slot_of(POTION))));
    d.click(centre_of(deposit_grid->get_cell(0)));
    d.frames(3);
    EXPECT_TRUE(toast_shows(d, "只能放入矿物（普通矿物）", 3.0)) << "the deposit took a potion without a word";
    EXPECT_FALSE(wheel->inventory_data->slot_datas[0] && wheel->inventory_data->slot_datas[0]->has_item())
        << "the deposit took a potion";
    // A potion still held by the pointer goes back where it came from.
    if (count_in_backpack(POTION) != potions) {
        d.click(centre_of(bag_grid->get_cell(2)));
        d.frames(3);
    }
    ASSERT_EQ(count_in_backpack(POTION), potions) << "the refused potion was lost";
    d.click(centre_of(bag_grid->get_cell(first_slot_of(IRON))));
    d.click(centre_of(deposit_grid->get_cell(0)));
    d.frames(3);
    EXPECT_EQ(count_in_backpack(IRON), 0) << "the iron did not go into the deposit";
    ASSERT_TRUE(holds(wheel->inventory_data, 0, IRON));
    d.click({4.0f, 4.0f}); // outside the panels: the roulette comes back
    d.frames(5);
    ASSERT_EQ(RouletteGame::current(), roulette) << "a click outside the deposit's screen closed the roulette";

    // x3, spun, and escape mid-spin: the roulette closes, nothing paid and nothing consumed.
    auto* x3 = dynamic_cast<Button*>(roulette->find_child("Multiplier3", true));
    ASSERT_NE(x3, nullptr);
    d.click(x3);
    d.frames(2);
    EXPECT_EQ(roulette->get_selected_multiplier(), 3);
    d.click(roulette->get_spin_button());
    d.frames(10);
    ASSERT_TRUE(roulette->is_spinning()) << "the spin button did not turn the wheel";
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    EXPECT_EQ(RouletteGame::current(), nullptr) << "escape did not close the spinning roulette";
    EXPECT_TRUE(holds(wheel->inventory_data, 0, IRON) &&
                wheel->inventory_data->slot_datas[0]->get_quantity() == IRON_HELD)
        << "the spin broken off took the deposit";
    EXPECT_EQ(count_in_backpack(IRON), 0) << "the spin broken off paid out";
    Game* game = d.find_node<Game>();
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->is_pause_menu_open) << "escape over the roulette opened the pause menu";

    // Opened again: no multiplier chosen any more; x3 and a spin to the end.
    d.tap_key(Key::E);
    d.frames(5);
    roulette = RouletteGame::current();
    ASSERT_NE(roulette, nullptr) << "the wheel did not open again";
    EXPECT_EQ(roulette->get_selected_multiplier(), 0) << "the choice outlived the roulette";
    x3 = dynamic_cast<Button*>(roulette->find_child("Multiplier3", true));
    d.click(x3);
    d.click(roulette->get_spin_button());
    d.frames(2);
    ASSERT_TRUE(roulette->is_spinning());
    ASSERT_TRUE(d.run_until([&] { return !roulette->is_spinning(); }, 20.0)) << "the wheel never stopped";
    d.frames(5);
    const int sector = RouletteGame::sector_for_rotation(roulette->get_rotation_radians());
    const bool hit = RouletteGame::SEGMENT_MULTIPLIERS[size_t(sector)] == 3;
    EXPECT_EQ(count_in_backpack(IRON), hit ? IRON_HELD * 4 : 0) << "sector " << sector;
    EXPECT_FALSE(wheel->inventory_data->slot_datas[0] && wheel->inventory_data->slot_datas[0]->has_item())
        << "the settled deposit stayed in the wheel";

    // The settled wheel folds back into the backpack.
    auto* collapse = dynamic_cast<Button*>(roulette->find_child("CollapseButton", true));
    ASSERT_NE(collapse, nullptr);
    d.click(collapse);
    d.frames(5);
    EXPECT_EQ(RouletteGame::current(), nullptr) << "the collapse left the roulette open";
    EXPECT_EQ(d.find_node<RouletteWheel>(), nullptr) << "the collapsed wheel still stands";
    EXPECT_EQ(count_in_backpack(WHEEL), 1) << "the collapsed wheel did not come back into the backpack";
    if (auto* placed = autoload<PlacedObjectManager>()) {
        for (const Json& record : placed->get_objects()) {
            EXPECT_NE(record.value("id", std::string()), placed_id) << "the collapsed wheel's record stayed";
        }
    }

    // The phone from its hot bar cell. The lucky wheel first: a desktop has no advert to earn a spin.
    d.tap_key(hot_bar_key(PHONE_CELL));
    d.frames(5);
    PhonePanel* phone = d.find_node<PhonePanel>();
    ASSERT_NE(phone, nullptr) << "the phone opened no phone panel";
    auto* lucky = dynamic_cast<AdSimulatorGame*>(open_phone_app(d, phone, "LuckyWheelButton"));
    ASSERT_NE(lucky, nullptr) << "the lucky wheel's app button opened nothing";
    const int64_t coins_before_lucky = coins();
    d.click(lucky->get_spin_button());
    d.frames(3);
    EXPECT_TRUE(toast_shows(d, "没有抽奖次数，请先看广告", 3.0)) << "a spin with none stored said nothing";
    EXPECT_FALSE(lucky->is_spinning()) << "the lucky wheel turned without a spin";
    d.click(lucky->get_ad_button());
    d.frames(5);
    EXPECT_FALSE(lucky->is_waiting_for_ad()) << "the advert button waits for an advert a desktop never shows";
    EXPECT_FALSE(lucky->get_spin_button()->is_disabled()) << "the advert button left the wheel's buttons dead";
    EXPECT_EQ(autoload<DailyAdManager>()->get_phone_wheel_spin_count(), 0);
    EXPECT_EQ(coins(), coins_before_lucky);
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    EXPECT_EQ(phone->get_open_app(), nullptr) << "escape did not close the lucky wheel";
    ASSERT_EQ(d.find_node<PhonePanel>(), phone) << "escape over the lucky wheel closed the phone too";

    // The tile puzzle by the arrow keys: each key moves the tiles as the puzzle's own move that way does
    // (and a new tile comes), or leaves a board that cannot move that way; the score grows by the merges.
    auto* puzzle = dynamic_cast<Game2048*>(open_phone_app(d, phone, "Game2048Button"));
    ASSERT_NE(puzzle, nullptr) << "the puzzle's app button opened nothing";
    using Dir = Game2048::Direction;
    struct Press {
        Key key;
        Dir dir;
    };
    const Press presses[] = {{Key::LEFT, Dir::LEFT},   {Key::UP, Dir::UP},       {Key::RIGHT, Dir::RIGHT},
                             {Key::DOWN, Dir::DOWN},   {Key::LEFT, Dir::LEFT},   {Key::DOWN, Dir::DOWN},
                             {Key::RIGHT, Dir::RIGHT}, {Key::UP, Dir::UP},       {Key::LEFT, Dir::LEFT},
                             {Key::UP, Dir::UP},       {Key::RIGHT, Dir::RIGHT}, {Key::DOWN, Dir::DOWN}};
    int moved = 0, gained = 0;
    for (const Press& p : presses) {
        ASSERT_TRUE(d.run_until([&] { return !puzzle->is_animating(); }, 1.0));
        const Game2048::Board before = puzzle->get_board();
        const int score_before = puzzle->get_score();
        const Game2048::MoveResult expect = Game2048::compute_move(before, p.dir);
        d.tap_key(p.key);
        ASSERT_TRUE(d.run_until([&] { return !puzzle->is_animating(); }, 1.0));
        const Game2048::Board after = puzzle->get_board();
        int differing = 0, new_tiles = 0;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != expect.board[i]) {
                ++differing;
                if (expect.board[i] == 0 && (after[i] == 2 || after[i] == 4)) ++new_tiles;
            }
        if (expect.changed) {
            EXPECT_TRUE(differing == 1 && new_tiles == 1)
                << "an arrow key did not move the tiles as the puzzle moves them (direction " << int(p.dir) << ")";
            EXPECT_EQ(puzzle->get_score(), score_before + expect.gain) << "the merges' score went astray";
            ++moved;
            gained += expect.gain;
        } else {
            EXPECT_EQ(after, before) << "an arrow key toward a side the tiles stand against moved them";
            EXPECT_EQ(puzzle->get_score(), score_before);
        }
    }
    EXPECT_GT(moved, 0) << "no arrow key moved the puzzle's tiles";
    std::printf("[ item sources ] the puzzle moved %d times for %d points\n", moved, gained);
    // Escape: back to the home screen, then the phone closes; the phone item stays and opens it again.
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    EXPECT_EQ(phone->get_open_app(), nullptr) << "escape did not close the puzzle";
    ASSERT_EQ(d.find_node<PhonePanel>(), phone) << "escape over the puzzle closed the phone too";
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    EXPECT_EQ(d.find_node<PhonePanel>(), nullptr) << "escape on the home screen did not close the phone";
    EXPECT_FALSE(game->is_pause_menu_open) << "the escape that closed the phone opened the pause menu";
    EXPECT_EQ(item_in_slot(PHONE_CELL), SpecialItemPaths::PHONE) << "the phone was used up";
    d.tap_key(Key::KEY_1);
    d.frames(3);
    d.tap_key(hot_bar_key(PHONE_CELL));
    d.frames(5);
    phone = d.find_node<PhonePanel>();
    ASSERT_NE(phone, nullptr) << "the phone did not open a second time";
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    EXPECT_EQ(d.find_node<PhonePanel>(), nullptr);
    ASSERT_TRUE(leave_to_main_menu(d));
}
