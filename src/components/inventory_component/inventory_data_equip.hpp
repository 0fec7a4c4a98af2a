#pragma once

#include "src/components/inventory_component/inventory_data.hpp"

// The six-slot equipment bar; slot i takes only equipment of kind i, one unit each.
class InventoryDataEquip : public InventoryData {
    QM_CLASS(InventoryDataEquip, InventoryData)

public:
    static constexpr int64_t SLOT_COUNT = 6;
    enum SlotKind : int64_t {
        HELMET = 0,
        ARMOR = 1,
        NECKLACE = 2,
        GLOVES = 3,
        PANTS = 4,
        SHOES = 5,
    };

    // Pads with empty slots or cuts to exactly six, without announcing.
    void ensure_slot_count();
    // The slot index for an item (an affixed wrapper by the equipment it resolves to), else -1.
    static int64_t slot_index_for_item(const ItemData* item);
    // Equipment or an affixed equipment wrapper.
    static bool is_equip_item(const ItemData* item);

    bool organize_slots(int64_t keep = 0) override;
    SlotRef grab_slot_data(int64_t index) override;
    SlotRef drop_slot_data(SlotRef grabbed, int64_t index) override;
    SlotRef drop_single_slot_data(SlotRef grabbed, int64_t index) override;
    void use_slot_data(int64_t index) override;
    void read_template(const Json& data) override;

protected:
    std::shared_ptr<InventoryData> make_empty() const override { return std::make_shared<InventoryDataEquip>(); }

private:
    // The slot to drop, or none when the grabbed slot does not fit `index`.
    SlotRef _fitting_single(const SlotRef& grabbed, int64_t index) const;
};
