// MainMenu: the farm entry and the farm panel it opens over the menu's own inventories. The menu never
// pauses; when the panel closes, the planting box view goes too and the inventories are saved.
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

void MainMenu::_build_farm_panel() {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(FarmWorkshop::SCENE_PATH);
    auto* farm = dynamic_cast<FarmWorkshop*>(made.get());
    if (farm == nullptr) return;
    _panel_root->add_child(std::move(made));
    _farm_panel = WeakRef<FarmWorkshop>(farm);
    // The panel answers the cancel action itself.
    install_panel(
        MenuPanel::FARM, farm, [farm] { farm->close(); }, false);
    farm->closed.connect([this] { _on_farm_panel_closed(); }, this);
}

void MainMenu::_on_farm_pressed() {
    FarmWorkshop* farm = _farm_panel.get();
    if (farm == nullptr) return;
    for (MenuPanel panel : {MenuPanel::INVENTORY, MenuPanel::SKILL_TREE, MenuPanel::COMPENDIUM, MenuPanel::FORGE,
                            MenuPanel::SETTINGS, MenuPanel::COOKING, MenuPanel::PET, MenuPanel::FARM})
        if (is_panel_visible(panel)) return;
    if (!_player_inventory) return;
    farm->open(_player_inventory, _ensure_menu_planting_box_inventory());
    _open_panel_screen(farm);
}

void MainMenu::_on_farm_panel_closed() {
    _close_panel_screen(_farm_panel.get());
    _close_farm_inventories();
    _save_player_inventory_data();
    _focus_start();
}
