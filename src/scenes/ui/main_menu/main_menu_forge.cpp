// MainMenu: the forge at home. The blacksmith entry ("BlacksmithUi") opens the menu's forge workshop on
// the menu's backpack; closing it saves the menu inventories, and its shop button shows the blacksmith's
// stock as a trade titled "铁匠铺". The anvil beneath it ("AnvilUi") opens the anvil's action menu on the
// menu's registered backpack and equipment, and "装备图鉴" the equipment compendium.
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "src/resources/forge/anvil_service.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/ui/equipment_compendium/equipment_compendium.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

namespace {
// The entries' column, left of the main buttons.
constexpr Vector2 BLACKSMITH_COLUMN_POS{96.0f, 186.0f};
constexpr Vector2 BLACKSMITH_COLUMN_SIZE{76.0f, 74.0f};
} // namespace

void MainMenu::_build_forge_panels(Control* root) {
    auto* column = root->make_child<VBoxContainer>();
    column->set_name("BlacksmithUi");
    column->set_separation(4);
    column->set_position(BLACKSMITH_COLUMN_POS);
    column->set_size(BLACKSMITH_COLUMN_SIZE);
    blacksmith_button = UiKit::button(column, "BlacksmithButton", "铁匠铺");
    blacksmith_button->set_custom_minimum_size({BLACKSMITH_COLUMN_SIZE.x, UiKit::BUTTON_HEIGHT});
    blacksmith_button->pressed.connect([this] { _on_blacksmith_pressed(); }, this);
    anvil_button = UiKit::button(column, "AnvilUi", "铁砧");
    anvil_button->set_custom_minimum_size({BLACKSMITH_COLUMN_SIZE.x, UiKit::BUTTON_HEIGHT});
    anvil_button->pressed.connect([this] { _on_anvil_ui_pressed(); }, this);
    compendium_button = UiKit::button(column, "CompendiumButton", "装备图鉴");
    compendium_button->set_custom_minimum_size({BLACKSMITH_COLUMN_SIZE.x, UiKit::BUTTON_HEIGHT});
    compendium_button->pressed.connect([this] { _on_compendium_pressed(); }, this);

    auto* forge = _panel_root->make_child<ForgeWorkshop>();
    _forge_workshop = WeakRef<ForgeWorkshop>(forge);
    install_panel(MenuPanel::FORGE, forge, [forge] { forge->close(); });
    forge->closed.connect([this] { _on_forge_workshop_closed(); }, this);
    forge->open_shop_requested.connect([this] { _on_forge_open_shop(); }, this);

    auto* compendium = _panel_root->make_child<EquipmentCompendium>();
    _compendium = WeakRef<EquipmentCompendium>(compendium);
    install_panel(MenuPanel::COMPENDIUM, compendium, [compendium] { compendium->close(); });
    compendium->closed.connect(
        [this, compendium] {
            _close_panel_screen(compendium);
            _focus_start();
        },
        this);
}

EquipmentCompendium* MainMenu::get_compendium() const { return _compendium.get(); }

void MainMenu::_on_compendium_pressed() {
    EquipmentCompendium* compendium = get_compendium();
    if (compendium == nullptr) return;
    if (_any_visible({MenuPanel::INVENTORY, MenuPanel::SETTINGS, MenuPanel::FORGE, MenuPanel::PET, MenuPanel::FARM,
                      MenuPanel::SKILL_TREE, MenuPanel::COMPENDIUM, MenuPanel::COOKING}))
        return;
    compendium->open();
    _open_panel_screen(compendium);
}

ForgeWorkshop* MainMenu::get_forge_workshop() const { return _forge_workshop.get(); }

void MainMenu::_on_blacksmith_pressed() {
    ForgeWorkshop* forge = get_forge_workshop();
    if (forge == nullptr) return;
    if (_any_visible({MenuPanel::INVENTORY, MenuPanel::SKILL_TREE, MenuPanel::COMPENDIUM, MenuPanel::FORGE,
                      MenuPanel::PET, MenuPanel::FARM}))
        return;
    forge->open(_player_inventory);
    _open_panel_screen(forge);
}

void MainMenu::_on_anvil_ui_pressed() {
    if (_is_blocking_panel_open()) return;
    AnvilService::open_action_selector(this);
}

void MainMenu::_on_forge_workshop_closed() {
    _close_panel_screen(get_forge_workshop());
    _save_player_inventory_data();
    _focus_start();
}

void MainMenu::_on_forge_open_shop() {
    if (is_panel_visible(MenuPanel::INVENTORY)) return;
    if (auto* events = autoload<GameEvents>())
        events->emit_transaction(BLACKSMITH_SHOP_TITLE, _blacksmith_shop_inventory);
    else
        _open_shop(_blacksmith_shop_inventory, BLACKSMITH_SHOP_TITLE);
    // The shop takes the forge's place while it is open (the two would lie over each other); closing the
    // shop brings the forge back as it was.
    ForgeWorkshop* forge = get_forge_workshop();
    if (forge != nullptr && forge->is_visible() && is_panel_visible(MenuPanel::INVENTORY)) {
        forge->hide();
        _forge_behind_shop = true;
    }
}
