/*
 * Places item slots in a chest and builds the slots and gear copies that go into it. Loot code
 * makes a slot with slot_of, passing gear through duplicate_gear first, and hands it to place,
 * which keeps the chest's slots and used flags in step.
 */
#include "src/resources/world/chest_slots.hpp"

#include <algorithm>

#include "engine/core/rng.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_data.hpp"

namespace ChestSlots {

void place(Chest& chest, std::shared_ptr<SlotData> slot, RandomNumberGenerator& rng) {
    if (slot == nullptr) return;
    // Returning here on a full chest spends no draws, and it guarantees that the scan below finds
    // a position, so the index can't stay -1.
    if (std::all_of(chest.used.begin(), chest.used.end(), [](bool u) { return u; })) return;
    int at = -1;
    for (int i = 0; i < PLACE_DRAWS && at < 0; ++i) {
        const int pos = int(rng.randi_range(0, SLOT_COUNT - 1));
        if (!chest.used[size_t(pos)]) at = pos;
    }
    // With one free slot left, a draw hits it only once in 32, so after 12 misses the lowest free
    // index is taken.
    if (at < 0)
        for (int i = 0; i < SLOT_COUNT && at < 0; ++i)
            if (!chest.used[size_t(i)]) at = i;
    chest.used[size_t(at)] = true;
    chest.slots[size_t(at)] = std::move(slot);
}

std::shared_ptr<SlotData> slot_of(std::shared_ptr<ItemData> item, int64_t quantity) {
    if (item == nullptr) return nullptr;
    return std::make_shared<SlotData>(std::move(item), std::max<int64_t>(1, quantity));
}

std::shared_ptr<ItemData> duplicate_gear(const std::shared_ptr<ItemData>& item) {
    if (item == nullptr) return nullptr;
    std::shared_ptr<ItemData> copy = item->duplicate_item(true);
    if (copy == nullptr) return nullptr;
    auto own_or_template = [&item] {
        const std::string own = item->get_source_path();
        return own.empty() ? item->template_item_path : own;
    };
    // The wrappers are tested before plain gear so that the base's path wins. A wrapper whose base
    // is missing or has no path takes the source's template path; its own file path isn't
    // consulted.
    if (const auto* tool = dynamic_cast<const ItemDataAffixedTool*>(item.get())) {
        const std::string base = tool->base_tool != nullptr ? tool->base_tool->get_source_path() : std::string();
        copy->template_item_path = base.empty() ? item->template_item_path : base;
    } else if (const auto* equip = dynamic_cast<const ItemDataAffixedEquip*>(item.get())) {
        const std::string base = equip->base_equip != nullptr ? equip->base_equip->get_source_path() : std::string();
        copy->template_item_path = base.empty() ? item->template_item_path : base;
    } else if (dynamic_cast<const ItemDataEquip*>(item.get()) != nullptr ||
               dynamic_cast<const ItemDataTool*>(item.get()) != nullptr) {
        copy->template_item_path = own_or_template();
    }
    return copy;
}

} // namespace ChestSlots
