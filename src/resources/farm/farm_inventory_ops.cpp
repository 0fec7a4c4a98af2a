/*
 * Room and taking walk the inventories in list order after null and repeated entries are dropped.
 * Giving leans on a snapshot: Transaction saves the slots before the first unit is placed, and a
 * give that falls short is undone from it. A transaction that ends without a rollback simply keeps
 * what was changed.
 */
#include "src/resources/farm/farm_inventory_ops.hpp"

#include <algorithm>

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_lock_util.hpp"

namespace FarmInventoryOps {
namespace {
InventoryList distinct(const InventoryList& inventories) {
    InventoryList out;
    for (const auto& inv : inventories)
        if (inv && std::find(out.begin(), out.end(), inv) == out.end()) out.push_back(inv);
    return out;
}
} // namespace

int64_t count_item_across(const InventoryList& inventories, const ItemData* item) {
    return ForgeInventoryUtil::count_item(inventories, item);
}

int64_t count_pickup_capacity_across(const InventoryList& inventories, const ItemData* item) {
    if (item == nullptr) return 0;
    // A maximum below 1 counts as 1. With a maximum of 64, one free slot and a matching stack of
    // 50 give 64 + 14 = 78; a stack already above the maximum adds 0, not a negative number.
    const int64_t max = std::max<int64_t>(1, item->max_stack_size);
    int64_t room = 0;
    for (const auto& inv : distinct(inventories)) {
        for (const auto& slot : inv->slot_datas) {
            if (InventoryData::is_free_position(slot)) {
                room += item->stackable ? max : 1;
                continue;
            }
            if (!item->stackable || !slot->has_item()) continue;
            if (!ItemLockUtil::items_match(slot->get_item_data().get(), item)) continue;
            room += std::max<int64_t>(0, max - slot->get_quantity());
        }
    }
    return room;
}

bool try_consume_priority(const InventoryList& inventories, const ItemData* item, int64_t amount) {
    // Asking for nothing succeeds even with a null item; a null item with a positive amount fails.
    if (item == nullptr || amount <= 0) return amount <= 0;
    const InventoryList list = distinct(inventories);
    // The total is checked before the first take, because takes already made are not undone here.
    if (ForgeInventoryUtil::count_item(list, item) < amount) return false;
    int64_t left = amount;
    for (const auto& inv : list) {
        if (left <= 0) break;
        const int64_t take = std::min(left, ForgeInventoryUtil::count_item(inv, item));
        if (take > 0 && ForgeInventoryUtil::try_consume(inv, item, take)) left -= take;
    }
    return left <= 0;
}

bool give_all_or_nothing(const InventoryList& inventories, const std::shared_ptr<ItemData>& item, int64_t amount) {
    if (amount <= 0) return true;
    if (!item) return false;
    Transaction tx(inventories);
    if (ForgeInventoryUtil::give_priority(inventories, item, amount) >= amount) return true;
    tx.rollback();
    return false;
}

Transaction::Transaction(const InventoryList& inventories) {
    for (const auto& inv : distinct(inventories)) {
        Saved saved;
        saved.inventory = inv;
        saved.originals = inv->slot_datas;
        saved.copies.reserve(inv->slot_datas.size());
        for (const auto& slot : inv->slot_datas) saved.copies.push_back(slot ? slot->duplicate() : nullptr);
        _saved.push_back(std::move(saved));
    }
}

void Transaction::rollback() {
    for (Saved& saved : _saved) {
        for (size_t i = 0; i < saved.originals.size(); ++i) {
            // The saved contents go back into the same slot objects, so whoever holds a pointer to
            // one sees the old contents again; restoring only the pointer list would keep
            // quantities that were changed in place.
            if (saved.originals[i] && saved.copies[i]) *saved.originals[i] = *saved.copies[i];
        }
        saved.inventory->slot_datas = saved.originals;
        saved.inventory->emit_inventory_updated();
    }
}
} // namespace FarmInventoryOps
