#pragma once
// Steps the mode playthroughs share on the way in: the boot screen to the main menu, a walk-in portal's
// question answered, a monster fought where it stands.

#include <cstdint>
#include <memory>
#include <string>

#include "game_driver.hpp"

class Button;
class ForgeWorkshop;
class InventoryData;
class InventoryGridPanel;
class InventoryInterface;
class MainMenu;
class OptionButton;
class SettingsPanel;

namespace menu_script {

// Boot screen -> login screen (play) -> main menu, the greeting guide closed. Fails the test (and answers
// false) when a screen does not come.
bool enter_main_menu(GameDriver& d);
// Boots the game and goes on to the main menu the same way; answers the menu (null, the test failed, when
// the game does not boot or a screen does not come).
MainMenu* boot_to_main_menu(GameDriver& d);
// Clicks the carousel's next button until its page starts `mode` (a MainMenu::CarouselLevelMode).
bool turn_carousel_to(GameDriver& d, int64_t mode);
// The carousel's island page and its start; answers whether the player stands on the island.
bool start_island_from_menu(GameDriver& d);
// Waits up to `max_sec` for the visible button whose text (or its translation) is `text`; nullptr when
// none showed.
Button* wait_for_button(GameDriver& d, const std::string& text, double max_sec = 3.0);
// Opens the drop-down list by a click and clicks its entry of `id`, where a person sees it.
void choose(GameDriver& d, OptionButton* option, int id);
// On the open settings panel: the game tab (the last), where the language is chosen, `locale` from its
// drop-down, and the panel closed by its button.
void choose_language(GameDriver& d, SettingsPanel* panel, const std::string& locale);

// The forge's shop as the main menu opens it: what shows on screen once it is open.
struct ForgeShop {
    ForgeWorkshop* forge = nullptr;
    InventoryInterface* ui = nullptr;
    InventoryGridPanel* goods_grid = nullptr; // the shop's side
    InventoryGridPanel* pack = nullptr;       // the player's backpack beside it
    std::shared_ptr<InventoryData> goods;
    // The shop cell that sells `item_path` (-1: none).
    int64_t cell_selling(const std::string& item_path) const;
};
// The main menu's blacksmith by a click, then the forge's shop button. Fails the test (and answers false)
// when the forge, the shop, its two grids or its goods do not show.
bool open_forge_shop(GameDriver& d, ForgeShop* shop);
// Escape closes the shop, then the forge's back button the forge where it still shows.
void close_forge_shop(GameDriver& d, const ForgeShop& shop);

// Drinks a healing potion with the quick-use key when below half health.
void drink_when_low(GameDriver& d);

// The open action list's entry `id` clicked where it shows (none: the first entry); fails the test when no
// list opens or it has no such entry.
void click_action(GameDriver& d, const std::string& id);

} // namespace menu_script
