#pragma once
// PlacedGearSlotCell: one of the six cells of the armour stand and weapon rack panels. It shows the
// stored item in its "EquipSlot" (the equipment slot widget: icon, star outline, enhance glow) with the
// item's name in "HintLabel", or the empty hint. A left press or a touch counts once per 180 ms and emits
// `pressed` with the cell's key (a slot kind or a slot index).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"

class EquipSlot;
class ItemData;
class Label;

class PlacedGearSlotCell : public PanelContainer {
    QM_CLASS(PlacedGearSlotCell, PanelContainer)
public:
    static constexpr uint64_t CLICK_DEDUP_MSEC = 180;

    PlacedGearSlotCell(int64_t key, Vector2 cell_size, std::string empty_hint);

    int64_t get_key() const { return _key; }
    void set_key(int64_t key) { _key = key; }
    // Shows the item as a fresh one-unit slot, or the empty state for none.
    void refresh_item(const std::shared_ptr<ItemData>& item);
    Vector2 get_cell_size() const { return get_combined_minimum_size(); }
    EquipSlot* get_equip_slot() const { return _slot; }
    Label* get_hint_label() const { return _hint; }
    const std::string& get_empty_hint() const { return _empty_hint; }

    void _gui_input(InputEvent& event) override;

    Signal<int64_t> pressed;

protected:
    EquipSlot* _slot = nullptr;
    Label* _hint = nullptr;

private:
    int64_t _key = 0;
    std::string _empty_hint;
    bool _clicked_once = false;
    uint64_t _last_click_msec = 0;
};
