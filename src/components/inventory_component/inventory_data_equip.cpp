/*
 * Restricts the general slot list to six fixed positions, where the equipment kind an item
 * resolves to decides the one index that takes it. Grabbing, dropping and using first force the
 * list to six entries, then either refuse or hand on. Both drops share one fit test, and using an
 * equipped item moves it to the player's backpack.
 */
#include "src/components/inventory_component/inventory_data_equip.hpp"

#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_services.hpp"

void InventoryDataEquip::ensure_slot_count() { slot_datas.resize(static_cast<size_t>(SLOT_COUNT)); }

bool InventoryDataEquip::is_equip_item(const ItemData* item) {
    return dynamic_cast<const ItemDataEquip*>(item) != nullptr ||
           dynamic_cast<const ItemDataAffixedEquip*>(item) != nullptr;
}

// A failed resolve needs no check of its own: dynamic_cast on a null pointer yields null, so every
// test falls through to -1.
int64_t InventoryDataEquip::slot_index_for_item(const ItemData* item) {
    if (item == nullptr) return -1;
    const ItemDataEquip* equip = ItemServices::gear().resolve_equip(*item);
    if (dynamic_cast<const ItemDataEquipHelmet*>(equip)) return HELMET;
    if (dynamic_cast<const ItemDataEquipArmor*>(equip)) return ARMOR;
    if (dynamic_cast<const ItemDataEquipNecklace*>(equip)) return NECKLACE;
    if (dynamic_cast<const ItemDataEquipGloves*>(equip)) return GLOVES;
    if (dynamic_cast<const ItemDataEquipPants*>(equip)) return PANTS;
    if (dynamic_cast<const ItemDataEquipShoes*>(equip)) return SHOES;
    return -1;
}

bool InventoryDataEquip::organize_slots(int64_t) { return false; }

SlotRef InventoryDataEquip::grab_slot_data(int64_t index) {
    ensure_slot_count();
    return InventoryData::grab_slot_data(index);
}

SlotRef InventoryDataEquip::_fitting_single(const SlotRef& grabbed, int64_t index) const {
    if (!grabbed || !grabbed->has_item() || !is_equip_item(grabbed->get_item_data().get())) return nullptr;
    if (slot_index_for_item(grabbed->get_item_data().get()) != index) return nullptr;
    return grabbed;
}

SlotRef InventoryDataEquip::drop_slot_data(SlotRef grabbed, int64_t index) {
    ensure_slot_count();
    // A misfit returns the very slot object that came in, so the caller still holds it; gloves
    // dropped on index 0 resolve to 3 and end here.
    if (!_fitting_single(grabbed, index)) return grabbed;
    SlotRef single = grabbed->duplicate();
    single->set_quantity(1);
    return InventoryData::drop_slot_data(single, index);
}

SlotRef InventoryDataEquip::drop_single_slot_data(SlotRef grabbed, int64_t index) {
    ensure_slot_count();
    if (!_fitting_single(grabbed, index)) return grabbed;
    SlotRef single = grabbed->duplicate();
    single->set_quantity(1);
    return InventoryData::drop_single_slot_data(single, index);
}

void InventoryDataEquip::use_slot_data(int64_t index) {
    ensure_slot_count();
    SlotRef slot = get_slot(index);
    if (!slot || !slot->has_item()) return;
    PlayerManagerHooks* manager = ItemServices::player_manager();
    PlayerInventoryHolder* player = manager != nullptr ? manager->get_player() : nullptr;
    if (player == nullptr || !player->is_holder_valid()) return;
    std::shared_ptr<InventoryData> backpack = player->get_inventory_data();
    if (!backpack || backpack.get() == this) return;
    // The position is cleared only after the backpack reports success. The index is in range,
    // because get_slot gives none outside the list.
    if (backpack->pick_up_slot_data(slot)) {
        slot_datas[static_cast<size_t>(index)] = nullptr;
        emit_inventory_updated();
    }
}

// The resize must come last, since a template brings its own slot count: 8 slots lose the final
// two, 4 gain two empty ones.
void InventoryDataEquip::read_template(const Json& data) {
    InventoryData::read_template(data);
    ensure_slot_count();
}
