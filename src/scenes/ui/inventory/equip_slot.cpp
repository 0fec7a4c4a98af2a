/*
 * Shows one piece of equipment, or a dim placeholder for its kind when the slot is empty.
 * `set_slot_data` and `clear_slot` switch between the two pictures, so only one is visible at a
 * time, and they keep the item and lock state that the tooltip reads later. What was last drawn is
 * remembered so that an unchanged refill costs nothing.
 */
#include "src/scenes/ui/inventory/equip_slot.hpp"

#include "engine/input/input_events.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/ui/game_theme.hpp"

QM_REGISTER_SCENE(EquipSlot::SCENE_PATH, EquipSlot)

EquipSlot::EquipSlot() {
    set_name("EquipSlot");
    set_base_look(GameTheme::EQUIP_SLOT);
    _type_icon = make_child<TextureRect>();
    _type_icon->set_name("TypeIcon");
    _type_icon->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _type_icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    _type_icon->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    _type_icon->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _type_icon->set_offset(SIDE_LEFT, 3);
    _type_icon->set_offset(SIDE_TOP, 3);
    _type_icon->set_offset(SIDE_RIGHT, -3);
    _type_icon->set_offset(SIDE_BOTTOM, -3);
    _type_icon->set_modulate(Color(1, 1, 1, 0.6f)); // a dim ghost, so an empty slot never reads as a grey piece
    move_child(_type_icon, 0);                      // drawn under the item picture
    _icon->set_name("ItemIcon");
    _icon->hide();
}

void EquipSlot::set_slot_type_icon(const Ref<Texture2D>& icon) { _type_icon->set_texture(icon); }

void EquipSlot::set_slot_data(const std::shared_ptr<SlotData>& slot_data) {
    // A missing record, a record without an item and a quantity below 1 all count as empty.
    if (!slot_data || !slot_data->get_item_data() || slot_data->get_quantity() < 1) return clear_slot();
    const ItemData* item = slot_data->get_item_data().get();
    const bool locked = ItemLockUtil::is_locked(slot_data.get());
    // Star and enhance levels are compared by value because an item can be upgraded in place: the
    // pointers stay equal while the picture is out of date.
    if (_record == slot_data && _equip_shown == item && _locked == locked && _equip_shown_star == item->star_level &&
        _equip_shown_enhance == item->enhance_level)
        return;
    _record = slot_data;
    _item = slot_data->get_item_data();
    _locked = locked;
    _show_item_on_icon(item, true);
    _icon->show();
    _type_icon->hide();
    _tooltip_enabled = true;
    _quantity_label->hide();
    _set_lock_badge_visible(_locked);
    _equip_shown = item;
    _equip_shown_star = item->star_level;
    _equip_shown_enhance = item->enhance_level;
}

void EquipSlot::clear_slot() {
    // Dropping the record is enough to force a redraw on the next fill, even with the same item,
    // so the remembered levels can stay.
    _record.reset();
    _item.reset();
    _locked = false;
    _equip_shown = nullptr;
    _clear_icon();
    _icon->hide();
    _type_icon->show();
    _tooltip_enabled = false;
    _quantity_label->hide();
    _set_lock_badge_visible(false);
}

void EquipSlot::_gui_input(InputEvent& event) {
    // On phones a cell tied to a live inventory consumes the event without reporting a press.
    // Otherwise the press is reported, and it is consumed here only on desktop.
    if (is_phone() && !marks.trade_host_inventory.expired()) {
        _consume(event);
        return;
    }
    if (_report_press(event) && !is_phone()) _consume(event);
}

std::unique_ptr<Control> EquipSlot::_make_custom_tooltip(const std::string&) {
    TooltipMaker maker = get_tooltip_maker();
    // An empty slot, or no registered maker, gives no custom tooltip.
    if (maker == nullptr || !_item) return nullptr;
    return maker(_item, _locked, nullptr);
}
