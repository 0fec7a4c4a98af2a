#pragma once
// The player manager's four persistent inventories (backpack, equipment, warehouse, planting box): which
// inventory each one is (registration, and the save chain that finds the live ones: the container
// service's globals during a session, else the game scene's player and containers, else the body bound
// to the manager, else the registered ones), the payload that carries them into every write of the
// profile behind the guard that keeps inventories not yet filled from wiping the saved ones, and the
// restores that fill them from the profile. Owned by the player manager, which hands these operations
// over under their own names.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"

class InventoryData;
class InventoryDataEquip;
class Node;
class PlayerInventoryHolder;
class PlayerManager;

class PersistentInventories {
public:
    using InventoryRef = std::shared_ptr<InventoryData>;
    using EquipRef = std::shared_ptr<InventoryDataEquip>;
    using TrashClearCallback = std::shared_ptr<std::function<void()>>;

    explicit PersistentInventories(PlayerManager& owner) : _owner(owner) {}

    void register_player_inventory(const InventoryRef& inventory);
    void register_equip_inventory(const EquipRef& inventory);
    void register_warehouse_inventory(const InventoryRef& inventory);
    void register_planting_box_inventory(const InventoryRef& inventory);
    void unregister_player_inventory(const InventoryRef& inventory);
    void unregister_equip_inventory(const EquipRef& inventory);
    void unregister_warehouse_inventory(const InventoryRef& inventory);
    void unregister_planting_box_inventory(const InventoryRef& inventory);
    InventoryRef get_registered_player_inventory() const;
    EquipRef get_registered_equip_inventory() const;
    InventoryRef get_registered_warehouse_inventory();
    InventoryRef get_registered_planting_box_inventory();
    std::shared_ptr<InventoryDataEquip> get_active_equip_inventory() const;
    std::vector<InventoryRef> get_farm_item_inventories(const InventoryRef& backpack);
    std::vector<InventoryRef> get_workbench_material_inventories(const InventoryRef& backpack);
    InventoryRef reset_blacksmith_shop_inventory();
    InventoryRef get_blacksmith_shop_inventory();
    // The callback is kept by identity (the same shared function object unregisters it).
    void register_player_trash_clear_callback(const TrashClearCallback& callback) {
        _player_trash_clear_callback = callback;
    }
    void unregister_player_trash_clear_callback(const TrashClearCallback& callback);
    void _clear_registered_player_trash_ui();
    Node* _resolve_game_persistent_inventory_host() const;
    PlayerInventoryHolder* _resolve_live_player_from_game_host() const;
    InventoryRef _resolve_game_persistent_warehouse_inventory() const;
    InventoryRef _resolve_game_persistent_planting_box_inventory() const;
    void _sync_persistent_inventories_from_active_scene();
    void _align_save_inventory_registration();
    bool _has_registered_inventories_for_save();
    InventoryRef _resolve_save_player_inventory();
    EquipRef _resolve_save_equip_inventory();
    InventoryRef _resolve_save_warehouse_inventory();
    InventoryRef _resolve_save_planting_box_inventory();

    // ------------------------------------------------------------------------------------------ payload
    Json build_inventory_save_payload(const InventoryRef& player_inventory, const EquipRef& equip_inventory,
                                      const InventoryRef& warehouse_inventory = nullptr,
                                      const InventoryRef& planting_box_inventory = nullptr);
    Json _protect_empty_persistent_slots_payload(const Json& payload);
    Json _build_registered_inventory_payload();
    void _merge_registered_inventories_into_persisted_profile();
    bool persist_menu_inventories(const EquipRef& equip_inventory, const InventoryRef& player_inventory = nullptr,
                                  const InventoryRef& warehouse_inventory = nullptr,
                                  const InventoryRef& planting_box_inventory = nullptr);
    bool persist_player_inventories_immediately(PlayerInventoryHolder* player = nullptr, bool force_sync = false);
    bool apply_profile_inventories_from_data(const Json& data);
    bool apply_persisted_inventory_to_registered();
    void reapply_planting_box_slots_from_profile();
    void reconcile_empty_persistent_containers_from_profile();
    void _reconcile_empty_persistent_containers_from_profile() { reconcile_empty_persistent_containers_from_profile(); }
    void _heal_empty_persistent_containers_from_profile_if_mismatch();
    bool verify_persistent_inventories_match_profile();
    bool _verify_cloud_inventory_restored(const Json& profile);
    void _emit_persistent_inventory_refresh();
    void _apply_profile_slots_to_inventory(const InventoryRef& inventory, const Json& saved);
    void _apply_profile_slots_to_empty_persistent_containers();

    // The kept references themselves, without the container service's globals.
    const InventoryRef& kept_player_inventory() const { return _registered_player_inventory; }
    const InventoryRef& kept_warehouse_inventory() const { return _registered_warehouse_inventory; }

private:
    PlayerManager& _owner;
    InventoryRef _registered_player_inventory;
    EquipRef _registered_equip_inventory;
    InventoryRef _registered_warehouse_inventory;
    InventoryRef _registered_planting_box_inventory;
    TrashClearCallback _player_trash_clear_callback;
};
