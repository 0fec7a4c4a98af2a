/*
 * Draws one inventory record in a cell and reports presses on it. Filling goes through
 * _show_record, which compares the record with the values last drawn and touches the icon only
 * when the item or its look differs; clear_slot empties the same state. _gui_input decides from
 * the platform and the marks whether to report a press, consume it or leave it to the panel. The
 * tooltip maker is one function pointer shared by every cell.
 */
#include "src/scenes/ui/inventory/inventory_slot.hpp"

#include "engine/input/input_events.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/platform_config/platform_config.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"
#include "src/scripts/enhance_glow_util.hpp"
#include "src/scripts/equip_star_outline_util.hpp"

QM_REGISTER_SCENE(InventorySlot::SCENE_PATH, InventorySlot)

namespace {
// The game's item tooltip, given the item, the lock flag and the slot record.
std::unique_ptr<Control> make_item_tooltip(const std::shared_ptr<ItemData>& item, bool locked,
                                           const std::shared_ptr<SlotData>& record) {
    auto tooltip = std::make_unique<ItemTooltip>();
    tooltip->set_tooltip_data(item, locked, record);
    return tooltip;
}

InventorySlot::TooltipMaker g_tooltip_maker = make_item_tooltip;

// A child that lets the pointer through, so the cell itself is the control under the pointer.
template <class T>
T* passive(T* control) {
    control->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    return control;
}
} // namespace

void InventorySlot::set_tooltip_maker(TooltipMaker maker) { g_tooltip_maker = maker ? maker : make_item_tooltip; }
InventorySlot::TooltipMaker InventorySlot::get_tooltip_maker() { return g_tooltip_maker; }

bool InventorySlot::is_phone() { return PlatformConfig::is_phone(); }

InventorySlot::InventorySlot() {
    set_name("InventorySlot");
    set_custom_minimum_size({SLOT_SIZE, SLOT_SIZE});
    set_mouse_filter(MOUSE_FILTER_STOP);
    _base_look = GameTheme::INVENTORY_SLOT;
    set_theme_type_variation(_base_look);
    // The star rim and the enhance glow reach up to three pixels round the icon: the cell holds them, so
    // the widest glow never lights a neighbouring cell.
    set_clip_contents(true);

    _icon = passive(make_child<TextureRect>());
    _icon->set_name("Icon");
    _icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    _icon->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    _icon->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // With 2 pixels off each side the icon gets 20 - 2 - 2 = 16 pixels, the value of ICON_SIZE.
    _icon->set_offset(SIDE_LEFT, 2);
    _icon->set_offset(SIDE_TOP, 2);
    _icon->set_offset(SIDE_RIGHT, -2);
    _icon->set_offset(SIDE_BOTTOM, -2);

    _quantity_label = passive(make_child<Label>());
    _quantity_label->set_name("QuantityLabel");
    _quantity_label->set_theme_type_variation(GameTheme::SLOT_COUNT_LABEL);
    _quantity_label->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _quantity_label->set_offset(SIDE_RIGHT, -1);
    _quantity_label->set_offset(SIDE_BOTTOM, 1);
    _quantity_label->set_horizontal_alignment(HorizontalAlignment::RIGHT);
    _quantity_label->set_vertical_alignment(VerticalAlignment::BOTTOM);
    _quantity_label->set_meta(LocaleManager::SOURCE_META, Variant(std::string())); // counts are never translated
    _quantity_label->hide();
}

void InventorySlot::_set_lock_badge_visible(bool visible) {
    if (_lock_badge == nullptr) {
        // Hiding a badge that was never made must not make one.
        if (!visible) return;
        // The loader keeps the picture (and reads it again while it cannot be read).
        const Ref<Texture2D> badge = TextureLoader::load(LOCK_BADGE_ICON, {7, 7});
        _lock_badge = passive(make_child<TextureRect>());
        _lock_badge->set_name("LockBadge");
        _lock_badge->set_texture(badge);
        _lock_badge->set_position({1, 1});
        _lock_badge->set_size({7, 7});
    }
    _lock_badge->set_visible(visible);
}

void InventorySlot::set_slot_data(const std::shared_ptr<SlotData>& slot_data) {
    if (!slot_data) return clear_slot();
    _show_record(slot_data);
}

// An item can change in place, so the same pointer is not enough: raising star_level from 1 to 2
// on one ItemData must redraw. A record without an item never counts as the same, so it goes
// through the empty branch on each call.
bool InventorySlot::_same_as_shown(const SlotData& record) const {
    const ItemData* item = record.get_item_data().get();
    if (item == nullptr || item != _shown_item) return false;
    return record.get_quantity() == _shown_quantity && ItemLockUtil::is_locked(&record) == _locked &&
           item->star_level == _shown_star && item->enhance_level == _shown_enhance && item->texture == _shown_texture;
}

void InventorySlot::_show_record(const std::shared_ptr<SlotData>& record) {
    if (_record == record && _same_as_shown(*record)) return;
    _cleared = false;
    _record = record;
    _item = record->get_item_data();
    _locked = ItemLockUtil::is_locked(record.get());
    if (!_item || record->get_quantity() < 1) {
        // A record without an item, one keeping an unreadable saved entry, or a quantity below 1 shows an
        // empty cell (never a count of 0 or less); it stays the cell's record so that owners can read it.
        _item.reset();
        _locked = false;
        _clear_icon();
        _unreadable = record->holds_unreadable_entry();
        // This has to follow _clear_icon, which would otherwise wipe the unreadable picture again.
        if (_unreadable) _icon->set_texture(TextureLoader::load(UNREADABLE_ICON, {16, 16}));
        _tooltip_enabled = false;
        _set_count(0);
        _set_lock_badge_visible(false);
        // Null makes the next comparison fail whatever the other _shown fields still hold, so the
        // next item shown gets its icon looked up.
        _shown_item = nullptr;
        return;
    }
    _unreadable = false;
    // The icon is looked up again only for another item; a count change alone leaves it.
    if (_shown_item != _item.get() || _item->texture != _shown_texture || _item->star_level != _shown_star ||
        _item->enhance_level != _shown_enhance)
        _show_item_on_icon(_item.get(), false);
    _tooltip_enabled = true;
    _set_count(record->get_quantity());
    _set_lock_badge_visible(_locked);
    // Written last, because the icon test above needs the old values. Going from 5 to 6 of one
    // item leaves the icon alone and changes the label to x6.
    _shown_item = _item.get();
    _shown_quantity = record->get_quantity();
    _shown_star = _item->star_level;
    _shown_enhance = _item->enhance_level;
    _shown_texture = _item->texture;
}

// An outline level of 0 means no rim, as in _clear_icon, so an item that is not gear loses the rim
// a previous item left. The glow does not depend on `gear`; its level comes from the item alone.
void InventorySlot::_show_item_on_icon(const ItemData* item, bool star_outline_for_any_item) {
    _icon->set_texture(ItemDisplay::get_texture(item));
    const bool gear = star_outline_for_any_item || EquipStarOutlineUtil::is_equip_or_tool_item(item);
    EquipStarOutlineUtil::sync_canvas_item_outline(_icon, gear ? EquipStarOutlineUtil::get_star_level(item) : 0);
    EnhanceGlowUtil::apply_glow_to_canvas_item(_icon, EnhanceGlowUtil::get_enhance_level(item));
}

void InventorySlot::_clear_icon() {
    _icon->set_texture(nullptr);
    EquipStarOutlineUtil::sync_canvas_item_outline(_icon, 0);
    EnhanceGlowUtil::clear_glow_from_canvas_item(_icon);
}

// A quantity of 12 shows x12; 1, 0 and negative numbers hide the label. A hidden label keeps its
// old text, so get_quantity_text has to ask for visibility first.
void InventorySlot::_set_count(int64_t quantity) {
    if (quantity > 1) {
        std::string text = "x";
        text += std::to_string(quantity);
        if (_quantity_label->get_text() != text) _quantity_label->set_text(text);
        _quantity_label->show();
    } else {
        _quantity_label->hide();
    }
}

void InventorySlot::clear_slot() {
    // Both conditions count: a new cell starts with _cleared false and is cleared once, and an
    // empty-looking cell that still holds a record is not skipped. Marks, selection, check mark
    // and row highlight survive a clear.
    if (_cleared && !_record) return;
    _record.reset();
    _item.reset();
    _locked = false;
    _unreadable = false;
    _shown_item = nullptr;
    _shown_quantity = -1;
    _cleared = true;
    _clear_icon();
    _tooltip_enabled = false;
    _quantity_label->hide();
    _set_lock_badge_visible(false);
}

void InventorySlot::set_check_mark_visible(bool should_show) {
    if (_check_mark == nullptr) {
        if (!should_show) return;
        const Ref<Texture2D> tick = TextureLoader::load(CHECK_MARK_ICON, {8, 8});
        _check_mark = passive(make_child<TextureRect>());
        _check_mark->set_name("CheckMark");
        _check_mark->set_texture(tick);
        // The offsets count from the top right corner: 8 by 8 pixels, from x 11 to 19 and y 1 to 9
        // in a 20 pixel cell.
        _check_mark->set_anchors_preset(PRESET_TOP_RIGHT);
        _check_mark->set_offset(SIDE_LEFT, -9);
        _check_mark->set_offset(SIDE_TOP, 1);
        _check_mark->set_offset(SIDE_RIGHT, -1);
        _check_mark->set_offset(SIDE_BOTTOM, 9);
    }
    _check_mark->set_visible(should_show);
}
bool InventorySlot::is_check_mark_visible() const { return _check_mark != nullptr && _check_mark->is_visible(); }

void InventorySlot::set_selected(bool is_selected) {
    _selected = is_selected;
    set_modulate(is_selected ? SELECTED_MODULATE : Color(1, 1, 1, 1));
}

void InventorySlot::set_hotbar_row_highlight(bool enabled) {
    if (_hotbar_row == enabled) return;
    _hotbar_row = enabled;
    set_theme_type_variation(enabled ? GameTheme::HOT_BAR_ROW_SLOT : _base_look);
    queue_redraw();
}

void InventorySlot::set_base_look(const char* variation) {
    // The pointer is kept, not the text, so the string must outlive its use by the cell. While the
    // row highlight is on, the new look is only stored; set_hotbar_row_highlight(false) applies it
    // later.
    _base_look = variation ? variation : GameTheme::INVENTORY_SLOT;
    if (!_hotbar_row) set_theme_type_variation(_base_look);
    queue_redraw();
}

std::string InventorySlot::get_quantity_text() const {
    return _quantity_label->is_visible() ? _quantity_label->get_text() : std::string();
}

bool InventorySlot::is_lock_badge_visible() const { return _lock_badge != nullptr && _lock_badge->is_visible(); }

// Index 0 is a valid hot bar mark, since unset is -1. The inventory mark counts only while that
// inventory lives, and scroll_defer_click is not among the marks tested.
bool InventorySlot::has_touch_owner_mark() const {
    return !marks.trade_host_inventory.expired() || marks.is_trash_slot || marks.hot_bar_index >= 0 ||
           marks.item_select_cell;
}

// This is the sibling position, not marks.trade_slot_index; the two can differ when the parent
// holds other children before the cells.
int64_t InventorySlot::get_click_index() const { return get_index(); }

void InventorySlot::_consume(InputEvent& event) {
    accept_event();
    event.set_handled();
}

bool InventorySlot::_report_press(InputEvent& event) {
    auto* mb = dynamic_cast<InputEventMouseButton*>(&event);
    // Releases, wheel buttons and events of other kinds return false, so one click emits once.
    if (mb == nullptr || !mb->pressed) return false;
    if (mb->button_index != MouseButton::LEFT && mb->button_index != MouseButton::RIGHT) return false;
    slot_clicked.emit(get_click_index(), static_cast<int64_t>(mb->button_index));
    return true;
}

// On desktop a deferred left event returns unconsumed, while a right press on the same cell is
// reported and consumed. On phones a cell with an owner mark consumes each event and emits
// nothing; an unmarked cell emits slot_clicked but leaves the event unconsumed.
void InventorySlot::_gui_input(InputEvent& event) {
    const bool phone = is_phone();
    auto* mb = dynamic_cast<InputEventMouseButton*>(&event);
    // A scrolling grid turns left presses into a click on release or into a scroll drag itself.
    if (!phone && marks.scroll_defer_click && mb != nullptr && mb->button_index == MouseButton::LEFT) return;
    // On phones the screen, the hot bar and the chooser read the touches of their cells; the platform also
    // delivers a tap as a left press, which must not act a second time here.
    if (phone && has_touch_owner_mark()) {
        _consume(event);
        return;
    }
    // _report_press must stay the left operand: with the platform test first, phones would skip
    // the signal.
    if (_report_press(event) && !phone) _consume(event);
}

std::string InventorySlot::get_tooltip(Vector2) const {
    if (!_tooltip_enabled || !_item) return {};
    std::string text = ItemDisplay::get_item_name(_item.get());
    if (!_item->description.empty()) text.append("\n").append(LocaleManager::tr(_item->description));
    return ItemLockUtil::append_locked_detail(text, _locked);
}

std::unique_ptr<Control> InventorySlot::_make_custom_tooltip(const std::string&) {
    // _tooltip_enabled needs no test here, because _show_record and clear_slot keep that flag true
    // exactly while _item is held.
    if (g_tooltip_maker == nullptr || !_item) return nullptr;
    return g_tooltip_maker(_item, _locked, _record);
}
