#pragma once
// ForgeInventoryUtil: costs and rewards over an ordered list of inventories, first entry first. Items
// match by their identity (ItemLockUtil::items_match); locked stacks count and are spent like others.
// Null entries, and an inventory listed twice, are skipped.

#include <cstdint>
#include <memory>
#include <vector>

class InventoryData;
class ItemData;

class ForgeInventoryUtil {
public:
    ForgeInventoryUtil() = delete;
    using InventoryList = std::vector<std::shared_ptr<InventoryData>>;

    // Units of `item` held in one inventory (0 for a null one).
    static int64_t count_item(const std::shared_ptr<InventoryData>& inventory, const ItemData* item);
    static int64_t count_item(const InventoryList& inventories, const ItemData* item);
    // Takes `amount` units from one inventory, lowest slot first; nothing is taken when it holds fewer.
    // An amount of 0 or less is paid at once.
    static bool try_consume(const std::shared_ptr<InventoryData>& inventory, const ItemData* item, int64_t amount);
    // Places `amount` units of `item`, the first inventories first. Answers the units placed: what fits
    // stays placed when not everything fits.
    static int64_t give_priority(const InventoryList& inventories, const std::shared_ptr<ItemData>& item,
                                 int64_t amount);
    // Whether all `amount` units were placed.
    static bool try_give_priority(const InventoryList& inventories, const std::shared_ptr<ItemData>& item,
                                  int64_t amount) {
        return amount <= 0 || give_priority(inventories, item, amount) >= amount;
    }

private:
    static InventoryList _distinct(const InventoryList& inventories);
};
