// The advert rewards and the minigames on the phone profile, by input events from a fresh user folder. At the
// main menu the player opens the daily advert rewards, watches the fishing pack's advert (the stand-in
// advert SDK answers it as watched after two seconds) and finds the bait in the backpack; plays marble rounds
// in the marble arcade until one pays; on the home island places the roulette wheel from the hot bar, puts
// iron into its deposit and spins; opens the phone from the hot bar and plays the tile puzzle by the arrow
// keys and then by swipes of a finger across its board. A second process on the same folder finds the
// claimed advert pack, the bait, the coins and what the roulette left.
//
// The profile is prepared: the roulette wheel comes from an other-world chest (item_sources finds one), the
// phone from the shop and the iron from mining, which take many nights of play; the coins are a player's
// savings for the arcade.
//
// On the phone profile the player taps (a tap also clicks, as on a phone) and swipes; keys stand in for the
// hot bar's cells and the back press.
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/adverts/daily_ad_catalog.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_wheel.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/minigames/marble_arcade/marble_arcade.hpp"
#include "src/scenes/ui/ad_thank_you_panel/ad_thank_you_panel.hpp"
#include "src/scenes/ui/daily_ad_panel/daily_ad_panel.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/phone_panel/game_2048.hpp"
#include "src/scenes/ui/phone_panel/phone_panel.hpp"
#include "src/scenes/ui/touch_buttons/mobile_touch_buttons.hpp"

using namespace island_script;
using Row = DailyAdPanel::Row;

namespace {

constexpr const char* ROULETTE = "res://resources/items/placeables/roulette_wheel";
constexpr const char* PHONE = "res://resources/items/phone/手机";
constexpr const char* IRON = "res://resources/items/iron";
constexpr int64_t START_COINS = 300;
constexpr int64_t IRON_HELD = 10;
// What the first run saw, for the second to find in the loaded profile.
constexpr const char* SEEN_PATH = "user://phone_playthrough_seen.json";

void write_profile() {
    write_holding_profile(
        Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack(ROULETTE), stack(PHONE), stack(IRON, IRON_HELD)}),
        START_COINS);
}

int64_t count_bait() {
    return count_in_backpack(DailyAdCatalog::EPIC_BAIT) + count_in_backpack(DailyAdCatalog::LEGENDARY_BAIT);
}

} // namespace

TEST(PhoneMinigamesPlaythrough, FirstRunWatchesAnAdvertAndPlaysTheMinigames) {
    write_profile();
    GameDriver d;
    MainMenu* menu = menu_script::boot_to_main_menu(d);
    ASSERT_NE(menu, nullptr);

    // The daily advert rewards: the fishing pack's advert, watched through the stand-in.
    ASSERT_NE(menu->daily_ad_button, nullptr);
    ASSERT_TRUE(menu->daily_ad_button->is_visible_in_tree()) << "the phone's menu shows no advert button";
    d.click(menu->daily_ad_button);
    d.frames(5);
    DailyAdPanel* daily = menu->get_daily_ad_panel();
    ASSERT_NE(daily, nullptr);
    ASSERT_TRUE(daily->is_visible_in_tree()) << "the advert button opened no panel";
    Button* watch = daily->get_watch_button(Row::FISHING);
    ASSERT_TRUE(watch != nullptr && watch->is_visible_in_tree() && !watch->is_disabled());
    const int64_t bait_before = count_bait();
    d.click(watch);
    d.seconds(3.0); // the stand-in answers after two seconds
    EXPECT_EQ(count_bait() - bait_before,
              DailyAdCatalog::FISHING_EPIC_BAIT_COUNT + DailyAdCatalog::FISHING_LEGENDARY_BAIT_COUNT)
        << "the watched advert's bait did not land in the backpack";
    EXPECT_TRUE(watch->is_disabled()) << "the fishing pack is offered again the same day";
    // The thank-you card over the panel, then the panel: each closed by the back press.
    for (int i = 0; i < 3 && (daily->is_visible_in_tree() || menu->get_ad_thank_you_panel()->is_visible_in_tree());
         ++i) {
        d.tap_key(Key::ESCAPE);
        d.frames(5);
    }
    ASSERT_FALSE(daily->is_visible_in_tree()) << "the advert panel does not close";
    ASSERT_FALSE(menu->get_ad_thank_you_panel()->is_visible_in_tree()) << "the thank-you card does not close";

    // The marble arcade: rounds of the smallest bet until one pays (or the wallet runs low).
    ASSERT_NE(menu->marble_button, nullptr);
    ASSERT_TRUE(menu->marble_button->is_visible_in_tree());
    d.click(menu->marble_button);
    ASSERT_TRUE(d.run_until([&] { return d.find_node<MarbleArcade>() != nullptr; }, 5.0))
        << "the marble button opened no arcade";
    d.frames(10);
    auto* arcade = d.find_node<MarbleArcade>();
    using State = MarbleArcade::GameState;
    int64_t won = 0;
    int rounds = 0;
    for (; rounds < 8 && won == 0; ++rounds) {
        const int64_t before = coins();
        if (arcade->get_state() == State::IDLE || arcade->get_state() == State::ROUND_END) {
            if (arcade->get_bet() < MarbleArcade::MIN_BET) d.click(arcade->insert_button);
            d.frames(2);
            d.click(arcade->start_button);
            d.frames(2);
        }
        ASSERT_EQ(arcade->get_state(), State::READY) << "the start button started no round (round " << rounds << ")";
        const int64_t bet = arcade->get_bet();
        EXPECT_EQ(coins(), before - bet) << "the bet was not paid";
        const Vector2 launch = centre_of(arcade->launch_button);
        d.mouse_down(launch);
        d.seconds(2.0);
        d.mouse_up(launch);
        ASSERT_TRUE(d.run_until(
            [&] {
                if (arcade->get_state() == State::STALLED) {
                    d.mouse_down(launch);
                    d.seconds(1.5);
                    d.mouse_up(launch);
                }
                return arcade->get_state() == State::ROUND_END || arcade->get_state() == State::GAME_OVER;
            },
            60.0))
            << "the marble came to rest nowhere (state " << int(arcade->get_state()) << ", round " << rounds << ")";
        d.seconds(2.0); // the coin badge flies to the counter
        won = arcade->get_round_won();
        if (won > 0) {
            EXPECT_EQ(coins(), before - bet + won) << "the win was not paid into the wallet";
        }
        if (arcade->get_state() == State::GAME_OVER) break;
    }
    EXPECT_GT(won, 0) << "no marble round paid in " << rounds << " rounds";
    const int64_t coins_after_arcade = coins();
    d.click(arcade->back_button);
    ASSERT_TRUE(d.run_until([&] { return d.find_node<MainMenu>() != nullptr; }, 5.0)) << "the arcade's back";
    d.frames(20);
    menu = d.find_node<MainMenu>();
    EXPECT_EQ(coins(), coins_after_arcade);

    // The home island: the roulette wheel from the hot bar.
    ASSERT_TRUE(go_home(d));
    ASSERT_TRUE(d.walk_to({60.0f, 90.0f}, 6.0, 10.0));
    Game* game = d.find_node<Game>();
    ASSERT_NE(game, nullptr);
    d.tap_key(Key::KEY_2);
    ASSERT_TRUE(d.run_until([&] { return game->is_placement_mode_active(); }, 1.0)) << "no placement from the bar";
    // On the phone the preview stands where the player aims and the attack button sets it down.
    auto* attack = dynamic_cast<MobileAttackButton*>(game->find_child(MobileAttackButton::NODE_NAME, true));
    ASSERT_TRUE(attack != nullptr && attack->is_visible_in_tree()) << "the phone profile shows no attack button";
    for (int i = 0; i < 4 && count_in_backpack(ROULETTE) > 0; ++i) {
        d.seconds(0.6);
        d.tap(attack);
        d.frames(10);
        if (count_in_backpack(ROULETTE) > 0) { // a spot that does not take it: a step aside
            d.walk_to(d.player_position() + Vector2(30.0f, 0.0f), 4.0, 1.0);
        }
    }
    d.tap_key(Key::KEY_1);
    d.frames(5);
    auto* wheel = d.find_node<RouletteWheel>();
    ASSERT_NE(wheel, nullptr) << "the roulette wheel could not be placed";
    ASSERT_TRUE(d.walk_to(wheel->get_global_position() + Vector2(0, -24), 5.0, 10.0));
    auto* interact = dynamic_cast<MobileInteractButton*>(game->find_child(MobileInteractButton::NODE_NAME, true));
    ASSERT_NE(interact, nullptr);
    d.tap(interact);
    d.frames(5);
    RouletteGame* roulette = RouletteGame::current();
    ASSERT_NE(roulette, nullptr) << "the roulette wheel opened no roulette";
    // Without a multiplier the wheel refuses to turn.
    d.tap(roulette->get_spin_button());
    d.frames(3);
    EXPECT_FALSE(roulette->is_spinning()) << "the wheel spun with no multiplier chosen";
    EXPECT_EQ(count_in_backpack(IRON), IRON_HELD);
    // The iron into the deposit: the deposit's screen, the backpack's iron, the deposit's cell.
    auto* deposit_button = dynamic_cast<Button*>(roulette->find_child("DepositButton", true));
    ASSERT_NE(deposit_button, nullptr);
    d.tap(deposit_button);
    d.frames(8);
    auto* ui = d.find_node<InventoryInterface>();
    ASSERT_TRUE(ui != nullptr && ui->is_visible()) << "the deposit button opened no inventory screen";
    auto* bag_grid = dynamic_cast<InventoryGridPanel*>(ui->get_player_panel()->panel_control());
    auto* deposit_grid = dynamic_cast<InventoryGridPanel*>(ui->get_external_panel()->panel_control());
    ASSERT_TRUE(bag_grid != nullptr && deposit_grid != nullptr);
    const int64_t iron_cell = first_slot_of(IRON);
    ASSERT_GE(iron_cell, 0);
    // A double tap on the backpack's iron: the quick transfer into the deposit.
    d.tap(centre_of(bag_grid->get_cell(iron_cell)), 2);
    d.tap(centre_of(bag_grid->get_cell(iron_cell)), 2);
    d.frames(3);
    EXPECT_EQ(count_in_backpack(IRON), 0) << "the iron did not go into the deposit";
    // A click outside the screen brings the roulette back.
    d.tap({4.0f, 4.0f});
    d.frames(5);
    ASSERT_EQ(RouletteGame::current(), roulette);
    auto* x1 = dynamic_cast<Button*>(roulette->find_child("Multiplier1", true));
    ASSERT_NE(x1, nullptr);
    d.tap(x1);
    d.frames(2);
    EXPECT_EQ(roulette->get_selected_multiplier(), 1);
    d.tap(roulette->get_spin_button());
    d.frames(2);
    ASSERT_TRUE(roulette->is_spinning()) << "the spin button did not turn the wheel";
    ASSERT_TRUE(d.run_until([&] { return !roulette->is_spinning(); }, 20.0)) << "the wheel never stopped";
    d.frames(5);
    const int sector = RouletteGame::sector_for_rotation(roulette->get_rotation_radians());
    const bool hit = RouletteGame::SEGMENT_MULTIPLIERS[size_t(sector)] == 1;
    const int64_t iron_after_spin = count_in_backpack(IRON);
    EXPECT_EQ(iron_after_spin, hit ? IRON_HELD * 2 : 0) << "sector " << sector;
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    EXPECT_EQ(RouletteGame::current(), nullptr) << "escape did not close the roulette";

    // The phone from the hot bar and its tile puzzle.
    d.tap_key(Key::KEY_3);
    d.frames(5);
    PhonePanel* phone = d.find_node<PhonePanel>();
    ASSERT_NE(phone, nullptr) << "the phone item opened no phone";
    auto* puzzle = dynamic_cast<Game2048*>(open_phone_app(d, phone, "Game2048Button"));
    ASSERT_NE(puzzle, nullptr) << "the puzzle's app button opened nothing";
    const Game2048::Board start = puzzle->get_board();
    bool moved = false;
    for (Key k : {Key::LEFT, Key::UP, Key::RIGHT, Key::DOWN, Key::LEFT, Key::UP, Key::RIGHT, Key::DOWN}) {
        d.tap_key(k);
        d.seconds(0.4);
        moved = moved || puzzle->get_board() != start;
    }
    EXPECT_TRUE(moved) << "no arrow key moved the puzzle's tiles";
    // Then by swipes across the board, as on a phone: each swipe moves the tiles as the puzzle's own move
    // toward that side does (and a new tile comes), or leaves a board that cannot move that way.
    auto* board_area = dynamic_cast<Control*>(puzzle->find_child("BoardArea", true));
    ASSERT_NE(board_area, nullptr);
    const Rect2 board = InventoryScreenLayout::control_screen_rect(board_area);
    const Vector2 middle = board.position + board.size * 0.5f;
    const float reach = board.size.x * 0.35f;
    using Dir = Game2048::Direction;
    struct Swipe {
        Vector2 toward;
        Dir dir;
    };
    const Swipe swipes[] = {{{-1, 0}, Dir::LEFT}, {{0, -1}, Dir::UP},  {{1, 0}, Dir::RIGHT}, {{0, 1}, Dir::DOWN},
                            {{-1, 0}, Dir::LEFT}, {{0, 1}, Dir::DOWN}, {{1, 0}, Dir::RIGHT}, {{0, -1}, Dir::UP}};
    int swiped = 0;
    for (const Swipe& sw : swipes) {
        ASSERT_TRUE(d.run_until([&] { return !puzzle->is_animating(); }, 1.0));
        const Game2048::Board before = puzzle->get_board();
        const Game2048::MoveResult expect = Game2048::compute_move(before, sw.dir);
        d.swipe(middle, middle + sw.toward * reach);
        ASSERT_TRUE(d.run_until([&] { return !puzzle->is_animating(); }, 1.0));
        const Game2048::Board after = puzzle->get_board();
        int differing = 0;
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != expect.board[i]) ++differing;
        if (expect.changed) {
            EXPECT_EQ(differing, 1) << "a swipe did not move the tiles as the puzzle moves them (direction "
                                    << int(sw.dir) << ")";
            ++swiped;
        } else {
            EXPECT_EQ(after, before) << "a swipe toward a side the tiles stand against moved them";
        }
    }
    EXPECT_GT(swiped, 0) << "no swipe moved the puzzle's tiles";
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    EXPECT_EQ(phone->get_open_app(), nullptr)
        << "the back press did not close the puzzle (pause menu open: " << game->is_pause_menu_open << ")";
    d.tap_key(Key::ESCAPE);
    d.frames(5);
    EXPECT_EQ(d.find_node<PhonePanel>(), nullptr) << "the back press did not close the phone";
    const int64_t final_coins = coins();
    ASSERT_TRUE(leave_to_main_menu(d));
    ASSERT_TRUE(FileAccess::write_text(
        SEEN_PATH,
        JsonUtil::stringify(Json{{"coins", final_coins}, {"iron", iron_after_spin}, {"bait", count_bait()}})));
}

TEST(PhoneMinigamesPlaythrough, SecondRunFindsTheAdvertTheCoinsAndTheWinnings) {
    std::string text;
    Json seen;
    ASSERT_TRUE(FileAccess::read_text(SEEN_PATH, text) && JsonUtil::parse(text, seen) && seen.is_object())
        << "the first run left nothing to compare";
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    auto* ads = autoload<DailyAdManager>();
    ASSERT_NE(ads, nullptr);
    EXPECT_TRUE(ads->is_daily_pack_claimed(DailyAdPanel::slot_of(Row::FISHING)))
        << "the claimed fishing pack was not saved";
    EXPECT_EQ(coins(), seen.value("coins", int64_t(-1))) << "the arcade's coins were not saved";
    EXPECT_EQ(count_bait(), seen.value("bait", int64_t(-1))) << "the advert's bait was not saved";
    EXPECT_EQ(count_in_backpack(IRON), seen.value("iron", int64_t(-1))) << "what the roulette left was not saved";
    EXPECT_EQ(count_in_backpack(ROULETTE), 0);
    EXPECT_EQ(count_in_backpack(PHONE), 1);
    bool wheel = false;
    if (auto* placed = autoload<PlacedObjectManager>())
        for (const Json& record : placed->get_objects())
            if (record.is_object() && record.value("placeable_id", std::string()) == RouletteWheel::PLACEABLE_ID)
                wheel = true;
    EXPECT_TRUE(wheel) << "the placed roulette wheel was not saved";
}
