// MainMenu: the cooking entry beside the warehouse and the planting box, and the menu's own cooking panel.
// It opens over the menu without a pause; closing it saves the player's inventories.
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/ui/cooking_workshop/cooking_workshop.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

void MainMenu::_build_cooking_entry(Control* entries) {
    // Left of the warehouse and planting box entries, level with the planting box.
    _cooking_button = UiKit::button(_ui_root, "CookingButton", "烹饪", GameTheme::SMALL_BUTTON);
    _cooking_button->set_position(entries->get_position() + Vector2(-40.0f, 26.0f));
    UiKit::keep_beside(_cooking_button, entries->get_position().x - 4.0f, UiKit::Side::LEFT_OF);
    _cooking_button->pressed.connect([this] { _on_cooking_pressed(); }, this);
    std::unique_ptr<Node> made = SceneRegistry::instantiate(CookingWorkshop::SCENE_PATH);
    auto* panel = dynamic_cast<CookingWorkshop*>(made.get());
    if (panel == nullptr) return;
    _panel_root->add_child(std::move(made));
    _cooking_panel = WeakRef<CookingWorkshop>(panel);
    install_panel(MenuPanel::COOKING, panel, [this] { _close_cooking_panel(); });
    panel->closed.connect(
        [this] {
            if (CookingWorkshop* p = _cooking_panel.get()) _close_panel_screen(p);
            _save_player_inventory_data();
            _focus_start();
        },
        this);
}

void MainMenu::_on_cooking_pressed() {
    CookingWorkshop* panel = _cooking_panel.get();
    if (panel == nullptr || panel->is_visible()) return;
    if (_any_visible({MenuPanel::INVENTORY, MenuPanel::SKILL_TREE, MenuPanel::COMPENDIUM, MenuPanel::FORGE,
                      MenuPanel::SETTINGS, MenuPanel::PET, MenuPanel::FARM}))
        return;
    panel->open(_player_inventory, _ensure_menu_planting_box_inventory());
    _open_panel_screen(panel);
}

void MainMenu::_close_cooking_panel() {
    if (CookingWorkshop* panel = _cooking_panel.get(); panel != nullptr && panel->is_visible()) panel->close();
}
