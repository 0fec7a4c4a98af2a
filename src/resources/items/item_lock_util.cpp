/*
 * Builds a text key that decides when two items count as the same, and uses it to query and change
 * the lock flags of inventory slots. Calls for a single slot end in set_slot_lock, after a chooser
 * entry has been resolved to an inventory and index. Calls for all equal stacks walk the given
 * inventories in set_matching_locks and compare keys. Both ways write is_locked on the slot itself
 * and announce an inventory update only when a flag really changed.
 */
#include "src/resources/items/item_lock_util.hpp"

#include <algorithm>
#include <charconv>

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/gear/gear_fields.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_services.hpp"

namespace {

constexpr int64_t MAX_STAR = 3;

// Never returns an empty text: the gear service's label comes first, then the item's name, then
// "item". Keys thus always have something in the label position.
std::string label_of(const ItemData& item) {
    std::string label = ItemServices::gear().identity_label(item);
    if (label.empty()) {
        label = item.name;
    }
    return label.empty() ? std::string("item") : label;
}

std::string star_part(const ItemData& item) {
    // Levels outside 0 to MAX_STAR share the key of the nearest bound: 7 gives ":3" and -1 gives
    // ":0".
    return std::string(":").append(std::to_string(std::clamp<int64_t>(item.star_level, 0, MAX_STAR)));
}

// The stored template path wins over the path of the wrapped base. With neither, the result is
// empty and the key keeps an empty part.
std::string affixed_template_path(const ItemData& item) {
    if (!item.template_item_path.empty()) {
        return item.template_item_path;
    }
    const ItemData* base = GearFields::wrapper_base(&item);
    return base != nullptr ? base->get_source_path() : std::string();
}

// Adds affix and quench count, so two pieces from one template differ once either differs. Path P,
// label L, no affix, quench count 2 and star 1 give "template:P:L:-:2:1".
std::string gear_key(const std::string& path, const ItemData& item) {
    std::string affix = GearFields::own_affix_id(&item);
    return "template:" + path + ":" + label_of(item) + ":" + (affix.empty() ? std::string("-") : affix) + ":" +
           std::to_string(std::max<int64_t>(0, item.forged_quench_count)) + star_part(item);
}

bool has_stack_of(const ItemLockUtil::InventoryList& inventories, const ItemData* item, bool locked) {
    if (!ItemLockUtil::can_lock_item(item)) {
        return false;
    }
    std::string key = ItemLockUtil::item_identity_key(item);
    for (const auto& inventory : inventories) {
        if (!inventory) continue;
        for (const auto& slot : inventory->slot_datas) {
            // The cheap tests on the slot come first, so a key is built only for occupied slots in
            // the wanted lock state.
            if (slot && slot->has_item() && slot->is_locked == locked &&
                ItemLockUtil::item_identity_key(slot->get_item_data().get()) == key) {
                return true;
            }
        }
    }
    return false;
}

// True means that the flag was flipped. A bad index, an empty slot, a coin or a slot already in
// the wanted state gives false and no update.
bool set_slot_lock(const std::shared_ptr<InventoryData>& inventory, int64_t index, bool locked) {
    if (!inventory || index < 0 || index >= static_cast<int64_t>(inventory->slot_datas.size())) {
        return false;
    }
    const auto& slot = inventory->slot_datas[static_cast<size_t>(index)];
    if (!slot || !slot->has_item() || slot->is_locked == locked) {
        return false;
    }
    if (!ItemLockUtil::can_lock_item(slot->get_item_data().get())) {
        return false;
    }
    slot->is_locked = locked;
    // Sent after the write, so listeners that read the slot see its new state.
    inventory->emit_inventory_updated();
    return true;
}

int set_matching_locks(const ItemLockUtil::InventoryList& inventories, const ItemData* item,
                       const std::string& given_key, bool locked) {
    // A given key takes precedence, and the item may then be null. With neither, the key is empty
    // and nothing is touched.
    std::string key = given_key.empty() ? ItemLockUtil::item_identity_key(item) : given_key;
    if (key.empty()) {
        return 0;
    }
    int changed_total = 0;
    for (const auto& inventory : inventories) {
        if (!inventory) continue;
        int changed = 0;
        for (const auto& slot : inventory->slot_datas) {
            // Slots already in the wanted state are skipped, so the total counts real changes
            // only.
            if (!slot || !slot->has_item() || slot->is_locked == locked) continue;
            const ItemData* slot_item = slot->get_item_data().get();
            if (!ItemLockUtil::can_lock_item(slot_item) || ItemLockUtil::item_identity_key(slot_item) != key) continue;
            slot->is_locked = locked;
            ++changed;
        }
        // One update per changed inventory, after all its slots are set, instead of one per slot.
        if (changed > 0) {
            inventory->emit_inventory_updated();
        }
        changed_total += changed;
    }
    return changed_total;
}

} // namespace

std::string ItemLockUtil::item_identity_key(const ItemData* item) {
    if (item == nullptr) {
        return "";
    }
    // Tested before the template path is looked at: consumables with the same label and star match
    // even when they come from different templates.
    if (dynamic_cast<const ItemDataConsumable*>(item) != nullptr) {
        return "consumable:" + label_of(*item) + star_part(*item);
    }
    if (auto wrapper = dynamic_cast<const ItemDataAffixedEquip*>(item)) {
        return "affixed_equip:" + affixed_template_path(*wrapper) + ":" + GearFields::resolve_affix_id(wrapper) + ":" +
               label_of(*wrapper) + star_part(*wrapper);
    }
    if (auto wrapper = dynamic_cast<const ItemDataAffixedTool*>(item)) {
        return "affixed_tool:" + affixed_template_path(*wrapper) + ":" + GearFields::resolve_affix_id(wrapper) + ":" +
               label_of(*wrapper) + star_part(*wrapper);
    }
    std::string path = item->get_template_path();
    // Without a template only label and star are left to compare.
    if (path.empty()) {
        return "name:" + label_of(*item) + star_part(*item);
    }
    bool tool = dynamic_cast<const ItemDataTool*>(item) != nullptr;
    bool equip = dynamic_cast<const ItemDataEquip*>(item) != nullptr;
    // Stackable goods are told apart by template alone; label and star level do not count.
    if (item->stackable && !tool && !equip) {
        return "stack:" + path;
    }
    if (tool || equip) {
        return gear_key(path, *item);
    }
    return "template:" + path + ":" + label_of(*item) + star_part(*item);
}

bool ItemLockUtil::items_match(const ItemData* a, const ItemData* b) {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    if (a == b) {
        return true;
    }
    // Any non-null item gets a key with a leading tag, so two items can't match on an empty key.
    return item_identity_key(a) == item_identity_key(b);
}

bool ItemLockUtil::can_lock_item(const ItemData* item) { return item != nullptr && !ItemData::is_coin_currency(item); }

bool ItemLockUtil::is_locked(const SlotData* slot) { return slot != nullptr && slot->is_locked; }

bool ItemLockUtil::has_unlocked_stack(const InventoryList& inventories, const ItemData* item) {
    return has_stack_of(inventories, item, false);
}

bool ItemLockUtil::has_locked_stack(const InventoryList& inventories, const ItemData* item) {
    return has_stack_of(inventories, item, true);
}

// Explicit fields outrank the key, which only fills in what is missing. With both indexes at -1,
// "inst:1:4" means slot 4 of the second inventory; with slot_idx 2 already set, the 4 is ignored.
SelectionTarget ItemLockUtil::resolve_selection_target(const InventoryList& inventories, const SelectionEntry& entry) {
    int64_t slot_idx = entry.slot_idx;
    int64_t inv_idx = entry.inv_idx;
    if (entry.key.rfind("inst:", 0) == 0) {
        std::vector<std::string> parts;
        size_t start = 0;
        while (true) {
            size_t colon = entry.key.find(':', start);
            parts.push_back(entry.key.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            // Leaves only after the last piece is stored, so text after the final colon is kept.
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
        if (parts.size() >= 3) {
            // A decimal whole number; anything else counts as no index.
            auto to_int = [](const std::string& text) -> int64_t {
                int64_t value = -1;
                auto result = std::from_chars(text.data(), text.data() + text.size(), value);
                return result.ec == std::errc() && result.ptr == text.data() + text.size() ? value : -1;
            };
            if (inv_idx < 0) inv_idx = to_int(parts[1]);
            if (slot_idx < 0) slot_idx = to_int(parts[2]);
        }
    }
    SelectionTarget target;
    if (slot_idx < 0) {
        return target;
    }
    std::shared_ptr<InventoryData> inventory = entry.inventory;
    // The index is used only when the entry brings no inventory of its own.
    if (!inventory && inv_idx >= 0 && inv_idx < static_cast<int64_t>(inventories.size())) {
        inventory = inventories[static_cast<size_t>(inv_idx)];
    }
    if (!inventory) {
        return target;
    }
    target.inventory = inventory;
    // The upper bound of the slot index is not checked here; set_slot_lock does that before it
    // reads the slot.
    target.slot_idx = slot_idx;
    return target;
}

bool ItemLockUtil::lock_slot_at(const std::shared_ptr<InventoryData>& inventory, int64_t slot_index) {
    return set_slot_lock(inventory, slot_index, true);
}

bool ItemLockUtil::unlock_slot_at(const std::shared_ptr<InventoryData>& inventory, int64_t slot_index) {
    return set_slot_lock(inventory, slot_index, false);
}

int ItemLockUtil::lock_selection_entry(const InventoryList& inventories, const SelectionEntry& entry) {
    SelectionTarget target = resolve_selection_target(inventories, entry);
    // Returns 1 or 0, so that the result adds up with the counts of the matching-stack calls.
    return !target.is_empty() && lock_slot_at(target.inventory, target.slot_idx) ? 1 : 0;
}

int ItemLockUtil::unlock_selection_entry(const InventoryList& inventories, const SelectionEntry& entry) {
    SelectionTarget target = resolve_selection_target(inventories, entry);
    return !target.is_empty() && unlock_slot_at(target.inventory, target.slot_idx) ? 1 : 0;
}

int ItemLockUtil::lock_matching_stacks(const InventoryList& inventories, const ItemData* item, const std::string& key) {
    return set_matching_locks(inventories, item, key, true);
}

int ItemLockUtil::unlock_matching_stacks(const InventoryList& inventories, const ItemData* item,
                                         const std::string& key) {
    return set_matching_locks(inventories, item, key, false);
}

std::string ItemLockUtil::append_locked_detail(const std::string& description, bool locked) {
    if (!locked) {
        // An unlocked item's text goes back untouched, outer white space included.
        return description;
    }
    auto is_space = [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    size_t begin = 0;
    size_t end = description.size();
    while (begin < end && is_space(static_cast<unsigned char>(description[begin]))) ++begin;
    while (end > begin && is_space(static_cast<unsigned char>(description[end - 1]))) --end;
    std::string trimmed = description.substr(begin, end - begin);
    std::string line = ItemServices::gear().translate(LOCK_DETAIL_LINE);
    // With the ends trimmed, exactly one blank line separates the text from the lock line. An
    // empty description gives the lock line alone.
    return trimmed.empty() ? line : trimmed + "\n\n" + line;
}
