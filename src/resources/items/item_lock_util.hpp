#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/variant.hpp"

class ItemData;
class SlotData;
class InventoryData;

// One chosen entry as the item chooser (ItemSelectPopup) hands it back, and as the lock operations read
// it: the slot it stands for ("slot_idx" in the "inv_idx"-th inventory, or "inventory" itself, or a key
// "inst:<inv>:<slot>"), the item and its amount, and what the caller gave with it (a fish's size, a pet).
struct SelectionEntry {
    int64_t slot_idx = -1;
    int64_t inv_idx = -1;
    std::string key;
    std::shared_ptr<InventoryData> inventory;
    std::shared_ptr<ItemData> item;
    int64_t quantity = 0;
    std::string identity_key;
    double fish_weight_kg = 0.0;
    double fish_length_cm = 0.0;
    // The caller's pet record, nil without one.
    Variant pet;
    std::string pet_instance_id;
};

struct SelectionTarget {
    std::shared_ptr<InventoryData> inventory;
    int64_t slot_idx = -1;
    bool is_empty() const { return inventory == nullptr; }
};

// The one place that decides when two items are the same item, and the lock rules.
class ItemLockUtil {
public:
    static constexpr const char* LOCK_DETAIL_LINE = "【已锁定】无法出售或丢弃。";
    static constexpr const char* FORBIDDEN_MESSAGE = "已锁定的物品无法出售或丢弃";

    using InventoryList = std::vector<std::shared_ptr<InventoryData>>;

    // Built on demand, compared within one run, never saved.
    static std::string item_identity_key(const ItemData* item);
    static bool items_match(const ItemData* a, const ItemData* b);

    static bool can_lock_item(const ItemData* item);
    static bool is_locked(const SlotData* slot);
    static bool has_unlocked_stack(const InventoryList& inventories, const ItemData* item);
    static bool has_locked_stack(const InventoryList& inventories, const ItemData* item);

    static SelectionTarget resolve_selection_target(const InventoryList& inventories, const SelectionEntry& entry);
    static bool lock_slot_at(const std::shared_ptr<InventoryData>& inventory, int64_t slot_index);
    static bool unlock_slot_at(const std::shared_ptr<InventoryData>& inventory, int64_t slot_index);
    static int lock_selection_entry(const InventoryList& inventories, const SelectionEntry& entry);
    static int unlock_selection_entry(const InventoryList& inventories, const SelectionEntry& entry);
    static int lock_matching_stacks(const InventoryList& inventories, const ItemData* item,
                                    const std::string& key = "");
    static int unlock_matching_stacks(const InventoryList& inventories, const ItemData* item,
                                      const std::string& key = "");

    static std::string append_locked_detail(const std::string& description, bool locked);
};
