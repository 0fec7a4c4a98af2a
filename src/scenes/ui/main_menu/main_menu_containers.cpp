// MainMenu: the one inventory view of the menu and its modes: the backpack beside the warehouse, the
// planting box, a shop or the test-items container, at most one at a time. The warehouse chest stands in
// the menu's world and opens its lid with the warehouse; the planting box and the test items have hidden
// chests as owners.
#include <memory>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/chest/chest.hpp"
#include "src/scenes/ui/coin_ui/coin_ui.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

namespace {
// Builds an invisible chest under parent to act as the owner of an inventory. Returns nullptr when
// the scene can't be instantiated or its root is not a Chest; a wrong node is then freed with the
// unique_ptr. Otherwise parent owns the chest and the caller gets a non-owning pointer.
Chest* make_hidden_chest(Node* parent, const char* name) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(Chest::SCENE_PATH);
    auto* chest = dynamic_cast<Chest*>(made.get());
    if (chest == nullptr) return nullptr;
    chest->set_name(name);
    chest->set_visible(false);
    // The move hands over ownership, not the object itself, so the chest pointer taken before it
    // still points at the same node.
    parent->add_child(std::move(made));
    return chest;
}
} // namespace

// Builds the chest picture, the entry buttons and the hidden inventory view, then wires the
// signals that drive the open and close methods below. If the view can't be made it returns early:
// the buttons exist, but no panel is installed and no shop events are connected.
void MainMenu::_build_menu_inventory_view() {
    // The warehouse chest right beside its entry, level with it: the warehouse's picture, which opens and
    // closes with the warehouse.
    auto* holder = make_child<Node2D>();
    holder->set_name("InventoryUi");
    holder->set_position({350, 220});
    std::unique_ptr<Node> made = SceneRegistry::instantiate(Chest::SCENE_PATH);
    if (auto* chest = dynamic_cast<Chest*>(made.get())) {
        // The menu keeps a plain pointer while holder owns the node. _open_warehouse tests this
        // pointer and does nothing without a chest.
        _warehouse_chest = chest;
        chest->set_name("Chest");
        holder->add_child(std::move(made));
    }
    // The chest is the warehouse's picture: a press on it opens the warehouse, as its entry does.
    auto* chest_button = _ui_root->make_child<Button>();
    chest_button->set_name("WarehouseChestButton");
    chest_button->set_flat(true);
    // Keyboard focus skips this button; the text entry below runs the same handler and stays the
    // focusable way in.
    chest_button->set_focus_mode(Control::FOCUS_NONE);
    // The numbers follow from the holder: 342 + 16 / 2 = 350 and 204 + 16 = 220. Moving the holder
    // means moving this button by the same amount.
    chest_button->set_position({342, 204}); // over the chest's 16 x 16 picture, whose feet stand at (350, 220)
    chest_button->set_size({16, 16});
    chest_button->pressed.connect([this] { _on_inventory_ui_pressed(); }, this);
    auto* entries = UiKit::column(_ui_root, 4, "InventoryEntries");
    entries->set_position({360, 200});
    _warehouse_button = UiKit::button(entries, "WarehouseButton", "仓库", GameTheme::SMALL_BUTTON);
    _farm_button = UiKit::button(entries, "FarmInventoryButton", "种植箱", GameTheme::SMALL_BUTTON);
    _warehouse_button->pressed.connect([this] { _on_inventory_ui_pressed(); }, this);
    _farm_button->pressed.connect([this] { _on_farm_ui_pressed(); }, this);
    _setup_pet_workshop();
    // The farm entry beside the warehouse.
    auto* farm_entry = UiKit::column(_ui_root, 4, "FarmEntry");
    farm_entry->set_position({404, 200});
    // It starts 4 px right of the warehouse column, however wide that column's texts are in the language.
    UiKit::keep_beside(farm_entry, entries, UiKit::Side::RIGHT_OF);
    _farm_panel_button = UiKit::button(farm_entry, "FarmButton", "农场", GameTheme::SMALL_BUTTON);
    _farm_panel_button->pressed.connect([this] { _on_farm_pressed(); }, this);
    _build_cooking_entry(entries);

    std::unique_ptr<Node> view = SceneRegistry::instantiate(InventoryInterface::SCENE_PATH);
    auto* ui = dynamic_cast<InventoryInterface*>(view.get());
    if (ui == nullptr) return;
    _inventory_ui = ui;
    ui->set_name(InventoryInterface::NODE_NAME);
    // The coin counter stays readable while a shop or the warehouse is open: the view's panels stand below
    // it and the gain line it shows under itself, so a purchase or a sale is seen to reach the wallet.
    ui->screen_layout().keep_below(coin_ui, CoinUi::GAIN_TEXT_ROOM);
    _panel_root->add_child(std::move(view));
    ui->hide();
    // Both the panel's close callback and the view's own force_close signal end in
    // _on_inventory_force_close, which picks the right close method from the current mode.
    install_panel(MenuPanel::INVENTORY, ui, [this] { _on_inventory_force_close(); });
    ui->force_close.connect([this](int reason) { _on_inventory_force_close(reason); }, this);
    // Stacks thrown out of the menu's view go back to their slots.
    ui->drop_slot_data.connect([](std::shared_ptr<SlotData>) {}, this);
    // Shops have no button here: they open and close through these two events. The signal passes
    // the title first, _open_shop takes the shop first, hence the swap in the lambda.
    if (auto* events = autoload<GameEvents>()) {
        events->transaction_requested.connect(
            [this](const std::string& title, Ref<InventoryData> shop) { _open_shop(shop, title); }, this);
        events->transaction_close_requested.connect([this] { _close_shop(); }, this);
    }
}

// Fetches the planting box inventory and makes sure a hidden chest holds it. Without a container
// manager the previous inventory is kept, which may be null. The chest can still be missing on
// return, so callers that need it must check _planting_box_chest themselves.
std::shared_ptr<InventoryData> MainMenu::_ensure_menu_planting_box_inventory() {
    if (InventoryContainerManager* containers = autoload<InventoryContainerManager>())
        _planting_box_inventory = containers->ensure_planting_box();
    // The weak reference reads as null before the first opening and after the chest is freed; in
    // both cases a new chest is made, otherwise the existing one is reused.
    if (_planting_box_chest.get() == nullptr)
        _planting_box_chest = WeakRef<Chest>(make_hidden_chest(this, "MenuPlantingBox"));
    if (Chest* chest = _planting_box_chest.get()) chest->set_inventory_data(_planting_box_inventory);
    return _planting_box_inventory;
}

void MainMenu::_on_inventory_ui_pressed() { _open_warehouse(); }

// Does nothing while one of the eight listed panels is visible. The check for an already open
// inventory view sits here, as _open_farm_inventories doesn't make it.
void MainMenu::_on_farm_ui_pressed() {
    for (MenuPanel panel : {MenuPanel::INVENTORY, MenuPanel::SKILL_TREE, MenuPanel::COMPENDIUM, MenuPanel::SETTINGS,
                            MenuPanel::COOKING, MenuPanel::PET, MenuPanel::FARM, MenuPanel::FORGE})
        if (is_panel_visible(panel)) return;
    _open_farm_inventories();
}

void MainMenu::_open_warehouse() {
    // A visible view means some mode is already active, so the press is ignored instead of
    // replacing, say, an open shop.
    if (_inventory_ui == nullptr || _inventory_ui->is_visible() || _warehouse_chest == nullptr) return;
    // The mode decides which close method will act later, so it must be set whenever the view is
    // shown.
    _menu_inventory_mode = MenuInventoryMode::WAREHOUSE;
    _warehouse_chest->open_chest();
    _inventory_ui->show();
    _open_panel_screen(_inventory_ui);
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->is_backpack_ui_open = true;
    // The chest gets its inventory before it is passed to the view below, since the view is given
    // the chest as owner, not the data.
    if (InventoryContainerManager* containers = autoload<InventoryContainerManager>()) {
        _warehouse_inventory = containers->ensure_warehouse();
        _warehouse_chest->set_inventory_data(_warehouse_inventory);
    }
    _inventory_ui->set_external_inventory(_warehouse_chest);
}

// Undoes _open_warehouse. The mode check makes a second call, or a call during another mode, do
// nothing.
void MainMenu::_close_warehouse() {
    if (_menu_inventory_mode != MenuInventoryMode::WAREHOUSE || _inventory_ui == nullptr) return;
    _inventory_ui->clear_external_inventory();
    _inventory_ui->hide();
    _close_panel_screen(_inventory_ui);
    if (_warehouse_chest != nullptr) _warehouse_chest->close_chest();
    _menu_inventory_mode = MenuInventoryMode::CLOSED;
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->is_backpack_ui_open = false;
    _save_player_inventory_data();
}

void MainMenu::_open_farm_inventories() {
    if (_inventory_ui == nullptr) return;
    // Must come first: it creates the chest that the next line reads.
    _ensure_menu_planting_box_inventory();
    Chest* chest = _planting_box_chest.get();
    if (chest == nullptr) return;
    _menu_inventory_mode = MenuInventoryMode::FARM;
    chest->open_chest();
    _inventory_ui->show();
    _open_panel_screen(_inventory_ui);
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->is_backpack_ui_open = true;
    chest->set_inventory_data(_planting_box_inventory);
    _inventory_ui->set_external_inventory(chest);
}

// Acts in FARM mode alone. The hidden chest is closed but kept for the next opening.
void MainMenu::_close_farm_inventories() {
    if (_menu_inventory_mode != MenuInventoryMode::FARM || _inventory_ui == nullptr) return;
    _inventory_ui->clear_external_inventory();
    _inventory_ui->hide();
    _close_panel_screen(_inventory_ui);
    if (Chest* chest = _planting_box_chest.get()) chest->close_chest();
    _menu_inventory_mode = MenuInventoryMode::CLOSED;
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->is_backpack_ui_open = false;
}

// Shows the view for a shop, or switches shops in place. With shop A open, a request for shop B
// rebinds the contents and leaves the panel as it is; a request during the warehouse, farm or test
// mode is dropped.
void MainMenu::_open_shop(const std::shared_ptr<InventoryData>& shop, const std::string& title) {
    if (_inventory_ui == nullptr || !shop) return;
    InventoryContainerManager* containers = autoload<InventoryContainerManager>();
    if (_inventory_ui->is_visible()) {
        if (_menu_inventory_mode == MenuInventoryMode::SHOP && containers != nullptr)
            containers->bind_transaction_shop(shop, title);
        return;
    }
    _menu_inventory_mode = MenuInventoryMode::SHOP;
    _inventory_ui->show();
    _open_panel_screen(_inventory_ui);
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->is_backpack_ui_open = true;
    // The container manager does the binding when there is one; otherwise the view is bound
    // directly. _close_shop makes the same choice when unbinding.
    if (containers != nullptr)
        containers->bind_transaction_shop(shop, title);
    else
        _inventory_ui->bind_transaction_inventory(shop, title);
}

void MainMenu::_close_shop() {
    if (_menu_inventory_mode != MenuInventoryMode::SHOP || _inventory_ui == nullptr) return;
    if (InventoryContainerManager* containers = autoload<InventoryContainerManager>())
        containers->unbind_transaction_shop();
    else
        _inventory_ui->unbind_transaction_inventory();
    _inventory_ui->hide();
    _close_panel_screen(_inventory_ui);
    _menu_inventory_mode = MenuInventoryMode::CLOSED;
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->is_backpack_ui_open = false;
    _save_player_inventory_data();
    // A forge hidden behind the shop comes back now. The flag is cleared afterwards so that a
    // later shop closing doesn't show the forge again.
    if (ForgeWorkshop* forge = get_forge_workshop(); forge != nullptr && _forge_behind_shop) forge->show();
    _forge_behind_shop = false;
    // Runs after the forge may have been shown, so its material display reflects what the shop
    // visit changed.
    if (is_panel_visible(MenuPanel::FORGE)) get_forge_workshop()->refresh_material_display();
}

// Routes any forced close to the method for the current mode; the reason is not used. In CLOSED
// mode nothing happens.
void MainMenu::_on_inventory_force_close(int /*reason*/) {
    switch (_menu_inventory_mode) {
    case MenuInventoryMode::SHOP:
        // The event comes back to _close_shop through the connection made in
        // _build_menu_inventory_view, and other listeners learn of the closing too. Without the
        // event hub the shop is closed directly.
        if (auto* events = autoload<GameEvents>())
            events->transaction_close_requested.emit();
        else
            _close_shop();
        break;
    case MenuInventoryMode::WAREHOUSE: _close_warehouse(); break;
    case MenuInventoryMode::FARM:
        _close_farm_inventories();
        // The planting box can be open together with the farm panel; a forced close then takes
        // both down. The panel's callback may be empty, so it is tested before the call.
        if (Control* farm = get_panel(MenuPanel::FARM); farm != nullptr && farm->is_visible()) {
            if (const auto& close = _panels[int(MenuPanel::FARM)].close) close();
        }
        break;
    case MenuInventoryMode::TEST_ITEMS: _close_test_items_container(); break;
    case MenuInventoryMode::CLOSED: break;
    }
}

void MainMenu::_open_test_items_container() {
    if (_inventory_ui == nullptr) return;
    // Another mode is closed properly first, so its chest, binding and saving are dealt with. This
    // happens before the file checks: if loading then fails, the earlier view stays closed.
    if (_inventory_ui->is_visible() && _menu_inventory_mode != MenuInventoryMode::TEST_ITEMS)
        _on_inventory_force_close();
    // TEST_ITEMS_INVENTORY carries no extension: the existence check adds .json, while the loader
    // takes the bare path.
    if (!FileAccess::exists(std::string(TEST_ITEMS_INVENTORY) + ".json")) {
        _notify(MSG_TEST_CONTAINER_FAILED, GameNotificationHub::WARNING);
        return;
    }
    // Loading past the cache gives this opening its own object, so clearing slots or taking items
    // doesn't alter a shared resource.
    auto loaded = std::dynamic_pointer_cast<InventoryData>(ResourceLoader::load_uncached(TEST_ITEMS_INVENTORY));
    if (!loaded) {
        _notify(MSG_TEST_CONTAINER_FAILED, GameNotificationHub::WARNING);
        return;
    }
    // A fresh copy at every opening, without slots whose item is missing.
    for (SlotRef& slot : loaded->slot_datas)
        if (slot && !slot->has_item()) slot = nullptr;
    _test_items_inventory = loaded;
    if (_test_items_chest.get() == nullptr)
        _test_items_chest = WeakRef<Chest>(make_hidden_chest(this, "MenuTestItemsChest"));
    Chest* chest = _test_items_chest.get();
    if (chest == nullptr) return;
    chest->set_inventory_data(_test_items_inventory);
    _menu_inventory_mode = MenuInventoryMode::TEST_ITEMS;
    chest->open_chest();
    // When test items are already on show, the view stays up and just receives the newly loaded
    // inventory; show and _open_panel_screen are not repeated.
    if (!_inventory_ui->is_visible()) {
        _inventory_ui->show();
        _open_panel_screen(_inventory_ui);
    }
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->is_backpack_ui_open = true;
    _inventory_ui->set_external_inventory(chest);
    _notify(MSG_TEST_CONTAINER_OPENED, GameNotificationHub::SUCCESS);
}

void MainMenu::_close_test_items_container() {
    if (_menu_inventory_mode != MenuInventoryMode::TEST_ITEMS) return;
    // A missing view skips this block only; the chest and the loaded copy are still released
    // below.
    if (_inventory_ui != nullptr) {
        _inventory_ui->clear_external_inventory();
        _inventory_ui->hide();
        _close_panel_screen(_inventory_ui);
    }
    if (Chest* chest = _test_items_chest.get()) {
        chest->close_chest();
        // The chest and the menu both hold the loaded copy, so both let go of it. Nothing here
        // writes it back to its file, and the next opening loads it anew.
        chest->set_inventory_data(nullptr);
    }
    _test_items_inventory.reset();
    _menu_inventory_mode = MenuInventoryMode::CLOSED;
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->is_backpack_ui_open = false;
    _save_player_inventory_data();
}
