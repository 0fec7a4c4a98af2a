/*
 * Moves slots between saved JSON and a live inventory, with ItemPersistence converting each slot.
 */
#include "src/resources/containers/container_slot_applier.hpp"

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_persistence.hpp"

void ContainerSlotApplier::apply_saved_slots(const std::shared_ptr<InventoryData>& inventory, const Json& saved) {
    if (!inventory || !saved.is_array()) {
        return;
    }
    // The inventory's size decides, so callers resize first: three saved slots in an inventory of
    // five leave the last two null.
    for (size_t i = 0; i < inventory->slot_datas.size(); ++i) {
        inventory->slot_datas[i] = i < saved.size() ? ItemPersistence::deserialize_slot(saved[i]) : nullptr;
    }
}

Json ContainerSlotApplier::serialize_slots(const std::vector<SlotRef>& slots) {
    return ItemPersistence::serialize_slots(slots);
}
