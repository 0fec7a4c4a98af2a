// MainMenu: the menu's persistent inventories, the save backup refresh and the damaged-save offer.
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/platform_config/platform_config.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/chest/chest.hpp"
#include "src/scenes/ui/duanwu_event_panel/duanwu_event_panel.hpp"
#include "src/scenes/ui/gift_redeem_panel/gift_redeem_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/main_menu/kept_confirm_dialog.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

void MainMenu::_setup_menu_inventory() {
    InventoryContainerManager* containers = autoload<InventoryContainerManager>();
    PlayerManager* manager = autoload<PlayerManager>();
    if (containers == nullptr || manager == nullptr) return;
    // 1. Backpack and equipment, the backpack at its size.
    _player_inventory = containers->get_backpack();
    _equip_inventory = containers->get_equip();
    if (_player_inventory) {
        manager->apply_backpack_size_to(_player_inventory);
        containers->register_backpack(_player_inventory);
    }
    if (_equip_inventory) containers->register_equip(_equip_inventory);
    // 2. A fresh blacksmith shop, which only the forge's shop button shows.
    if (get_panel(MenuPanel::FORGE) != nullptr) _blacksmith_shop_inventory = manager->reset_blacksmith_shop_inventory();
    // 3-4. Warehouse and planting box.
    _warehouse_inventory = containers->ensure_warehouse();
    if (_warehouse_inventory) containers->register_warehouse(_warehouse_inventory);
    if (_warehouse_chest != nullptr) _warehouse_chest->set_inventory_data(_warehouse_inventory);
    _ensure_menu_planting_box_inventory();
    if (_planting_box_inventory) containers->register_planting_box(_planting_box_inventory);
    // 5. All four with the player manager.
    containers->register_all_with_player_manager();
    // 6. The size signals, once.
    if (!_size_signals_connected) {
        _size_signals_connected = true;
        manager->backpack_size_changed.connect(
            [this](int64_t) {
                if (PlayerManager* m = autoload<PlayerManager>(); m && _player_inventory)
                    m->apply_backpack_size_to(_player_inventory);
            },
            this);
        manager->warehouse_size_changed.connect(
            [this](int64_t) {
                InventoryContainerManager* c = autoload<InventoryContainerManager>();
                PlayerManager* m = autoload<PlayerManager>();
                if (c == nullptr || m == nullptr) return;
                std::shared_ptr<InventoryData> warehouse = c->get_warehouse();
                if (!warehouse) return;
                _warehouse_inventory = warehouse;
                m->apply_warehouse_size_to(warehouse);
            },
            this);
    }
    // 7-9. The view gets the backpack and the equipment, clears its bin with the player manager, keeps
    // items out of the world and closes on a click outside.
    if (_inventory_ui != nullptr) {
        _inventory_ui->set_player_inventory_data(_player_inventory);
        _inventory_ui->set_equip_inventory_data(_equip_inventory);
        InventoryInterface* view = _inventory_ui;
        if (!_trash_clear_callback) {
            WeakRef<InventoryInterface> weak(view);
            _trash_clear_callback = std::make_shared<std::function<void()>>([weak] {
                if (InventoryInterface* v = weak.get()) v->clear_player_trash();
            });
            manager->register_player_trash_clear_callback(_trash_clear_callback);
        }
        view->set_allow_world_drop(false);
        view->set_close_on_outside_click(true);
    }
    // 10-11. Autosave, then the reconcile with the saved profile.
    _bind_inventory_save_signals();
    manager->reload_complete_profile_after_scene_enter();
    // 12.
    _refresh_menu_inventory_ui();
}

void MainMenu::_bind_inventory_save_signals() {
    if (InventoryContainerManager* containers = autoload<InventoryContainerManager>()) {
        containers->set_autosave_enabled(_inventory_autosave_enabled);
        containers->bind_persistent_autosave();
    }
}

void MainMenu::_disconnect_inventory_save_signals() {
    if (InventoryContainerManager* containers = autoload<InventoryContainerManager>())
        containers->set_autosave_enabled(false);
}

void MainMenu::_refresh_menu_inventory_ui() {
    _hand_inventories_to_panels();
    if (_inventory_ui == nullptr) return;
    _inventory_ui->set_player_inventory_data(_player_inventory);
    _inventory_ui->set_equip_inventory_data(_equip_inventory);
    if (_warehouse_chest != nullptr) _warehouse_chest->set_inventory_data(_warehouse_inventory);
    if (Chest* chest = _planting_box_chest.get()) chest->set_inventory_data(_planting_box_inventory);
    if (_menu_inventory_mode == MenuInventoryMode::WAREHOUSE && _warehouse_chest != nullptr)
        _inventory_ui->set_external_inventory(_warehouse_chest);
    if (_menu_inventory_mode == MenuInventoryMode::FARM && _planting_box_chest.get() != nullptr)
        _inventory_ui->set_external_inventory(_planting_box_chest.get());
}

void MainMenu::_hand_inventories_to_panels() {
    if (GiftRedeemPanel* gift = get_gift_panel())
        gift->set_inventories(_player_inventory, _warehouse_inventory, _equip_inventory);
    if (DuanwuEventPanel* duanwu = get_duanwu_panel())
        duanwu->set_inventories(_player_inventory, _warehouse_inventory, _equip_inventory);
    _hand_inventories_to_advert_panels();
}

bool MainMenu::_save_player_inventory_data() {
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr || !_player_inventory || !_equip_inventory || !_warehouse_inventory) return false;
    return manager->persist_menu_inventories(_equip_inventory, _player_inventory, _warehouse_inventory,
                                             _planting_box_inventory);
}

void MainMenu::_reset_blacksmith_shop_inventory() {
    if (get_panel(MenuPanel::FORGE) == nullptr) return;
    if (PlayerManager* manager = autoload<PlayerManager>())
        _blacksmith_shop_inventory = manager->reset_blacksmith_shop_inventory();
}

// ------------------------------------------------------------------------------------------------ backup

void MainMenu::_create_save_backup() {
    // On the store's writer thread, after the writes before it: a save that does not read as a profile,
    // or one no newer than the backup, leaves the backup as it is.
    if (ProfileStorageManager* store = autoload<ProfileStorageManager>()) store->refresh_backup();
}

void MainMenu::_on_backup_restore_available() {
    PanelConfirmDialog* dialog = _backup_confirm_dialog.get();
    if (dialog != nullptr && dialog->is_visible()) return;
    if (dialog == nullptr) {
        dialog = KeptConfirmDialog::create(this, "BackupConfirmDialog", "BackupConfirmLayer");
        if (dialog == nullptr) return;
        _backup_confirm_dialog = WeakRef<PanelConfirmDialog>(dialog);
        dialog->confirmed.connect([this] { _on_backup_restore_confirmed(); }, this);
        dialog->cancelled.connect([this] { _on_backup_restore_cancelled(); }, this);
    }
    // Only a click on one of its buttons answers it, and it stays above whatever opens meanwhile (the
    // guide's first greeting). It says whether the save is damaged or not there at all.
    ProfileStorageManager* store = autoload<ProfileStorageManager>();
    const bool missing = store != nullptr && store->is_offered_save_missing();
    KeptConfirmDialog::show(dialog, BACKUP_TITLE, missing ? BACKUP_MESSAGE_MISSING : BACKUP_MESSAGE, BACKUP_CONFIRM,
                            KeptConfirmDialog::Answer::BUTTONS_ONLY);
}

void MainMenu::_on_backup_restore_confirmed() {
    ProfileStorageManager* store = autoload<ProfileStorageManager>();
    if (store != nullptr && store->restore_from_backup()) {
        _setup_menu_inventory();
        _refresh_menu_inventory_ui();
        _apply_progression_on_menu_enter();
        _setup_carousel();
        _notify(MSG_BACKUP_RESTORED, GameNotificationHub::SUCCESS);
        return;
    }
    _notify(MSG_BACKUP_RESTORE_FAILED, GameNotificationHub::WARNING);
}

void MainMenu::_on_backup_restore_cancelled() {
    ProfileStorageManager* store = autoload<ProfileStorageManager>();
    if (store == nullptr) return;
    std::string kept_as;
    if (!store->clear_corruption_fallback(&kept_as)) {
        // The backup could not be set aside: a blank start would in time write over it, so none begins
        // and the question stands again.
        _notify(MSG_BACKUP_NOT_KEPT, GameNotificationHub::WARNING);
        _on_backup_restore_available();
        return;
    }
    _notify(MSG_BACKUP_DECLINED, GameNotificationHub::WARNING);
    if (!kept_as.empty()) {
        GameNotificationHub::toast(
            TextFormat::fill(LocaleManager::tr(MSG_BACKUP_KEPT_ASIDE), {FileAccess::globalize(kept_as)}),
            GameNotificationHub::INFO, BACKUP_KEPT_TOAST_SEC);
    }
}
