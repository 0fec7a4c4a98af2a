// The phone on the desktop, by clicks and keys: a player with savings buys the phone ("手机") at the
// main menu's blacksmith shop into a hot bar cell, goes home, takes it in hand by its number key and the
// phone panel opens with its minigames.
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/inventory/transaction_ui.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/phone_panel/phone_panel.hpp"

using namespace island_script;

TEST(DesktopPhonePlaythrough, ThePhoneBoughtAtTheBlacksmithOpensItsPanelFromTheHotBar) {
    write_sword_only_profile(1000);
    GameDriver d;
    ASSERT_TRUE(d.boot().empty());
    ASSERT_TRUE(menu_script::enter_main_menu(d));
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);

    // The blacksmith's shop: the phone taken by a click and put down in the hot bar's second cell.
    menu_script::ForgeShop shop;
    ASSERT_TRUE(menu_script::open_forge_shop(d, &shop));
    const int64_t at = shop.cell_selling(SpecialItemPaths::PHONE);
    ASSERT_GE(at, 0) << "the blacksmith sells no phone";
    ASSERT_TRUE(backpack()->slot_datas.size() > 1 &&
                !(backpack()->slot_datas[1] && backpack()->slot_datas[1]->has_item()));
    const int64_t before = coins();
    d.click(centre_of(shop.goods_grid->get_cell(at)));
    d.click(centre_of(shop.pack->get_cell(1)));
    ASSERT_EQ(item_in_slot(1), SpecialItemPaths::PHONE) << "the phone did not reach the hot bar";
    EXPECT_LT(coins(), before) << "the phone cost nothing";
    menu_script::close_forge_shop(d, shop);

    // Home: the number key takes the phone in hand and its panel opens.
    d.click(menu->my_island_button);
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.find_node<MyIslandScene>() != nullptr; }, 30.0))
        << "the home island button did not bring the player home";
    d.seconds(1.5);
    d.tap_key(Key::KEY_2);
    d.frames(5);
    PhonePanel* phone = d.find_node<PhonePanel>();
    ASSERT_NE(phone, nullptr) << "the phone opened no phone panel on the desktop";
    EXPECT_TRUE(phone->is_visible_in_tree());
    auto* puzzle = dynamic_cast<Button*>(phone->find_child("Game2048Button", true));
    ASSERT_NE(puzzle, nullptr) << "the phone offers no tile puzzle";
    d.click(puzzle);
    d.frames(5);
    EXPECT_NE(phone->get_open_app(), nullptr) << "the tile puzzle did not open";
}
