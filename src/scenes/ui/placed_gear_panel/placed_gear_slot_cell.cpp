/*
 * Builds a pressable cell from an item slot and a text label, and repaints both when it is handed
 * an item or none. The row, slot and label ignore the mouse, so presses land on the cell, which
 * answers with a signal carrying its key. The cell only reports the press and changes no inventory
 * itself; its owner must call the refresh to show a new state.
 */
#include "src/scenes/ui/placed_gear_panel/placed_gear_slot_cell.hpp"

#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/ui/inventory/equip_slot.hpp"

PlacedGearSlotCell::PlacedGearSlotCell(int64_t key, Vector2 cell_size, std::string empty_hint)
    : _key(key), _empty_hint(std::move(empty_hint)) {
    set_mouse_filter(MOUSE_FILTER_STOP);
    set_custom_minimum_size(cell_size);
    set_theme_type_variation(GameTheme::PANEL);
    auto* row = make_child<HBoxContainer>();
    row->set_name("Row");
    row->set_separation(3);
    row->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _slot = row->make_child<EquipSlot>();
    _slot->set_name("EquipSlot");
    // The cell takes the presses; the slot only shows.
    _slot->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _slot->set_v_size_flags(SIZE_SHRINK_CENTER);
    _hint = row->make_child<Label>();
    _hint->set_name("HintLabel");
    _hint->set_theme_type_variation(GameTheme::DIM_LABEL);
    _hint->set_autowrap_mode(TextWrap::WORD);
    _hint->set_h_size_flags(SIZE_EXPAND_FILL);
    _hint->set_v_size_flags(SIZE_SHRINK_CENTER);
    _hint->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // Must stay last: the refresh returns early while either child pointer is null, so an earlier
    // call would leave the cell without its empty hint.
    refresh_item(nullptr);
}

void PlacedGearSlotCell::refresh_item(const std::shared_ptr<ItemData>& item) {
    if (_slot == nullptr || _hint == nullptr) return;
    if (item) {
        auto shown = std::make_shared<SlotData>(item, 1);
        _slot->set_slot_data(shown);
        _hint->set_text(ItemDisplay::get_item_name(item.get()));
    } else {
        _slot->clear_slot_data();
        _hint->set_text(LocaleManager::tr(_empty_hint));
    }
}

void PlacedGearSlotCell::_gui_input(InputEvent& event) {
    bool press = false;
    if (auto* mouse = dynamic_cast<InputEventMouseButton*>(&event))
        press = mouse->pressed && mouse->button_index == MouseButton::LEFT;
    else if (auto* touch = dynamic_cast<InputEventScreenTouch*>(&event))
        press = touch->pressed;
    if (!press) return;
    // Consumed before the repeat check, so a dropped repeat does not travel on to other controls.
    accept_event();
    const uint64_t now = Time::get_ticks_msec();
    // The flag lets the first press through even when the clock is still below 180. A dropped
    // press does not move the timestamp: presses at 1000, 1100 and 1190 ms emit at 1000 and 1190.
    if (_clicked_once && now - _last_click_msec < CLICK_DEDUP_MSEC) return;
    _clicked_once = true;
    _last_click_msec = now;
    pressed.emit(_key);
}
