/*
 * Plays the menus through a GameDriver: each step finds a live control in the scene tree, clicks
 * it, then lets frames pass so the game can react before the next lookup. The larger steps build
 * on the smaller ones, so booting leads to the main menu, and the island start and the forge's
 * shop both begin from there. Failures are recorded with ADD_FAILURE or a gtest assertion and end
 * only the step they occur in, so callers must check the bool or pointer they get back.
 */
#include "menu_script.hpp"

#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/scroll_container.hpp"
#include "island_script.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/inventory/transaction_ui.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"

namespace menu_script {

bool enter_main_menu(GameDriver& d) {
    // ADD_FAILURE records the failure but does not leave the function, and gtest's ASSERT macros
    // cannot be used where a value is returned, hence the explicit return. Stopping here also
    // keeps the lookup below from dereferencing a null screen.
    if (!d.run_until([&] { return d.find_node<LoginScreen>() != nullptr; }, 5.0)) {
        ADD_FAILURE() << "the login screen never came";
        return false;
    }
    d.frames(10);
    d.click(d.find_node<LoginScreen>()->play_button);
    if (!d.run_until([&] { return d.find_node<MainMenu>() != nullptr; }, 5.0)) {
        ADD_FAILURE() << "the play button did not lead to the main menu";
        return false;
    }
    d.frames(30);
    island_script::close_intro_guide(d);
    return true;
}

MainMenu* boot_to_main_menu(GameDriver& d) {
    const std::string failed = d.boot();
    if (!failed.empty()) {
        ADD_FAILURE() << "the game did not boot: " << failed;
        return nullptr;
    }
    if (!enter_main_menu(d)) return nullptr;
    MainMenu* menu = d.find_node<MainMenu>();
    if (menu == nullptr) ADD_FAILURE() << "the main menu is gone";
    return menu;
}

bool turn_carousel_to(GameDriver& d, int64_t mode) {
    MainMenu* menu = d.find_node<MainMenu>();
    if (menu == nullptr) return false;
    // The page count caps the clicks: with 4 pages at most 4 are made, so a mode that no page has
    // cannot loop forever. The loop can end for either reason, which is why the mode is read again
    // after it.
    for (int i = 0; i < menu->get_carousel_count() && menu->current_level_mode() != mode; ++i) {
        d.click(menu->next_button);
        d.frames(20);
    }
    if (menu->current_level_mode() != mode) {
        ADD_FAILURE() << "the carousel shows no page of mode " << mode;
        return false;
    }
    return true;
}

bool start_island_from_menu(GameDriver& d) {
    if (!turn_carousel_to(d, int64_t(MainMenu::CarouselLevelMode::MIST_JUNGLE))) return false;
    d.click(d.find_node<MainMenu>()->start_button);
    if (!d.run_until([&] { return d.player() != nullptr && d.find_node<Game>() != nullptr; }, 30.0)) {
        ADD_FAILURE() << "the island start did not bring the player onto the island";
        return false;
    }
    d.seconds(1.5);
    return true;
}

Button* wait_for_button(GameDriver& d, const std::string& text, double max_sec) {
    Button* found = nullptr;
    // The condition stores each lookup in found as it tests it, so the button that ended the wait
    // is the one returned, and a timeout leaves null.
    d.run_until([&] { return (found = d.find_button(text)) != nullptr; }, max_sec);
    return found;
}

void choose(GameDriver& d, OptionButton* option, int id) {
    d.click(option);
    d.frames(2);
    OptionPopup* popup = d.find_node<OptionPopup>();
    // A failed assertion returns from this function only; choose_language, for one, carries on and
    // still closes its panel.
    ASSERT_NE(popup, nullptr);
    Ref<StyleBox> sb = popup->get_theme_stylebox("panel");
    const float top = sb ? sb->get_margin(1) : 0.0f;
    const Rect2 r = popup->get_global_rect();
    // The id is turned into a row index, and the added half aims at the row's middle. With the
    // popup at y 100, a top margin of 4, rows 20 high and index 2, the click lands at 100 + 4 +
    // 2.5 * 20 = 154.
    d.click(Vector2{r.position.x + r.size.x * 0.5f,
                    r.position.y + top + (float(option->get_item_index(id)) + 0.5f) * popup->item_height()});
    d.frames(2);
}

void choose_language(GameDriver& d, SettingsPanel* panel, const std::string& locale) {
    TabContainer* tabs = panel->settings_tabs;
    const int game_tab = tabs->get_tab_count() - 1;
    // The tab's rectangle is local to the container, so its centre goes through the canvas
    // transform before it can serve as a click position.
    d.click(tabs->get_global_transform_with_canvas().xform(tabs->get_tab_rect(game_tab).get_center()));
    d.frames(3);
    const auto& locales = LocaleManager::get_supported_locales();
    // The position in the supported list doubles as the option's id, so the drop-down's ids must
    // follow that order. A locale missing from the list chooses nothing, and the panel is still
    // closed.
    for (size_t i = 0; i < locales.size(); ++i)
        if (locales[i] == locale) choose(d, panel->language_option, int(i));
    d.frames(5);
    d.click(panel->close_button);
    d.frames(10);
}

void drink_when_low(GameDriver& d) {
    PlayerBody* body = d.player();
    if (body == nullptr || body->get_max_health() <= 0) return;
    // Doubling avoids the rounding of an integer half: of 75, health 37 drinks (74 < 75) and 38
    // does not. Exactly half does not drink either.
    if (body->get_current_health() * 2 < body->get_max_health()) d.tap_key(Key::R);
}

int64_t ForgeShop::cell_selling(const std::string& item_path) const {
    if (!goods) return -1;
    // The first matching cell wins; empty cells are passed over before their item data is read.
    for (size_t i = 0; i < goods->slot_datas.size(); ++i)
        if (goods->slot_datas[i] && goods->slot_datas[i]->has_item() &&
            goods->slot_datas[i]->get_item_data()->get_template_path() == item_path)
            return int64_t(i);
    return -1;
}

// The struct is filled step by step, so after a false answer some of its members may still be
// null.
bool open_forge_shop(GameDriver& d, ForgeShop* shop) {
    MainMenu* menu = d.find_node<MainMenu>();
    if (menu == nullptr) {
        ADD_FAILURE() << "the forge's shop is opened from the main menu, which does not show";
        return false;
    }
    d.click(menu->blacksmith_button);
    d.frames(5);
    shop->forge = menu->get_forge_workshop();
    if (shop->forge == nullptr || !shop->forge->is_visible_in_tree()) {
        ADD_FAILURE() << "the blacksmith entry opened no forge";
        return false;
    }
    d.click(shop->forge->shop_button);
    d.frames(8);
    shop->ui = menu->get_inventory_ui();
    if (shop->ui == nullptr || !shop->ui->is_visible_in_tree()) {
        ADD_FAILURE() << "the forge's shop button opened no shop";
        return false;
    }
    shop->goods_grid = island_script::grid_of(shop->ui->get_transaction_panel());
    shop->pack = island_script::grid_of(shop->ui->get_player_panel());
    auto* trade = dynamic_cast<TransactionUi*>(shop->ui->get_transaction_panel()->panel_control());
    // A transaction panel holding some other kind of control gives null goods, which the check
    // below reports.
    shop->goods = trade != nullptr ? trade->get_bound_inventory() : nullptr;
    if (shop->goods_grid == nullptr || shop->pack == nullptr || shop->goods == nullptr) {
        ADD_FAILURE() << "the shop shows no goods or no backpack";
        return false;
    }
    return true;
}

void close_forge_shop(GameDriver& d, const ForgeShop& shop) {
    d.tap_key(Key::ESCAPE);
    d.frames(4);
    // The forge is clicked away only if Escape left it showing. The shop must come from a
    // successful open_forge_shop, since its forge pointer is used unchecked.
    if (shop.forge->is_visible_in_tree()) {
        d.click(shop.forge->back_button);
        d.frames(4);
    }
}

void click_action(GameDriver& d, const std::string& id) {
    ActionSelectPopup* popup = d.wait_shown<ActionSelectPopup>(2.0);
    ASSERT_NE(popup, nullptr) << "no action list opened";
    const auto& ops = popup->get_operations();
    const auto buttons = popup->get_option_buttons();
    size_t index = 0;
    if (!id.empty()) {
        // The operation count stands for "not found": with 3 operations and 3 buttons an unknown
        // id leaves index 3, and the assertion 3 < 3 fails. Buttons are taken to be in the same
        // order as the operations.
        index = ops.size();
        for (size_t i = 0; i < ops.size(); ++i)
            if (ops[i].id == id) index = i;
    }
    ASSERT_LT(index, buttons.size()) << "the action list has no entry " << id;
    // An entry below the list's visible part: the mouse wheel over the list brings it up.
    auto centre = [&] {
        // Measured afresh on each call, because scrolling moves the button.
        const Rect2 r = buttons[index]->get_global_rect();
        return r.position + r.size * 0.5f;
    };
    // Asking which control lies under the point, rather than whether the button is visible, also
    // catches an entry that is clipped or covered. At most 12 wheel notches are turned, so the
    // assertion after the loop decides whether it was reached.
    for (int i = 0; i < 12 && Gui::get().find_control_at(centre()) != buttons[index]; ++i) {
        const Vector2 at = popup->get_global_rect().get_center();
        d.move_mouse(at);
        d.mouse_down(at, MouseButton::WHEEL_DOWN);
        d.mouse_up(at, MouseButton::WHEEL_DOWN);
        d.frames(2);
    }
    ASSERT_EQ(Gui::get().find_control_at(centre()), buttons[index]) << "the entry " << id << " never showed";
    d.click(buttons[index]);
    d.frames(3);
}

} // namespace menu_script
