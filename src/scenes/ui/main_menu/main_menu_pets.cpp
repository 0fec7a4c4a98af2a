// MainMenu: the pet workshop's entry, left of the start buttons as the warehouse's entries are right of
// them. The workshop opens on the screen stack without a pause, over the backpack and the pet service's
// collection.
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "src/resources/pets/pet_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/pet_workshop/pet_workshop.hpp"

void MainMenu::_setup_pet_workshop() {
    auto* workshop = _panel_root->make_child<PetWorkshop>();
    _pet_workshop = WeakRef<PetWorkshop>(workshop);
    install_panel(MenuPanel::PET, workshop, [workshop] { workshop->close(); });
    workshop->closed.connect(
        [this, workshop] {
            _close_panel_screen(workshop);
            _focus_start();
        },
        this);
    auto* entries = UiKit::column(_ui_root, 4, "PetEntries");
    entries->set_position({PET_ENTRY_LEFT, PET_ENTRY_TOP});
    _pet_button = UiKit::button(entries, "PetButton", "宠物", GameTheme::SMALL_BUTTON);
    _pet_button->pressed.connect([this] { _on_pet_pressed(); }, this);
    // Its right edge keeps a gap left of the blacksmith's column, however wide its text is in the language.
    UiKit::keep_beside(entries, PET_ENTRY_RIGHT, UiKit::Side::LEFT_OF);
}

PetWorkshop* MainMenu::get_pet_workshop() const { return _pet_workshop.get(); }

void MainMenu::_on_pet_pressed() {
    PetWorkshop* workshop = _pet_workshop.get();
    auto* pets = autoload<PetManager>();
    if (workshop == nullptr || pets == nullptr || workshop->is_visible()) return;
    for (MenuPanel panel : {MenuPanel::INVENTORY, MenuPanel::SKILL_TREE, MenuPanel::COMPENDIUM, MenuPanel::FORGE,
                            MenuPanel::SETTINGS, MenuPanel::COOKING, MenuPanel::FARM})
        if (is_panel_visible(panel)) return;
    workshop->open(_player_inventory, pets->get_collection_ref());
    _open_panel_screen(workshop);
}
