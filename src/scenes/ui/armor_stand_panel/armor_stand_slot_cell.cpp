/*
 * Sets up one empty cell, named after its kind ("SlotCell0" for kind 0), with the placeholder icon
 * assigned before refresh_item(nullptr) puts the cell in its empty state.
 */
#include "src/scenes/ui/armor_stand_panel/armor_stand_slot_cell.hpp"

#include "src/scenes/ui/inventory/equip_inventory.hpp"
#include "src/scenes/ui/inventory/equip_slot.hpp"

ArmorStandSlotCell::ArmorStandSlotCell(int64_t slot_kind)
    : PlacedGearSlotCell(slot_kind, DEFAULT_CELL_SIZE, EMPTY_HINT) {
    set_name("SlotCell" + std::to_string(slot_kind));
    if (_slot != nullptr) _slot->set_slot_type_icon(EquipInventory::slot_type_icon(slot_kind));
    refresh_item(nullptr);
}
