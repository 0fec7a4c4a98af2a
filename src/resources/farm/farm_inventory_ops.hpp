#pragma once
// FarmInventoryOps: counting, room, taking and giving over the farm's ordered inventories (planting box
// first, then backpack), and a transaction that puts every slot back as it was.
//
// Why the transaction: room is counted the way the cost and room rules count it (a matching stack counts
// its free room, locked or not), but a locked stack takes no merge, so a give can place fewer units than
// the room promised. Every farm action that gives after it took something, or before it changes the farm
// record, runs inside a transaction and rolls the whole action back when the give falls short: the units
// it took return to the very slots they came from and nothing it gave stays behind.
//
// The farm's room rule counts as its cost rule does (a matching stack's free room, locked or not) and leans
// on the transaction for the rest; the counting and the single-inventory take are ForgeInventoryUtil's own.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/resources/forge/forge_inventory_util.hpp"

class InventoryData;
class ItemData;
class SlotData;

namespace FarmInventoryOps {
using InventoryList = ForgeInventoryUtil::InventoryList;

int64_t count_item_across(const InventoryList& inventories, const ItemData* item);
// How many of `item` still fit: a stackable item counts a full stack per free slot and each matching
// stack's free room; an unstackable one counts one per free slot.
int64_t count_pickup_capacity_across(const InventoryList& inventories, const ItemData* item);
// Takes `amount` units, the first inventories first; nothing unless all of it is held.
bool try_consume_priority(const InventoryList& inventories, const ItemData* item, int64_t amount);
// Places all `amount` units or, when they do not all fit, none (the inventories are left as they were).
bool give_all_or_nothing(const InventoryList& inventories, const std::shared_ptr<ItemData>& item, int64_t amount);

// Every slot of the inventories as it was when the transaction began; `rollback` restores them (the
// same slot objects, in the same places) and announces the change.
class Transaction {
public:
    explicit Transaction(const InventoryList& inventories);
    void rollback();

private:
    struct Saved {
        std::shared_ptr<InventoryData> inventory;
        std::vector<std::shared_ptr<SlotData>> originals;
        std::vector<std::shared_ptr<SlotData>> copies;
    };
    std::vector<Saved> _saved;
};
} // namespace FarmInventoryOps
