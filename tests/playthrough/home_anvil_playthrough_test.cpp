// The anvil on the home island, by keys and clicks: from the main menu's "我的小岛" the player walks up to
// the anvil beside the blacksmith, presses E and meets its six actions; "锁定物品" locks the sword chosen
// in the chooser. Walking away again and pressing E opens nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/gui.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/anvil/anvil.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

using namespace island_script;

namespace {

ActionSelectPopup* shown_action_list(GameDriver& d) {
    for (auto* p : d.find_nodes<ActionSelectPopup>())
        if (p->is_visible_in_tree() && !p->is_queued_for_deletion()) return p;
    return nullptr;
}

} // namespace

TEST(HomeAnvilPlaythrough, TheAnvilBesideTheBlacksmithOpensItsSixActionsByE) {
    island_script::write_sword_only_profile();
    GameDriver d;
    ASSERT_TRUE(d.boot().empty());
    ASSERT_TRUE(menu_script::enter_main_menu(d));
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    d.click(menu->my_island_button);
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.find_node<MyIslandScene>() != nullptr; }, 30.0))
        << "the home island button did not bring the player home";
    d.seconds(1.5);

    Anvil* anvil = d.find_node<Anvil>();
    ASSERT_NE(anvil, nullptr) << "the home island has no anvil";
    // The blacksmith stands west of the anvil: the player comes in from the east, where only the anvil is
    // in reach.
    d.walk_to(anvil->get_global_position() + Vector2(50.0f, 6.0f), 6.0, 15.0);
    ASSERT_TRUE(d.walk_beside(anvil, 22.0f)) << "the player did not reach the anvil";
    ASSERT_TRUE(d.run_until([&] { return interact_target(d) == "Anvil"; }, 2.0))
        << "the anvil is not the interact target (" << interact_target(d) << ")";
    d.tap_key(Key::E);
    ASSERT_TRUE(d.run_until([&] { return shown_action_list(d) != nullptr; }, 2.0)) << "E at the anvil opened nothing";
    ActionSelectPopup* list = shown_action_list(d);
    std::vector<std::string> ids;
    for (const auto& op : list->get_operations()) ids.push_back(op.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"lock_item", "unlock_item", "reroll_quench", "fuse_equipment",
                                             "star_upgrade", "name_weapon"}));

    // "锁定物品": the chooser lists the sword; choosing it and confirming locks its slot.
    const auto buttons = list->get_option_buttons();
    ASSERT_FALSE(buttons.empty());
    ASSERT_EQ(Gui::get().find_control_at(centre_of(buttons[0])), buttons[0]);
    d.click(buttons[0]);
    d.frames(3);
    ItemSelectPopup* chooser = d.wait_shown<ItemSelectPopup>();
    ASSERT_NE(chooser, nullptr) << "the lock action opened no chooser";
    int64_t sword = -1;
    const auto& entries = chooser->get_entries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].item && entries[i].item->get_template_path() == PlayerManager::STARTER_LONG_SWORD)
            sword = int64_t(i);
    ASSERT_GE(sword, 0) << "the chooser does not list the sword";
    d.click(chooser->get_cell(sword));
    d.frames(2);
    d.click(chooser->get_confirm_button());
    d.frames(3);
    const int64_t slot = first_slot_of(PlayerManager::STARTER_LONG_SWORD);
    ASSERT_GE(slot, 0);
    EXPECT_TRUE(backpack()->slot_datas[size_t(slot)]->is_locked) << "the sword was not locked";
    d.frames(30);
    EXPECT_FALSE(d.tree().is_paused()) << "the game stayed paused after the anvil's flow";

    // Away from the anvil E opens nothing there.
    d.walk_to(anvil->get_global_position() + Vector2(120.0f, 60.0f), 8.0, 15.0);
    ASSERT_TRUE(d.run_until([&] { return interact_target(d) != "Anvil"; }, 2.0));
    EXPECT_FALSE(anvil->can_interact);
    d.tap_key(Key::E);
    d.frames(5);
    EXPECT_EQ(shown_action_list(d), nullptr) << "E away from the anvil opened its menu";
}
