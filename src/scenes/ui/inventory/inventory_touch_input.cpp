/*
 * Turns screen touches on a phone into slot clicks, scrolling, taps and drops for the inventory
 * screen. One finger is tracked at a time: a press records where it began, drags mark it as moved
 * or scrolling, and the frame step turns a still finger into a long press that takes the stack.
 * The release then reads those flags to choose between closing, dropping, tapping and doing
 * nothing. The stack in the hand lives in the screen object, not here, so it outlasts the finger
 * that took it. Whichever path ends a touch must finish with reset_touch_state, or the next press
 * is judged by old flags.
 */
#include "src/scenes/ui/inventory/inventory_touch_input.hpp"

#include "engine/core/os.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/control.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/ui/inventory/inventory_bulk_moves.hpp"
#include "src/scenes/ui/inventory/inventory_click_rules.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_trade_rules.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"

namespace {
// As slot actions, LEFT takes or puts down a whole stack, while RIGHT is what the split uses to
// put down a single unit.
constexpr int64_t LEFT = InventoryClickRules::BUTTON_LEFT;
constexpr int64_t RIGHT = InventoryClickRules::BUTTON_RIGHT;
} // namespace

bool InventoryTouchInput::is_mobile_platform() {
    const std::string os = OS::get_name();
    return os == "Android" || os == "iOS";
}

// The signed result lets times be subtracted freely and lets last_tap_msec use -1 for "no tap
// yet".
int64_t InventoryTouchInput::now_msec() { return int64_t(Time::get_ticks_msec()); }

// ---------------------------------------------------------------- entry

bool InventoryTouchInput::handle_input(InputEvent& event) {
    if (!is_mobile_platform() || !_ui.is_visible()) return false;
    if (auto* touch = dynamic_cast<InputEventScreenTouch*>(&event)) {
        if (touch->pressed) {
            on_mobile_touch_pressed(touch->index, touch->position);
        } else if (touch_active && touch->index == touch_id) {
            // Only the tracked finger ends the gesture; a release by another finger must not reset
            // the state the first one still needs.
            on_mobile_pointer_released(touch->index, touch->position);
        } else if (_ui.grabbed_slot_data) {
            // No finger is being tracked in this way, yet a stack is still in the hand, so any
            // release puts it down instead of leaving it stuck to the cursor.
            finish_mobile_drag_drop(touch->position);
        } else {
            return false;
        }
        event.set_handled(true);
        return true;
    }
    if (auto* drag = dynamic_cast<InputEventScreenDrag*>(&event)) {
        if (!touch_active) return false;
        // Moves of a second finger are marked handled as well, although on_mobile_pointer_dragged
        // ignores every finger but the tracked one.
        on_mobile_pointer_dragged(drag->index, drag->position);
        event.set_handled(true);
        return true;
    }
    return false;
}

void InventoryTouchInput::on_mobile_touch_pressed(int finger, Vector2 point) {
    bool on_tooltip = false;
    // The tooltip lies over the slots, so a press on it first hides it and then goes on as a press
    // on what is underneath. The flag also skips the sort button test and the hovered pick.
    if (is_touch_on_mobile_tooltip(point)) {
        hide_mobile_tooltip();
        on_tooltip = true;
    }
    InventoryScreenLayout& layout = _ui.screen_layout();
    if (!on_tooltip && layout.is_pointer_on_any_inventory_sort_button(point)) return;
    // A full hand takes this path even outside the panels, so that the release reaches
    // finish_mobile_drag_drop and the stack can be put down there.
    if (on_tooltip || layout.is_pointer_on_open_inventory_panel(point) || _ui.grabbed_slot_data) {
        touch_pending_outside_close = false;
        on_mobile_pointer_pressed(finger, point, on_tooltip);
        return;
    }
    // Outside every open panel with an empty hand: this finger is tracked at once.
    reset_touch_state();
    touch_active = true;
    touch_id = finger;
    touch_start_viewport_pos = touch_current_viewport_pos = point;
    touch_start_msec = now_msec();
    // The reset above left touch_start_hit empty, so process_frame cannot start a long press for
    // this finger. Its release can only close the screen or do nothing.
    touch_pending_outside_close = true;
}

void InventoryTouchInput::on_mobile_pointer_pressed(int finger, Vector2 point, bool skip_hovered_pick) {
    touch_pending_outside_close = false;
    if (touch_active) {
        // With an empty hand a second finger is ignored and the first keeps the gesture. With a
        // carried stack the new finger takes over, and the reset ends a running split.
        if (!_ui.grabbed_slot_data) return;
        reset_touch_state();
    }
    if (_ui.grabbed_slot_data) {
        touch_active = true;
        touch_id = finger;
        touch_start_viewport_pos = touch_current_viewport_pos = point;
        touch_start_msec = now_msec();
        touch_dragging = true;
        // Set although this finger made no long press: it keeps process_frame from grabbing again
        // and sends the release to finish_mobile_drag_drop.
        touch_long_press_fired = true;
        touch_moved_far = false;
        touch_scrolling = false;
        _ui.update_grabbed_slot();
        return;
    }
    reset_touch_state();
    touch_active = true;
    touch_id = finger;
    touch_start_viewport_pos = touch_current_viewport_pos = point;
    touch_start_msec = now_msec();
    // The slot is fixed at press time. Long press and tap both act on this hit, not on whatever
    // lies under the finger later.
    touch_start_hit = _ui.screen_layout().resolve_hit_at_viewport_pos(point, -1.0f, skip_hovered_pick);
    // Scrolling and long press compete from here on. A scroll sets touch_moved_far and so blocks
    // the long press; a long press ends the scroll drag before it takes the stack.
    _ui.screen_layout().try_begin_inventory_scroll_drag(point);
}

void InventoryTouchInput::on_mobile_pointer_dragged(int finger, Vector2 point) {
    if (!touch_active || finger != touch_id) return;
    touch_current_viewport_pos = point;
    if (_ui.screen_layout().try_update_inventory_scroll_drag(point)) {
        touch_scrolling = true;
        touch_moved_far = true;
        return;
    }
    // Once a touch has scrolled it stays a scroll until the reset, even when a later move scrolls
    // nothing.
    if (touch_scrolling) return;
    // The distance is taken from the press point and the flag is not cleared on the way back, so a
    // finger that strays and returns no longer counts as a tap.
    if ((point - touch_start_viewport_pos).length() > _ui.screen_layout().get_mobile_tap_move_tolerance())
        touch_moved_far = true;
}

void InventoryTouchInput::process_frame(double delta) {
    if (!is_mobile_platform() || !_ui.is_visible()) return;
    // Fires while the finger is still down. A press at 1000 ms takes the stack in the first frame
    // whose clock reads 1220 or more.
    if (touch_active && !touch_start_hit.is_empty() && !touch_long_press_fired && !touch_scrolling &&
        !touch_moved_far && now_msec() - touch_start_msec >= MOBILE_LONG_PRESS_MSEC)
        begin_mobile_long_press_drag();
    if (_ui.grabbed_slot_data && delta > 0.0) update_mobile_stack_split();
}

void InventoryTouchInput::begin_mobile_long_press_drag() {
    if (touch_start_hit.is_empty()) return;
    // The scroll drag has to end before the stack is taken, or moving the carried stack would also
    // scroll the panel.
    _ui.screen_layout().end_inventory_scroll_drag();
    touch_scrolling = false;
    hide_mobile_tooltip();
    if (touch_start_hit.is_trash) {
        _ui.on_trash_slot_interact(touch_start_hit.trash_panel, LEFT);
        // Set even if the hand stayed empty. Otherwise process_frame would repeat the grab every
        // frame and the release would count as a tap.
        touch_long_press_fired = true;
        touch_dragging = _ui.grabbed_slot_data != nullptr;
        _ui.update_grabbed_slot();
        return;
    }
    _ui.on_inventory_interact(touch_start_hit.inventory, touch_start_hit.index, LEFT);
    touch_long_press_fired = true;
    if (_ui.grabbed_slot_data) {
        touch_dragging = true;
        play_mobile_long_press_haptic();
    }
    // Must follow the grab, because arming looks at the stack that is now in the hand.
    arm_mobile_stack_split_if_needed();
}

void InventoryTouchInput::on_mobile_pointer_released(int finger, Vector2 point) {
    (void)finger;
    touch_current_viewport_pos = point;
    // Tested first, since a press outside has no start hit. Only a finger that stayed in place
    // closes the screen.
    if (touch_pending_outside_close) {
        if (!touch_moved_far && !touch_scrolling) _ui.screen_layout().try_close_on_outside_click(point);
        reset_touch_state();
        return;
    }
    if (touch_scrolling) {
        _ui.screen_layout().end_inventory_scroll_drag();
        if (touch_dragging && _ui.grabbed_slot_data) finish_mobile_drag_drop(point);
        reset_touch_state();
        return;
    }
    // A long press that took nothing comes through here too; finish_mobile_drag_drop returns at
    // once on an empty hand, so no tooltip opens.
    if (touch_dragging || touch_long_press_fired) {
        finish_mobile_drag_drop(point);
        reset_touch_state();
        return;
    }
    if (touch_start_hit.is_empty() || touch_moved_far || touch_start_hit.is_trash) {
        reset_touch_state();
        return;
    }
    const int64_t now = now_msec();
    const InventorySlotHit hit = touch_start_hit;
    // Both taps must end on the same slot, timed from release to release: releases at 5000 and
    // 5280 ms make a double tap, 5281 is too late.
    const bool double_tap = last_tap_inventory == hit.inventory && last_tap_index == hit.index && last_tap_msec != -1 &&
                            now - last_tap_msec <= MOBILE_DOUBLE_TAP_MSEC;
    if (double_tap) {
        // The first tap has already opened the tooltip, so a successful transfer has to take it
        // away again.
        if (_ui.bulk_moves().try_quick_transfer_from_slot(hit.inventory, hit.index)) hide_mobile_tooltip();
    } else {
        show_mobile_tooltip_for_slot(hit.inventory, hit.index);
    }
    last_tap_inventory = hit.inventory;
    last_tap_index = hit.index;
    // Stored after a double tap as well, so a third quick tap on the slot counts as another double
    // tap.
    last_tap_msec = now;
    reset_touch_state();
}

// ---------------------------------------------------------------- putting a carried stack down

void InventoryTouchInput::finish_mobile_drag_drop(Vector2 point) {
    // The targets are tried from the most exact to the least: slot or trash under the finger,
    // nearest slot within the snap radius, trash area, trade rules, panel background, world. The
    // order matters, because the world discard at the end is only right when nothing else claimed
    // the point.
    if (!_ui.grabbed_slot_data) return;
    InventoryScreenLayout& layout = _ui.screen_layout();
    InventoryClickRules& clicks = _ui.click_rules();
    InventoryTradeRules& trade = _ui.trade_rules();
    const bool split_ran = mobile_split_session_active;
    InventorySlotHit hit = layout.resolve_hit_at_viewport_pos(point);
    // The exact hit goes first, so the wider search cannot pull a drop away from the slot the
    // finger is really on.
    if (hit.is_empty())
        hit = layout.resolve_hit_at_viewport_pos(point, layout.get_mobile_slot_snap_radius() *
                                                            InventoryScreenLayout::RELEASE_SNAP_FACTOR);
    if (hit.is_trash) {
        _ui.on_trash_slot_interact(hit.trash_panel, LEFT);
        end_mobile_split_session();
        return;
    }
    if (hit.is_slot()) {
        // After a split the rest of the stack may only go to an empty or merging slot. A finger
        // that ends on another item would otherwise swap with it, so the rest goes back instead.
        if (split_ran && !mobile_split_release_allows_drop(hit.inventory, hit.index)) {
            restore_grabbed_after_split_release_denied();
            return;
        }
        _ui.on_inventory_interact(hit.inventory, hit.index, LEFT);
        end_mobile_split_session();
        return;
    }
    if (layout.is_pointer_on_trash_slot(point) && _ui._player_panel != nullptr) {
        _ui.on_trash_slot_interact(_ui._player_panel, LEFT);
        end_mobile_split_session();
        return;
    }
    // During a trade, or with shop goods in the hand, this branch always returns, so the stack
    // never reaches the world discard below.
    if (_ui.has_active_transaction() || trade.cursor_holds_shop_merchandise()) {
        if (!(_ui.has_active_transaction() && layout.try_trade_drop_on_panel_area(point))) {
            if (trade.cursor_holds_shop_merchandise()) trade.notify_trade_shop_item_not_to_world();
            // The origin is cleared only after the stack is back; if that fails, it is still
            // needed to tell whose stack is in the hand.
            if (clicks.restore_trade_grab_to_source()) clicks.reset_origin();
        }
        _ui.update_grabbed_slot();
        end_mobile_split_session();
        return;
    }
    // Between the slots of an open panel the stack goes home; a near miss must not throw it into
    // the world.
    if (layout.is_pointer_on_open_inventory_panel(point)) {
        if (clicks.restore_trade_grab_to_source())
            clicks.reset_origin();
        else
            clicks.return_grabbed_to_source_or_player();
        _ui.update_grabbed_slot();
        end_mobile_split_session();
        return;
    }
    clicks.try_discard_grabbed_to_world(false);
    end_mobile_split_session();
}

// ---------------------------------------------------------------- the split

void InventoryTouchInput::arm_mobile_stack_split_if_needed() {
    mobile_split_armed = mobile_split_mode = false;
    mobile_split_last_tick_msec = 0;
    const SlotRef& held = _ui.grabbed_slot_data;
    if (!is_mobile_platform() || !held || held->get_quantity() <= 1 || !held->has_item() ||
        !held->get_item_data()->stackable)
        return;
    // Shop goods are never armed, so holding them still does not start dropping units.
    if (_ui.trade_rules().cursor_holds_shop_merchandise()) return;
    mobile_split_armed = true;
    mobile_split_armed_at_msec = now_msec();
    // The anchor is the finger's position now, not at the press, so small movement during the long
    // press does not use up the split tolerance.
    mobile_split_anchor_pos = touch_current_viewport_pos;
    mobile_split_last_tick_msec = 0;
}

void InventoryTouchInput::update_mobile_stack_split() {
    // The split has two stages: armed, while the finger must hold still, and split mode, which
    // drops units on a timer. With arming at 1000 ms, split mode starts at about 2000 and the
    // first unit falls at about 2100.
    if (!mobile_split_armed && !mobile_split_mode) return;
    const SlotRef& held = _ui.grabbed_slot_data;
    // Checked each frame because the ticks shrink the stack. At one unit the split stops, so the
    // last unit stays in the hand.
    if (!held || held->get_quantity() <= 1 || !held->has_item() || !held->get_item_data()->stackable) {
        cancel_mobile_stack_split();
        return;
    }
    const Vector2 pointer =
        touch_active ? touch_current_viewport_pos : _ui.screen_layout().get_pointer_viewport_position();
    const int64_t now = now_msec();
    if (mobile_split_armed) {
        // Movement cancels only while armed. In split mode the finger may travel, and units fall
        // into the slots it passes.
        if ((pointer - mobile_split_anchor_pos).length() > MOBILE_SPLIT_MOVE_TOLERANCE) {
            cancel_mobile_stack_split();
            return;
        }
        if (now - mobile_split_armed_at_msec < MOBILE_SPLIT_HOLD_MSEC) return;
        mobile_split_armed = false;
        mobile_split_mode = true;
        // Stays set when the split mode is cancelled, so the release still follows the split's
        // drop rule.
        mobile_split_session_active = true;
        mobile_split_last_tick_msec = now;
        play_mobile_split_haptic(2);
        return;
    }
    if (now - mobile_split_last_tick_msec < MOBILE_SPLIT_INTERVAL_MSEC) return;
    mobile_split_last_tick_msec = now;
    try_mobile_split_tick(pointer);
}

void InventoryTouchInput::try_mobile_split_tick(Vector2 point) {
    const SlotRef& held = _ui.grabbed_slot_data;
    if (!held || held->get_quantity() <= 1) {
        cancel_mobile_stack_split();
        return;
    }
    const InventorySlotHit hit = _ui.screen_layout().resolve_hit_at_viewport_pos(point);
    // Over a gap or the trash the tick is skipped, but the split goes on and the next tick tries
    // again.
    if (!hit.is_slot() || hit.index < 0 || hit.index >= hit.inventory->get_slot_count()) return;
    _ui.on_inventory_interact(hit.inventory, hit.index, RIGHT);
}

// Leaves mobile_split_session_active alone; only end_mobile_split_session clears that.
void InventoryTouchInput::cancel_mobile_stack_split() { mobile_split_armed = mobile_split_mode = false; }

void InventoryTouchInput::end_mobile_split_session() {
    cancel_mobile_stack_split();
    mobile_split_session_active = false;
    mobile_split_last_tick_msec = 0;
}

bool InventoryTouchInput::slots_should_stack_merge(const SlotData* destination, const SlotData* held) {
    // The answer separates a merge from a swap: try_mobile_swap_into_slot refuses when it is true,
    // while a drop after a split needs it, unless the slot is empty.
    if (destination == nullptr || held == nullptr || !destination->has_item() || !held->has_item()) return false;
    if (destination->get_item_data() != held->get_item_data()) return false;
    if (!destination->get_item_data()->stackable || !held->get_item_data()->stackable) return false;
    return destination->can_merge_with(*held);
}

bool InventoryTouchInput::mobile_split_release_allows_drop(const std::shared_ptr<InventoryData>& inventory,
                                                           int64_t index) const {
    if (!inventory) return false;
    SlotRef slot = inventory->get_slot(index);
    return InventoryClickRules::is_empty_position(slot) ||
           slots_should_stack_merge(slot.get(), _ui.grabbed_slot_data.get());
}

void InventoryTouchInput::restore_grabbed_after_split_release_denied() {
    InventoryClickRules& clicks = _ui.click_rules();
    if (clicks.restore_trade_grab_to_source())
        clicks.reset_origin();
    else
        clicks.return_grabbed_to_source_or_player();
    end_mobile_split_session();
    _ui.update_grabbed_slot();
}

// ---------------------------------------------------------------- the direct swap

bool InventoryTouchInput::mobile_swap_source_slot_matches_grabbed(const std::shared_ptr<InventoryData>& source,
                                                                  int64_t index, const SlotRef& held) const {
    // The bounds test must come first, because slot_datas is indexed directly below.
    if (!source || !held || index < 0 || index >= source->get_slot_count()) return false;
    const SlotRef& slot = source->slot_datas[size_t(index)];
    // Empty, or the carried stack itself. Another stack of equal identity and quantity (a sort pressed
    // mid-carry) would be overwritten and lost, so it does not match.
    return (InventoryClickRules::is_empty_position(slot) && (!slot || !slot->holds_unreadable_entry())) || slot == held;
}

bool InventoryTouchInput::can_mobile_inventory_swap(const std::shared_ptr<InventoryData>& source,
                                                    const std::shared_ptr<InventoryData>& destination) const {
    const auto& shop = _ui._bound_transaction_inventory;
    // A direct swap moves no coins, so neither side may be the shop.
    return !shop || (source != shop && destination != shop);
}

bool InventoryTouchInput::try_mobile_swap_into_slot(const std::shared_ptr<InventoryData>& destination, int64_t index,
                                                    const SlotRef& held) {
    // Exchanges the two stacks in place. All checks come before the first write, so a false result
    // leaves both slots untouched.
    if (!is_mobile_platform() || !held || !destination) return false;
    const std::shared_ptr<InventoryData> source = _ui.click_rules().origin_source();
    const int64_t source_index = _ui._origin.index;
    if (!source || source_index < 0 || _ui._origin.from_trash) return false;
    // Equipment inventories are left out on both sides, as the swap writes the slots directly
    // without asking whether the item fits.
    if (dynamic_cast<InventoryDataEquip*>(source.get()) || dynamic_cast<InventoryDataEquip*>(destination.get()))
        return false;
    if (!mobile_swap_source_slot_matches_grabbed(source, source_index, held)) return false;
    if (!can_mobile_inventory_swap(source, destination)) return false;
    if (index < 0 || index >= destination->get_slot_count()) return false;
    if (destination == source && index == source_index) return false;
    // Held by value on purpose: the slot is overwritten below, and a reference would then name the
    // carried stack, losing the other one.
    SlotRef there = destination->slot_datas[size_t(index)];
    if (!there || !there->has_item() || there->holds_unreadable_entry()) return false;
    if (slots_should_stack_merge(there.get(), held.get())) return false;
    InventoryClickRules& clicks = _ui.click_rules();
    // Each stack is checked against the external owner it would move into: the carried one here,
    // the displaced one below.
    if (clicks.is_external_inventory(destination) && !clicks.external_owner_accepts_stack(held.get())) {
        clicks.notify_external_storage_item_rejected();
        return false;
    }
    if (clicks.is_external_inventory(source) && !clicks.external_owner_accepts_stack(there.get())) {
        clicks.notify_external_storage_item_rejected();
        return false;
    }
    // Only the slots change here. The hand and its origin are left as they are, so the caller has
    // to clear them after a true result.
    destination->slot_datas[size_t(index)] = held;
    source->slot_datas[size_t(source_index)] = there;
    destination->emit_inventory_updated();
    if (source != destination) source->emit_inventory_updated();
    clicks.play_item_move_sfx();
    return true;
}

// ---------------------------------------------------------------- the tooltip

void InventoryTouchInput::show_mobile_tooltip_for_slot(const std::shared_ptr<InventoryData>& inventory, int64_t index) {
    // Runs before the checks, so tapping an empty slot also closes the tooltip of the previous
    // one.
    hide_mobile_tooltip();
    if (!inventory) return;
    SlotRef slot = inventory->get_slot(index);
    if (!slot || !slot->has_item()) return;
    auto tip = std::make_unique<ItemTooltip>();
    tip->set_tooltip_data(slot->get_item_data(), ItemLockUtil::is_locked(slot.get()), slot);
    // The tooltip must not catch input itself; presses on it are found through
    // is_touch_on_mobile_tooltip.
    tip->set_mouse_filter_recursive(Control::MOUSE_FILTER_IGNORE);
    tip->request_mobile_bottom_pin();
    auto* added = static_cast<ItemTooltip*>(_ui.add_child(std::move(tip)));
    added->pin_to_mobile_bottom();
    added->set_z_as_relative(false);
    added->set_z_index(InventoryInterface::MOBILE_TOOLTIP_Z_INDEX);
    // The screen owns the tooltip as its child, so only a weak reference is kept, which reads as
    // null once the node is gone.
    _mobile_tooltip = WeakRef<Control>(added);
}

void InventoryTouchInput::hide_mobile_tooltip() {
    if (Control* tip = _mobile_tooltip.get()) {
        // remove_child hands ownership back, and resetting that pointer destroys the tooltip now.
        std::unique_ptr<Node> gone = tip->get_parent() != nullptr ? tip->get_parent()->remove_child(tip) : nullptr;
        gone.reset();
    }
    _mobile_tooltip.reset();
}

bool InventoryTouchInput::is_touch_on_mobile_tooltip(Vector2 point) const {
    Control* tip = _mobile_tooltip.get();
    return tip != nullptr && tip->is_visible() && InventoryScreenLayout::control_screen_rect(tip).has_point(point);
}

// ---------------------------------------------------------------- reset and haptics

void InventoryTouchInput::reset_touch_state() {
    _ui.screen_layout().end_inventory_scroll_drag();
    // Ends the split as well, so callers must finish a drop before resetting, or the drop would
    // not know that a split had run. The carried stack and the last_tap fields are kept; double
    // taps depend on the latter.
    end_mobile_split_session();
    touch_active = false;
    touch_id = -1;
    touch_start_hit = {};
    touch_moved_far = touch_long_press_fired = touch_dragging = touch_scrolling = false;
    touch_pending_outside_close = false;
    mouse_outside_press_pending = false;
}

void InventoryTouchInput::play_mobile_long_press_haptic() const {
    if (!is_mobile_platform()) return;
    if (auto* settings = autoload<GameSettings>(); settings && settings->is_vibration_enabled())
        settings->vibrate_inventory_long_press();
}

void InventoryTouchInput::play_mobile_split_haptic(int phase) const {
    if (!is_mobile_platform()) return;
    if (auto* settings = autoload<GameSettings>(); settings && settings->is_vibration_enabled())
        settings->vibrate_inventory_split_phase(phase);
}
