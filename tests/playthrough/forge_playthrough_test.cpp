// The forge from the main menu, by input events: a player with coins and materials opens the blacksmith,
// picks the helmet in the category list, starts, hammers a full stretch at once and quenches, and closes
// the game mid-forge; a second process on the same folder opens the forge again, finds the helmet where
// it was left and finishes it into the backpack.
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

using namespace island_script;
using namespace menu_script;

namespace {

constexpr const char* IRON_HELMET = "res://resources/equip/helmet/铁盔";

ForgeWorkshop* open_forge(GameDriver& d) {
    MainMenu* menu = d.find_node<MainMenu>();
    if (menu == nullptr) return nullptr;
    d.click(menu->blacksmith_button);
    d.frames(5);
    ForgeWorkshop* forge = menu->get_forge_workshop();
    return forge != nullptr && forge->is_visible() ? forge : nullptr;
}

int helmets_with_one_quench() {
    int n = 0;
    if (auto inventory = backpack())
        for (const auto& slot : inventory->slot_datas)
            if (slot && slot->has_item() && slot->get_item_data()->get_template_path() == IRON_HELMET &&
                slot->get_item_data()->forged_quench_count == 1)
                ++n;
    return n;
}

} // namespace

TEST(ForgePlaythrough, FirstRunQuenchesAHelmetAndClosesTheGameMidForge) {
    write_holding_profile(
        Json::array({stack(ForgeInventoryUtil::COAL_PATH, 20), stack(ForgeInventoryUtil::WOOD_PATH, 30),
                     stack(ForgeInventoryUtil::IRON_PATH, 30)}),
        2000);
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    ForgeWorkshop* forge = open_forge(d);
    ASSERT_NE(forge, nullptr) << "the blacksmith entry opened no forge";
    choose(d, forge->category_option, ForgeRecipe::HELMET);
    ASSERT_NE(forge->state().recipe(), nullptr);
    ASSERT_EQ(forge->state().recipe()->base_item_path, IRON_HELMET);
    d.click(forge->start_button);
    d.frames(3);
    ASSERT_TRUE(forge->hammer_button->is_visible());
    d.click(forge->hammer_button); // the coins cover the stretch: all ten strikes at once
    ASSERT_TRUE(d.run_until([&] { return forge->quench_button->is_visible(); }, 3.0));
    d.click(forge->quench_button);
    d.frames(3);
    EXPECT_EQ(forge->state().phase(), ForgeWorkshopState::Phase::POST_QUENCH);
    EXPECT_LT(coins(), 2000);
    // The window closes here, the forge still open: the game's shutdown is the only save.
}

TEST(ForgePlaythrough, SecondRunFinishesTheHelmetLeftOnTheAnvil) {
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    EXPECT_EQ(helmets_with_one_quench(), 0);
    ForgeWorkshop* forge = open_forge(d);
    ASSERT_NE(forge, nullptr);
    ASSERT_EQ(forge->state().phase(), ForgeWorkshopState::Phase::POST_QUENCH) << "the forge did not resume";
    ASSERT_TRUE(forge->complete_button->is_visible());
    d.click(forge->complete_button);
    ASSERT_TRUE(d.run_until([&] { return !forge->is_visible(); }, 3.0)) << "the forge did not close after finishing";
    EXPECT_EQ(helmets_with_one_quench(), 1);
}
