#include "src/resources/forge/forge_inventory_util.hpp"

#include <algorithm>

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_lock_util.hpp"

ForgeInventoryUtil::InventoryList ForgeInventoryUtil::_distinct(const InventoryList& inventories) {
    InventoryList out;
    for (const auto& inv : inventories) {
        if (inv && std::find(out.begin(), out.end(), inv) == out.end()) out.push_back(inv);
    }
    return out;
}

int64_t ForgeInventoryUtil::count_item(const std::shared_ptr<InventoryData>& inventory, const ItemData* item) {
    if (!inventory || item == nullptr) return 0;
    int64_t total = 0;
    for (const auto& slot : inventory->slot_datas) {
        if (slot && slot->has_item() && ItemLockUtil::items_match(slot->get_item_data().get(), item))
            total += std::max<int64_t>(0, slot->get_quantity());
    }
    return total;
}

int64_t ForgeInventoryUtil::count_item(const InventoryList& inventories, const ItemData* item) {
    int64_t total = 0;
    for (const auto& inv : _distinct(inventories)) total += count_item(inv, item);
    return total;
}

bool ForgeInventoryUtil::try_consume(const std::shared_ptr<InventoryData>& inventory, const ItemData* item,
                                     int64_t amount) {
    if (amount <= 0) return true;
    if (!inventory || item == nullptr || count_item(inventory, item) < amount) return false;
    int64_t left = amount;
    for (auto& slot : inventory->slot_datas) {
        if (left <= 0) break;
        if (!slot || !slot->has_item() || !ItemLockUtil::items_match(slot->get_item_data().get(), item)) continue;
        const int64_t take = std::min(left, slot->get_quantity());
        left -= take;
        if (take >= slot->get_quantity())
            slot = nullptr;
        else
            slot->set_quantity(slot->get_quantity() - take);
    }
    inventory->inventory_updated.emit(inventory.get());
    return true;
}

int64_t ForgeInventoryUtil::give_priority(const InventoryList& inventories, const std::shared_ptr<ItemData>& item,
                                          int64_t amount) {
    if (!item || amount <= 0) return 0;
    int64_t placed = 0;
    for (const auto& inv : _distinct(inventories)) {
        if (placed >= amount) break;
        const int64_t got = inv->pick_up_item(item, amount - placed);
        placed += std::max<int64_t>(0, got);
    }
    return placed;
}
