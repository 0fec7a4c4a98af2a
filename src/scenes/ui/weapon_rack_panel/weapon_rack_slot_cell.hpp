#pragma once
// WeaponRackSlotCell: a cell of the weapon rack panel, keyed by its slot index.

#include "src/scenes/ui/placed_gear_panel/placed_gear_slot_cell.hpp"

class WeaponRackSlotCell : public PlacedGearSlotCell {
    QM_CLASS(WeaponRackSlotCell, PlacedGearSlotCell)
public:
    static constexpr Vector2 DEFAULT_CELL_SIZE{64.0f, 46.0f};
    static constexpr const char* EMPTY_HINT = "点击放入武器";

    explicit WeaponRackSlotCell(int64_t slot_index = 0)
        : PlacedGearSlotCell(slot_index, DEFAULT_CELL_SIZE, EMPTY_HINT) {
        set_name("SlotCell" + std::to_string(slot_index));
    }
    int64_t get_slot_index() const { return get_key(); }
};
