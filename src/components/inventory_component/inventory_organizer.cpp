/*
 * Packs an inventory from position keep onward: equal stackable items are merged, sorted and split
 * into stacks, followed by the sorted single items and then the slots with unreadable entries. The
 * new list is built beside the old one and replaces it only if it fits and differs, so a false
 * result leaves the inventory as it was. Identity keys decide what merges, sort keys decide the
 * order.
 */
#include "src/components/inventory_component/inventory_organizer.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_lock_util.hpp"

// The last resort is the object's address, so items without any path merge only when their slots
// share the same object, and such a key means nothing after this run.
std::string InventoryOrganizer::stack_identity(const ItemData* item) {
    if (item == nullptr) return "";
    if (dynamic_cast<const ItemDataConsumable*>(item) != nullptr) return ItemLockUtil::item_identity_key(item);
    if (!item->get_source_path().empty()) return item->get_source_path();
    if (!item->template_item_path.empty()) return item->template_item_path;
    return std::to_string(reinterpret_cast<uintptr_t>(item));
}

int InventoryOrganizer::category_rank(const ItemData* item) {
    if (dynamic_cast<const ItemDataEquip*>(item) != nullptr) return 3;
    if (dynamic_cast<const ItemDataTool*>(item) != nullptr) return 2;
    if (dynamic_cast<const ItemDataConsumable*>(item) != nullptr) return 1;
    return 0;
}

// The rank leads, so unranked items come first and equipment last: a consumable named "Apple"
// gives "001_Apple". The null key "zzz" sorts after any digit.
std::string InventoryOrganizer::sort_key(const ItemData* item) {
    if (item == nullptr) return "zzz";
    char rank[8];
    std::snprintf(rank, sizeof(rank), "%03d", category_rank(item));
    return std::string(rank) + "_" + (!item->name.empty() ? item->name : stack_identity(item));
}

namespace {

struct Group {
    std::shared_ptr<ItemData> item;
    bool locked = false;
    std::string custom_name;
    int64_t total = 0;
};

// Only a null pointer counts as empty. A slot object without an item counts as filled, so
// replacing it with null is seen as a change.
bool same_layout(const std::vector<SlotRef>& a, const std::vector<SlotRef>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        bool a_empty = !a[i];
        bool b_empty = !b[i];
        if (a_empty != b_empty) return false;
        if (a_empty) continue;
        if (InventoryOrganizer::stack_identity(a[i]->get_item_data().get()) !=
                InventoryOrganizer::stack_identity(b[i]->get_item_data().get()) ||
            a[i]->get_quantity() != b[i]->get_quantity()) {
            return false;
        }
    }
    return true;
}

} // namespace

bool InventoryOrganizer::organize(InventoryData* inventory, int64_t keep) {
    if (inventory == nullptr || dynamic_cast<InventoryDataEquip*>(inventory) != nullptr ||
        inventory->slot_datas.empty()) {
        return false;
    }
    const std::vector<SlotRef>& old_slots = inventory->slot_datas;
    int64_t count = static_cast<int64_t>(old_slots.size());
    // Clamped so that the loop start and the iterator arithmetic further down stay inside the
    // list.
    keep = std::clamp<int64_t>(keep, 0, count);

    std::vector<Group> groups;
    std::map<std::string, size_t> group_index;
    std::vector<SlotRef> singles;
    // Slots that keep an unreadable saved entry, and stacks that carry fish stats, are moved as
    // they are: merging would lose what they hold.
    std::vector<SlotRef> kept_as_is;
    for (int64_t i = keep; i < count; ++i) {
        const SlotRef& slot = old_slots[static_cast<size_t>(i)];
        // Must run before the item test, because such a slot may have no item and would then be
        // skipped and lost from the new list.
        if (slot && slot->holds_unreadable_entry()) {
            kept_as_is.push_back(slot);
            continue;
        }
        if (!slot || !slot->has_item() || slot->get_quantity() < 1) continue;
        const auto& item = slot->get_item_data();
        if (item->stackable && !slot->has_fish_stats()) {
            // Lock state and custom name are part of the key, so a locked stack does not merge
            // with an unlocked one of the same item.
            std::string key =
                stack_identity(item.get()) + "|L" + (slot->is_locked ? "1" : "0") + "|C" + slot->custom_name;
            auto found = group_index.find(key);
            if (found == group_index.end()) {
                group_index.emplace(key, groups.size());
                groups.push_back(Group{item, slot->is_locked, slot->custom_name, slot->get_quantity()});
            } else {
                groups[found->second].total += slot->get_quantity();
            }
        } else {
            singles.push_back(slot->duplicate());
        }
    }
    // Stable, so groups with equal sort keys keep the order in which their first slots were met.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return sort_key(a.item.get()) < sort_key(b.item.get()); });
    std::stable_sort(singles.begin(), singles.end(), [](const SlotRef& a, const SlotRef& b) {
        return sort_key(a->get_item_data().get()) < sort_key(b->get_item_data().get());
    });

    std::vector<SlotRef> packed;
    for (const Group& group : groups) {
        // A limit below 1 is raised to 1; with 0 the remainder would not shrink and the loop would
        // not end. At a limit of 99, 250 units become 99, 99 and 52.
        int64_t per_slot = std::max<int64_t>(1, group.item->max_stack_size);
        int64_t left = group.total;
        while (left > 0) {
            auto slot = std::make_shared<SlotData>();
            slot->set_item_data(group.item);
            slot->set_quantity(std::min(left, per_slot));
            slot->is_locked = group.locked;
            slot->custom_name = group.custom_name;
            left -= slot->get_quantity();
            packed.push_back(slot);
        }
    }
    packed.insert(packed.end(), singles.begin(), singles.end());
    packed.insert(packed.end(), kept_as_is.begin(), kept_as_is.end());
    // Splitting an oversized stack can need more positions than it had, so the result may not fit;
    // nothing has been written to the inventory yet.
    if (static_cast<int64_t>(packed.size()) > count - keep) {
        return false;
    }
    std::vector<SlotRef> new_slots(old_slots.begin(), old_slots.begin() + keep);
    new_slots.insert(new_slots.end(), packed.begin(), packed.end());
    new_slots.resize(static_cast<size_t>(count));
    if (same_layout(old_slots, new_slots)) {
        return false;
    }
    // old_slots refers to this same vector, so from here on it no longer shows the old layout.
    inventory->slot_datas = std::move(new_slots);
    inventory->emit_inventory_updated();
    return true;
}
