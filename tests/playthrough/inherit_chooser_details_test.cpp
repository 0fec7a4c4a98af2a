// The pet workshop's 经验继承 chooser with an egg's details shown, by input events at the window sizes players
// use: on the desktop the pointer rests on an egg until its hover tooltip shows, on the phone's profile a
// finger holds an egg until its card shows at the bottom. Neither lies over the chooser's 继承 or 取消, and
// a press on 继承 (a click, a tap) hands the experience on; a press on 取消 closes the chooser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/os.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/gui.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/pets/pet_collection_data.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/pet_workshop/pet_workshop.hpp"

using namespace island_script;

namespace {

constexpr const char* SPECIES = "minotaur_combat";
constexpr const char* FEAST = "res://resources/items/pets/food/神宠琼筵";
// Enough pets to take the experience that the chooser's grid shows its four rows: the button row then lies
// low on the screen, where the phone's card is pinned.
constexpr int TAKERS = 20;
constexpr const char* GIVER = "pet_giver";

void write_profile() {
    Json profile = returning_player_profile(1, false, "金", 8);
    profile[ProfileKeys::INVENTORY_SLOTS].push_back(stack(FEAST, 9));
    Json pets = Json::array();
    std::vector<std::string> ids{GIVER};
    for (int i = 0; i < TAKERS; ++i) ids.push_back("pet_" + std::to_string(10 + i));
    for (const std::string& id : ids)
        pets.push_back(Json{{"instance_id", id},
                            {"species_id", SPECIES},
                            // The giver a level up: its row comes first in the workshop's list.
                            {"level", id == GIVER ? 2 : 1},
                            {"current_xp", 0},
                            {"nickname", ""},
                            {"star_level", 0}});
    profile[PetManager::PROFILE_KEY] = Json{{"eggs", Json::array()}, {"pets", pets}, {"active_pet_ids", Json::array()}};
    save_profile(profile);
}

PetRef pet(const std::string& id) { return autoload<PetManager>()->get_collection().get_pet_by_id(id); }

bool live(const Control* c) { return is_instance_valid(c) && c->is_visible_in_tree() && !c->is_queued_for_deletion(); }

// A press as the profile gives it: a tap on the phone, a click elsewhere.
void press(GameDriver& d, Vector2 at) {
    if (OS::is_phone())
        d.tap(at, 2);
    else
        d.click(at);
}

bool select_pet(GameDriver& d, PetWorkshop* workshop, const std::string& id) {
    for (int i = 0; i < workshop->pet_list->get_child_count(); ++i) {
        auto* row = dynamic_cast<Button*>(workshop->pet_list->get_child(i));
        if (row == nullptr || !row->is_visible_in_tree()) continue;
        press(d, row->get_global_rect().get_center());
        d.frames(2);
        if (workshop->get_selected_pet_id() == id) return true;
    }
    ADD_FAILURE() << "no row of the pet list selects " << id;
    return false;
}

// The egg's details as the profile shows them: the pointer resting on it (the hover tooltip) on the
// desktop, a finger held on it (the card) on the phone. Null when none showed.
Control* show_details(GameDriver& d, InventorySlot* cell) {
    const Vector2 at = cell->get_global_rect().get_center();
    if (OS::is_phone()) {
        d.touch_down(at);
        d.seconds(0.4);
        d.touch_up(at);
        d.frames(3);
        ItemTooltip* card = ItemInfoPopup::get_tooltip();
        return live(card) ? card : nullptr;
    }
    d.move_mouse(at + Vector2(2, 2));
    d.frames(1);
    d.move_mouse(at);
    d.seconds(1.0);
    Control* tip = Gui::get().get_tooltip_control();
    return live(tip) ? tip : nullptr;
}

std::string window_name() {
    const Vector2i w = Viewport::main().get_window_size();
    return std::to_string(w.x) + "x" + std::to_string(w.y);
}

} // namespace

TEST(InheritChooserDetails, EggDetailsLeaveTheChoosersAnswersFree) {
    write_profile();
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    press(d, menu->get_pet_button()->get_global_rect().get_center());
    d.frames(3);
    PetWorkshop* workshop = menu->get_pet_workshop();
    ASSERT_TRUE(live(workshop)) << "the pet entry opened no workshop";
    ASSERT_TRUE(select_pet(d, workshop, GIVER));
    press(d, workshop->feed_button->get_global_rect().get_center());
    d.frames(2);
    const int64_t given_xp = pet(GIVER)->current_xp;
    ASSERT_GT(given_xp, 0) << "喂食 gave no experience";

    const std::vector<Vector2i> windows = OS::is_phone() ? std::vector<Vector2i>{{900, 540}, {1200, 720}}
                                                         : std::vector<Vector2i>{{1280, 720}, {1920, 1080}};
    for (size_t w = 0; w < windows.size(); ++w) {
        Viewport::main().set_window_size(windows[w]);
        d.frames(5);
        SCOPED_TRACE(window_name());
        const bool last = w + 1 == windows.size();
        ASSERT_FALSE(workshop->inherit_button->is_disabled());
        press(d, workshop->inherit_button->get_global_rect().get_center());
        ItemSelectPopup* popup = d.wait_shown<ItemSelectPopup>(2.0);
        ASSERT_NE(popup, nullptr) << "经验继承 opened no chooser";
        d.frames(3);
        // The last egg, on the grid's bottom row, right above the buttons.
        ASSERT_EQ(popup->get_cell_count(), TAKERS);
        InventorySlot* cell = popup->get_cell(TAKERS - 1);
        ASSERT_TRUE(live(cell));
        const std::string taker = popup->get_entries().back().key.substr(4);
        press(d, cell->get_global_rect().get_center());
        d.frames(2);
        ASSERT_EQ(popup->get_selected_keys().size(), 1u) << "a press on an egg chose nothing";

        Control* details = show_details(d, cell);
        ASSERT_NE(details, nullptr) << "the egg's details did not show";
        Button* answer = last ? popup->get_confirm_button() : popup->get_cancel_button();
        for (Button* b : {popup->get_confirm_button(), popup->get_cancel_button()}) {
            const Rect2 r = b->get_global_rect();
            EXPECT_FALSE(details->get_global_rect().intersects(r))
                << "the egg's details at " << details->get_global_rect().position.x << ","
                << details->get_global_rect().position.y << " " << details->get_global_rect().size.x << "x"
                << details->get_global_rect().size.y << " lie over " << b->get_text() << " at " << r.position.x << ","
                << r.position.y;
        }
        ASSERT_FALSE(answer->is_disabled());
        press(d, answer->get_global_rect().get_center());
        d.frames(3);
        EXPECT_FALSE(live(popup)) << "a press on " << answer->get_text() << " left the chooser open";
        EXPECT_FALSE(ItemInfoPopup::is_visible()) << "the egg's card stayed after the chooser";
        if (live(popup)) {
            d.tap_key(Key::ESCAPE);
            d.frames(3);
        }
        if (last) {
            EXPECT_EQ(pet(taker)->current_xp, given_xp) << "继承 did not hand the experience on";
            EXPECT_EQ(pet(GIVER)->current_xp, 0);
        } else {
            EXPECT_EQ(pet(GIVER)->current_xp, given_xp) << "取消 handed experience on";
        }
    }
}
