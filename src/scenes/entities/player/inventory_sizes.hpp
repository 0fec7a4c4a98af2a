#pragma once
// The sizes of the backpack, the warehouse and the planting box: worked out from the profile (never below
// 32, never above the slot cap), brought to the live inventories without dropping an item, changed on
// request with a signal, the repairs that keep saved sizes in step with saved slot lists, the one-time
// warehouse cap repair, and the one-time starter sword for a new player's empty backpack. Owned by the
// player manager, which hands these operations over under their own names.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"

class InventoryData;
class PlayerManager;

class InventorySizes {
public:
    using InventoryRef = std::shared_ptr<InventoryData>;

    explicit InventorySizes(PlayerManager& owner) : _owner(owner) {}

    int64_t get_backpack_size();
    int64_t get_warehouse_size();
    int64_t get_planting_box_size();
    bool apply_backpack_size_to(const InventoryRef& inventory);
    bool apply_warehouse_size_to(const InventoryRef& inventory);
    bool apply_planting_box_size_to(const InventoryRef& inventory);
    bool try_set_backpack_size(int64_t new_size, const InventoryRef& inventory = nullptr);
    bool try_set_warehouse_size(int64_t new_size, const InventoryRef& inventory = nullptr);
    bool add_backpack_slots(int64_t amount, const InventoryRef& inventory = nullptr);
    bool add_warehouse_slots(int64_t amount, const InventoryRef& inventory = nullptr);
    void repair_persisted_backpack_size();
    void repair_persisted_warehouse_size();
    static int64_t _infer_backpack_size_from_profile(const Json& profile);
    static int64_t _infer_warehouse_size_from_profile(const Json& profile);
    bool repair_warehouse_size_cap_once();
    // Brings the kept warehouse down to `target` slots without losing an item: items stored past it move
    // into free slots below it, and the warehouse keeps as many slots as it still needs. Answers its size.
    int64_t _trim_registered_warehouse_inventory_to_cap(int64_t target);
    bool is_starter_sword_granted();
    bool grant_starter_sword_if_needed(const InventoryRef& inventory);

private:
    bool _apply_size_to(const InventoryRef& inventory, int64_t size);
    bool _try_set_size(bool backpack, int64_t new_size, const InventoryRef& given);

    PlayerManager& _owner;
};
