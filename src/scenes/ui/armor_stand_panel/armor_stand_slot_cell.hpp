#pragma once
// ArmorStandSlotCell: a cell of the armour stand panel, keyed by its slot kind; an empty cell shows the
// equipment bar's placeholder of its kind.

#include "src/scenes/ui/placed_gear_panel/placed_gear_slot_cell.hpp"

class ArmorStandSlotCell : public PlacedGearSlotCell {
    QM_CLASS(ArmorStandSlotCell, PlacedGearSlotCell)
public:
    static constexpr Vector2 DEFAULT_CELL_SIZE{100.0f, 46.0f};
    static constexpr const char* EMPTY_HINT = "点击放入";

    explicit ArmorStandSlotCell(int64_t slot_kind = 0);
    int64_t get_slot_kind() const { return get_key(); }
};
