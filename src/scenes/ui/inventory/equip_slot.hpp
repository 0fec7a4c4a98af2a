#pragma once
// EquipSlot: an InventorySlot that shows, while empty, a placeholder picture of the armour kind that
// belongs there (`TypeIcon`). Equipment never stacks, so no count is shown; every shown item gets the
// star outline of its level; on phones only the `trade_host_inventory` mark swallows touches; its tooltip
// is given the item and the lock flag, not the slot record. Used by the equipment bar and by the armour
// stand and weapon rack panels, which set the placeholder from EquipInventory's table.

#include "src/scenes/ui/inventory/inventory_slot.hpp"

class Texture2D;

class EquipSlot : public InventorySlot {
    QM_CLASS(EquipSlot, InventorySlot)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/inventory/equip_slot";

    EquipSlot();

    void set_slot_type_icon(const Ref<Texture2D>& icon);
    TextureRect* get_type_icon() const { return _type_icon; }
    // Shows the record's item; none or an empty record clears the slot.
    void set_slot_data(const std::shared_ptr<SlotData>& slot_data) override;
    void clear_slot() override;
    void clear_slot_data() { clear_slot(); }

    void _gui_input(InputEvent& event) override;
    std::unique_ptr<Control> _make_custom_tooltip(const std::string& text) override;

private:
    TextureRect* _type_icon = nullptr;
    const ItemData* _equip_shown = nullptr;
    int64_t _equip_shown_star = -1;
    int64_t _equip_shown_enhance = -1;
};
