/*
 * Turns each slot click into a change of one shared state: the stack held in the hand and the
 * record of where it came from, both kept on the screen object. Left and right clicks branch on
 * whether the hand is empty, and a put-down passes the guard, then the trade rules while a
 * transaction is active, then the ordinary drop. Origin and hand must change together, because
 * every return path looks up the bin or the source slot through that origin. Returns try the
 * narrowest place first, and background presses and hiding the screen settle the held stack
 * through the same helpers.
 */
#include "src/scenes/ui/inventory/inventory_click_rules.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/container_ui_hooks.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_touch_input.hpp"
#include "src/scenes/ui/inventory/inventory_trade_rules.hpp"

namespace {
// Rejects a null record, a record without an item and a quantity below one, so callers can pass
// the result of a slot lookup unchecked.
bool has_units(const SlotRef& stack) { return stack && stack->has_item() && stack->get_quantity() >= 1; }

// Gives null both for a null node and for a node that does not implement the owner interface;
// callers read either as "no special storage rules".
ExternalInventoryOwner* as_owner(Node* node) { return dynamic_cast<ExternalInventoryOwner*>(node); }
} // namespace

// ---------------------------------------------------------------- dispatch

void InventoryClickRules::on_inventory_interact(const std::shared_ptr<InventoryData>& inventory, int64_t index,
                                                int64_t button) {
    _ui.touch_input().hide_mobile_tooltip();
    // An index equal to the slot count is already out of range. Such a click changes no stack and
    // only redraws the held one.
    if (!inventory || index < 0 || index >= inventory->get_slot_count()) {
        _ui.update_grabbed_slot();
        return;
    }
    // Read once before acting, since the handlers below fill or empty the hand and the branch must
    // follow the state at the time of the click.
    const bool holding = _ui.grabbed_slot_data != nullptr;
    if (button == BUTTON_LEFT) {
        if (holding)
            _put_down(inventory, index);
        else
            _grab(inventory, index);
    } else if (button == BUTTON_RIGHT) {
        if (holding)
            _drop_one(inventory, index);
        else
            _take_half_or_use(inventory, index);
    }
    // The handlers change the hand without redrawing it on every path, so the one refresh here
    // covers them all.
    _ui.update_grabbed_slot();
}

void InventoryClickRules::_grab(const std::shared_ptr<InventoryData>& inventory, int64_t index) {
    SlotRef taken = inventory->grab_slot_data(index);
    if (!taken) return;
    if (!has_units(taken)) {
        // A record without an item or units is no stack: it stays where it was.
        if (taken->has_item()) inventory->slot_datas[size_t(index)] = taken;
        return;
    }
    // The origin is recorded at the moment of the grab; without it a refused put-down could not
    // find its way back to this slot.
    set_origin(inventory, index);
    _ui.grabbed_slot_data = taken;
    play_item_move_sfx();
}

// Right click with an empty hand. Splitting is tried first, and the item is used only when the
// slot yields no half, so a splittable stack is never used by this click.
void InventoryClickRules::_take_half_or_use(const std::shared_ptr<InventoryData>& inventory, int64_t index) {
    SlotRef slot = inventory->get_slot(index);
    if (!has_units(slot)) return;
    const bool is_shop = inventory == _ui._bound_transaction_inventory;
    SlotRef half = slot->take_half_stack();
    if (half) {
        set_origin(inventory, index);
        _ui.grabbed_slot_data = half;
        // The half was taken from the slot record itself and not through the inventory, so the
        // inventory's listeners have to be told here.
        inventory->emit_inventory_updated();
        play_item_move_sfx();
        return;
    }
    // Shop goods are never used.
    if (is_shop) return;
    inventory->use_slot_data(index);
}

bool InventoryClickRules::_guard_put_down(const std::shared_ptr<InventoryData>& inventory, int64_t index) {
    SlotRef target = inventory->get_slot(index);
    // A put-down from the bin onto a locked stack could push that stack out of its slot. The held
    // stack goes back to the bin instead, or to its source or the player side if the bin cannot
    // take it.
    if (_ui._origin.from_trash && target && target->is_locked) {
        notify_item_locked_forbidden();
        if (!restore_grabbed_to_trash()) return_grabbed_to_source_or_player();
        // The click ends here even if no place was found; the stack then simply stays in the hand.
        return true;
    }
    if (_ui.has_active_transaction() && _ui.trade_rules().is_forbidden_trade_transfer_from_grab(inventory)) {
        _ui.trade_rules().notify_trade_illegal_destination();
        // Only the bin and the source inventory are tried, not the backpack, so a forbidden
        // transfer cannot end up on the player side by way of the refusal.
        if (!restore_grab_after_failed_trade(_ui.grabbed_slot_data))
            push_warning("Trade: illegal destination; restore to source slot failed.");
        return true;
    }
    return false;
}

// The order matters: the guard may end the click before anything moves, a touch swap settles hand
// and origin by itself, and the trade rules get the click before the ordinary drop can place goods
// without a settlement.
void InventoryClickRules::_put_down(const std::shared_ptr<InventoryData>& inventory, int64_t index) {
    if (_guard_put_down(inventory, index)) return;
    if (_ui.touch_input().try_mobile_swap_into_slot(inventory, index, _ui.grabbed_slot_data)) {
        _ui.grabbed_slot_data = nullptr;
        reset_origin();
        return;
    }
    if (_ui.has_active_transaction() && _ui.trade_rules().try_left_put_down(inventory, index)) return;
    ordinary_put_down(inventory, index);
}

InventoryClickRules::PutDownResult
InventoryClickRules::ordinary_put_down(const std::shared_ptr<InventoryData>& inventory, int64_t index) {
    PutDownResult result;
    SlotRef held = _ui.grabbed_slot_data;
    if (!held) return result;
    // The owner is asked before the drop, so a refused stack never enters the container and no
    // displaced stack has to be undone.
    if (is_external_inventory(inventory) && !external_owner_accepts_stack(held.get())) {
        result.refused = true;
        notify_external_storage_item_rejected();
        if (!restore_grab_after_failed_trade(held))
            push_warning("External storage rejected item; restore to source slot failed.");
        return result;
    }
    // Equipment slots are tied to an item type, so they need a check that ordinary slots do not.
    const bool equip = dynamic_cast<InventoryDataEquip*>(inventory.get()) != nullptr;
    if (equip && equip_rejects_drop(*inventory, *held, index)) {
        result.refused = true;
        if (!restore_grab_after_failed_trade(held)) push_warning("Equip drop rejected; restore to source slot failed.");
        return result;
    }
    const int64_t before = held->get_quantity();
    SlotRef returned;
    // The hand holds a single record. With a pile it could not carry both the remaining pieces and
    // a displaced one, which is why an occupied slot refuses the pile, while a single piece may go
    // through the normal drop below.
    if (equip && before > 1) {
        // A pile of armour puts one piece on its free slot and keeps the rest in hand.
        if (!is_empty_position(inventory->get_slot(index))) {
            result.refused = true;
            if (!restore_grab_after_failed_trade(held))
                push_warning("Equip drop rejected; restore to source slot failed.");
            return result;
        }
        inventory->drop_slot_data(held->create_single_slot_data(), index);
        // Splitting off the single piece lowers the held record itself: a pile of 3 leaves 2 in
        // the same record, and the test below then counts 1 unit placed.
        returned = held;
    } else {
        returned = inventory->drop_slot_data(held, index);
    }
    play_item_move_sfx();
    _ui.grabbed_slot_data = returned;
    // Identity tells a partial drop from a full one. If 10 units are held and the slot takes 4,
    // the same record comes back with 6 and 4 count as placed. If nothing or another stack comes
    // back, all 10 were placed.
    if (returned == held) {
        result.units_placed = before - held->get_quantity();
    } else {
        result.units_placed = before;
        if (returned) {
            // The displaced stack comes from the clicked slot; a bin mark stays with the bin's stack.
            set_origin(inventory, index);
        } else {
            // Nothing is left in the hand, so a kept origin would wrongly describe the next stack.
            reset_origin();
        }
    }
    return result;
}

void InventoryClickRules::_drop_one(const std::shared_ptr<InventoryData>& inventory, int64_t index) {
    if (_guard_put_down(inventory, index)) return;
    if (_ui.has_active_transaction() && _ui.trade_rules().try_right_put_down(inventory, index)) return;
    ordinary_drop_one(inventory, index);
}

// Places one unit and reports it as the fall in the held quantity, so a drop that the slot did not
// take counts as 0.
InventoryClickRules::PutDownResult
InventoryClickRules::ordinary_drop_one(const std::shared_ptr<InventoryData>& inventory, int64_t index) {
    PutDownResult result;
    SlotRef held = _ui.grabbed_slot_data;
    if (!has_units(held)) return result;
    if (is_external_inventory(inventory)) {
        // The owner is asked about a one-unit copy; setting the quantity on the held record would
        // destroy the rest of the stack.
        SlotRef single = held->duplicate();
        single->set_quantity(1);
        if (!external_owner_accepts_stack(single.get())) {
            result.refused = true;
            notify_external_storage_item_rejected();
            if (!restore_grab_after_failed_trade(held))
                push_warning("External storage rejected item; restore to source slot failed.");
            return result;
        }
    }
    const int64_t before = held->get_quantity();
    if (dynamic_cast<InventoryDataEquip*>(inventory.get()) != nullptr) {
        // One piece of armour of the slot's type into a free slot; the hand keeps the rest.
        if (!equip_rejects_drop(*inventory, *held, index) && is_empty_position(inventory->get_slot(index))) {
            inventory->drop_slot_data(held->create_single_slot_data(), index);
        }
        // With a single piece held, the split brings the record to 0 and the hand must be emptied.
        // If the slot was unsuitable nothing was split, and the hand keeps everything.
        _ui.grabbed_slot_data = held->get_quantity() >= 1 ? held : nullptr;
    } else {
        _ui.grabbed_slot_data = inventory->drop_single_slot_data(held, index);
    }
    // The local pointer keeps the record alive after the hand has let go of it, so its quantity
    // can still be read.
    result.units_placed = before - held->get_quantity();
    play_item_move_sfx();
    if (!_ui.grabbed_slot_data) reset_origin();
    return result;
}

// ---------------------------------------------------------------- the origin

void InventoryClickRules::reset_origin() { _ui._origin = InventoryInterface::GrabOrigin{}; }

// Starts from a fresh record, so nothing of an earlier origin carries over. For the shown
// container the owner is remembered too, which lets a later return notice that it has gone.
void InventoryClickRules::set_origin(const std::shared_ptr<InventoryData>& source, int64_t index) {
    InventoryInterface::GrabOrigin origin;
    origin.source = source;
    origin.index = index;
    if (source && source == _ui.get_external_inventory_data()) {
        origin.source_is_container = true;
        origin.source_owner = _ui.external_inventory_owner;
    }
    _ui._origin = std::move(origin);
}

// A stack taken from the bin has an origin even without a source inventory, so both marks are
// tested.
bool InventoryClickRules::has_active_origin() const { return _ui._origin.source != nullptr || _ui._origin.from_trash; }

std::shared_ptr<InventoryData> InventoryClickRules::origin_source() const {
    const InventoryInterface::GrabOrigin& origin = _ui._origin;
    if (!origin.source) return nullptr;
    // A container counts only while its owner lives: an emptied world chest frees itself, and a stack put
    // back into its dead inventory would be gone.
    if (origin.source_is_container && origin.source_owner.get() == nullptr) return nullptr;
    return origin.source;
}

// ---------------------------------------------------------------- returning the held stack

bool InventoryClickRules::restore_grabbed_to_trash() {
    InventoryInterface::GrabOrigin& origin = _ui._origin;
    if (!_ui.grabbed_slot_data || !origin.from_trash) return false;
    // The stored panel pointer is used only while its node is still alive; otherwise the player
    // panel's bin stands in for it.
    InventoryScreenPanel* panel = origin.trash_panel_node.get() != nullptr ? origin.trash_panel : _ui._player_panel;
    // An occupied bin refuses the stack, because discarding into it again would put the bin's
    // present content at stake.
    if (panel == nullptr || !panel->offers_trash() || panel->has_trash_data()) return false;
    panel->discard_into_trash(_ui.grabbed_slot_data);
    _ui.grabbed_slot_data = nullptr;
    reset_origin();
    return true;
}

// True only when the whole stack went back. If the source slot takes 4 of 10, the other 6 return
// to the hand and the answer is false. The origin is left alone, so callers reset it on success.
bool InventoryClickRules::restore_trade_grab_to_source() {
    std::shared_ptr<InventoryData> source = origin_source();
    SlotRef held = _ui.grabbed_slot_data;
    if (!source || !held) return false;
    const int64_t slot = resolve_restore_slot_index(*source, _ui._origin.index, *held);
    if (slot < 0) return false;
    _ui.grabbed_slot_data = nullptr;
    _ui.grabbed_slot_data = source->drop_slot_data(held, slot);
    return _ui.grabbed_slot_data == nullptr;
}

// Fills the backpack first and then considers the armour slot. The deposit lowers the passed
// record in place, so after a false answer the caller's stack may hold fewer units than before.
bool InventoryClickRules::deposit_stack_to_player_side(const SlotRef& stack) {
    if (!stack) return true;
    if (!has_units(stack)) return false;
    SlotRef rest = stack;
    if (_ui._bound_player_inventory) rest = deposit_stack_into_inventory(_ui._bound_player_inventory, stack);
    if (!rest) return true;
    const auto& equip = _ui._bound_equip_inventory;
    // Tested on what the backpack left over: of 3 armour pieces with room for 2, the last one can
    // still go to its type slot.
    if (equip && rest->get_quantity() == 1 && InventoryDataEquip::is_equip_item(rest->get_item_data().get())) {
        equip->ensure_slot_count();
        const int64_t type_slot = InventoryDataEquip::slot_index_for_item(rest->get_item_data().get());
        SlotRef there = equip->get_slot(type_slot);
        if (type_slot >= 0 && (is_empty_position(there) || (there->has_item() && there->can_fully_merge_with(*rest)))) {
            return equip->drop_slot_data(rest, type_slot) == nullptr;
        }
    }
    return false;
}

// Tries the bin, then the source, then the player side, and resets the origin only on success. An
// empty hand counts as success; on failure the remainder stays in the hand with its origin, so a
// later attempt can try again.
bool InventoryClickRules::return_grabbed_to_source_or_player() {
    if (!_ui.grabbed_slot_data) return true;
    if (restore_grabbed_to_trash()) return true;
    if (restore_trade_grab_to_source()) {
        reset_origin();
        return true;
    }
    if (deposit_stack_to_player_side(_ui.grabbed_slot_data)) {
        _ui.grabbed_slot_data = nullptr;
        reset_origin();
        return true;
    }
    return false;
}

// Puts the stack into the hand first because the restore helpers work only on what the hand holds.
// Unlike the general return it has no fallback to the player side.
bool InventoryClickRules::restore_grab_after_failed_trade(const SlotRef& stack) {
    _ui.grabbed_slot_data = stack;
    if (restore_grabbed_to_trash()) return true;
    if (restore_trade_grab_to_source()) {
        reset_origin();
        return true;
    }
    return false;
}

bool InventoryClickRules::restore_grabbed_or_deposit_to_player() {
    // Shop goods in the hand are not the player's, so they go through the trade rules and never
    // reach the backpack fallback below.
    if (_ui.trade_rules().cursor_holds_shop_merchandise()) return _ui.trade_rules().restore_merchandise();
    const bool done = return_grabbed_to_source_or_player();
    _ui.update_grabbed_slot();
    return done;
}

// ---------------------------------------------------------------- placement

bool InventoryClickRules::is_empty_position(const SlotRef& slot) { return InventoryData::is_free_position(slot); }

// Scans all slots for a merge before looking for an empty one: with slot 0 empty and a mergeable
// stack in slot 5, the answer is 5. Items that do not stack skip the first scan, and -1 means
// there is no place.
int64_t InventoryClickRules::find_merge_then_empty_slot_index(const InventoryData& inventory, const SlotData* stack) {
    const int64_t count = inventory.get_slot_count();
    if (stack != nullptr && stack->has_item() && stack->get_item_data()->stackable) {
        for (int64_t i = 0; i < count; ++i) {
            const SlotRef& slot = inventory.slot_datas[size_t(i)];
            if (slot && slot->has_item() && slot->can_merge_with(*stack)) return i;
        }
    }
    for (int64_t i = 0; i < count; ++i)
        if (is_empty_position(inventory.slot_datas[size_t(i)])) return i;
    return -1;
}

// Places the stack slot by slot, choosing anew each round. With 12 units, a stack that takes 3
// leaves 9, and the next round may put those 9 into an empty slot. The passed record itself
// shrinks along the way.
SlotRef InventoryClickRules::deposit_stack_into_inventory(const std::shared_ptr<InventoryData>& inventory,
                                                          const SlotRef& stack) {
    if (!inventory || !stack) return stack;
    SlotRef rest = stack;
    while (rest && has_units(rest)) {
        const int64_t slot = find_merge_then_empty_slot_index(*inventory, rest.get());
        if (slot < 0) return rest;
        const int64_t before = rest->get_quantity();
        SlotRef back = inventory->drop_slot_data(rest, slot);
        if (!back) return nullptr;
        // Every further round needs a smaller quantity. Without this test a slot that takes
        // nothing would be chosen again and the loop would not end.
        if (back != rest || rest->get_quantity() >= before) {
            // Never expected from an empty or mergeable slot; put a displaced stack back and stop.
            if (back != rest) inventory->slot_datas[size_t(slot)] = back;
            return rest;
        }
    }
    return rest && has_units(rest) ? rest : nullptr;
}

// Prefers the original slot if it is still free or mergeable, otherwise looks for a free one. If
// slot 3 has since been filled with another item, the stack goes to the first empty slot; -1 means
// no restore is possible.
int64_t InventoryClickRules::resolve_restore_slot_index(const InventoryData& inventory, int64_t preferred,
                                                        const SlotData& stack) {
    const bool equip = dynamic_cast<const InventoryDataEquip*>(&inventory) != nullptr;
    const bool armour = stack.has_item() && InventoryDataEquip::is_equip_item(stack.get_item_data().get());
    const int64_t type_slot = armour ? InventoryDataEquip::slot_index_for_item(stack.get_item_data().get()) : -1;
    // In an equipment inventory the preferred slot must also be the one for the item's type, so
    // armour cannot come back to a slot of another kind.
    if (preferred >= 0 && preferred < inventory.get_slot_count() && (!equip || (armour && type_slot == preferred))) {
        const SlotRef& slot = inventory.slot_datas[size_t(preferred)];
        if (is_empty_position(slot) || (slot->has_item() && slot->can_merge_with(stack))) return preferred;
    }
    // Equipment has just one possible slot per item, so the search for any free slot below must
    // not run for it.
    if (equip) {
        if (armour && type_slot >= 0 && type_slot < inventory.get_slot_count() &&
            is_empty_position(inventory.slot_datas[size_t(type_slot)]))
            return type_slot;
        return -1;
    }
    for (int64_t i = 0; i < inventory.get_slot_count(); ++i)
        if (is_empty_position(inventory.slot_datas[size_t(i)])) return i;
    return -1;
}

// Answers without moving a unit. The backpack must have room for the whole quantity; the armour
// slot counts only if the stack is a single piece from the start, not for a leftover.
bool InventoryClickRules::player_side_can_accept_full_stack(const SlotData& stack) const {
    if (!stack.has_item() || stack.get_quantity() < 1) return false;
    if (stack.get_quantity() <=
        InventoryTradeRules::inventory_capacity_remaining_for_stack(_ui._bound_player_inventory.get(), &stack))
        return true;
    const auto& equip = _ui._bound_equip_inventory;
    if (!equip || stack.get_quantity() != 1 || !InventoryDataEquip::is_equip_item(stack.get_item_data().get()))
        return false;
    const int64_t type_slot = InventoryDataEquip::slot_index_for_item(stack.get_item_data().get());
    if (type_slot < 0) return false;
    // The slot count is ensured before the type slot is read, so that the lookup does not depend
    // on the equipment having been opened earlier.
    equip->ensure_slot_count();
    SlotRef there = equip->get_slot(type_slot);
    return is_empty_position(there) || (there->has_item() && there->can_fully_merge_with(stack));
}

// ---------------------------------------------------------------- the world and the background

bool InventoryClickRules::try_discard_grabbed_to_world(bool emit_single) {
    if (!_ui.grabbed_slot_data) return false;
    InventoryTradeRules& trade = _ui.trade_rules();
    // Tested apart from the active transaction, because goods from the shelf may still be in the
    // hand when no transaction is active.
    const bool merchandise = trade.cursor_holds_shop_merchandise();
    if (_ui.has_active_transaction() || merchandise) {
        // While trading nothing reaches the world.
        if (merchandise) trade.notify_trade_shop_item_not_to_world();
        if (restore_trade_grab_to_source()) reset_origin();
    } else if (_ui.grabbed_slot_data->is_locked) {
        notify_item_locked_forbidden();
        restore_grabbed_or_deposit_to_player();
    } else if (!_ui.allow_world_drop) {
        if (!restore_grabbed_or_deposit_to_player())
            if (auto* hub = autoload<GameNotificationHub>()) hub->notify_world_drop_forbidden();
    } else {
        SlotRef out;
        // From a stack of 5 this sends out 1 and keeps 4 in the hand. A last unit is handed over
        // as the record itself, which empties the hand.
        if (emit_single && _ui.grabbed_slot_data->get_quantity() > 1) {
            out = _ui.grabbed_slot_data->create_single_slot_data();
        } else if (emit_single) {
            out = _ui.grabbed_slot_data;
            _ui.grabbed_slot_data = nullptr;
        } else {
            out = _ui.grabbed_slot_data;
            _ui.grabbed_slot_data = nullptr;
        }
        // The origin is cleared even when units remain in the hand, so a later return of that rest
        // goes to the player side and not to the old slot.
        reset_origin();
        _ui.drop_slot_data.emit(out);
    }
    _ui.update_grabbed_slot();
    return true;
}

// Shop goods may only go back to the shelf. The press counts as taken even if the shelf has no
// room, and the goods then stay in the hand.
bool InventoryClickRules::_return_merchandise_from_background() {
    _ui.trade_rules().notify_trade_shop_item_not_to_world();
    if (restore_trade_grab_to_source()) {
        reset_origin();
    } else {
        push_warning("Trade: cannot discard merchant shelf item; shelf slot blocked.");
    }
    _ui.update_grabbed_slot();
    return true;
}

// The answer tells whether the event was taken. Closing by an outside click needs two events, a
// press and a release, both outside the panels and with an empty hand.
bool InventoryClickRules::on_background_button(int64_t button, bool pressed, bool outside_panels) {
    const bool holding = _ui.grabbed_slot_data != nullptr;
    if (button == BUTTON_LEFT) {
        if (pressed && holding) {
            if (_ui.trade_rules().cursor_holds_shop_merchandise()) return _return_merchandise_from_background();
            return try_discard_grabbed_to_world(false);
        }
        if (pressed) {
            // Remembers where the press began, so a drag that starts on a panel and ends outside
            // does not close the screen. A press that drops a held stack does not set this mark.
            _ui.touch_input().mouse_outside_press_pending = outside_panels;
            return false;
        }
        if (!holding) {
            const bool pending = _ui.touch_input().mouse_outside_press_pending;
            // Cleared before the close is tried, so one press can serve one release only.
            _ui.touch_input().mouse_outside_press_pending = false;
            if (pending && outside_panels) return _ui.screen_layout().try_close_on_outside_click();
        }
        return false;
    }
    if (button == BUTTON_RIGHT && pressed && holding) {
        if (_ui.trade_rules().cursor_holds_shop_merchandise()) return _return_merchandise_from_background();
        return try_discard_grabbed_to_world(true);
    }
    return false;
}

// ---------------------------------------------------------------- tests and notices

bool InventoryClickRules::is_external_inventory(const std::shared_ptr<InventoryData>& inventory) const {
    // Compares identity, not content. The null test comes first because no container shown and no
    // inventory given would otherwise compare as equal.
    return inventory && inventory == _ui.get_external_inventory_data();
}

bool InventoryClickRules::is_player_side_inventory(const std::shared_ptr<InventoryData>& inventory) const {
    return inventory && (inventory == _ui._bound_player_inventory ||
                         inventory == std::static_pointer_cast<InventoryData>(_ui._bound_equip_inventory));
}

// An empty stack is accepted, and so is everything when the owner is gone or sets no storage
// rules; only an owner with the interface can refuse.
bool InventoryClickRules::external_owner_accepts_stack(const SlotData* stack) const {
    if (stack == nullptr || !stack->has_item()) return true;
    auto* owner = as_owner(_ui.external_inventory_owner.get());
    return owner == nullptr || owner->can_accept_storage_item(*stack->get_item_data());
}

bool InventoryClickRules::external_owner_accepts_item(const std::shared_ptr<InventoryData>& inventory,
                                                      const SlotData* stack) const {
    // Storage rules belong to the shown container alone, so any other inventory accepts without
    // asking.
    if (!is_external_inventory(inventory)) return true;
    return external_owner_accepts_stack(stack);
}

bool InventoryClickRules::equip_rejects_drop(const InventoryData& equip, const SlotData& stack, int64_t index) {
    (void)equip;
    const ItemData* item = stack.get_item_data().get();
    // Only the type is judged: armour whose slot is 2 is rejected on slot 1. Whether the slot is
    // occupied is left to the callers.
    return !InventoryDataEquip::is_equip_item(item) || InventoryDataEquip::slot_index_for_item(item) != index;
}

void InventoryClickRules::notify_item_locked_forbidden() const {
    if (auto* hub = autoload<GameNotificationHub>())
        hub->enqueue(ItemLockUtil::FORBIDDEN_MESSAGE, GameNotificationHub::WARNING, 2.2);
}

void InventoryClickRules::notify_external_storage_item_rejected() const {
    auto* hub = autoload<GameNotificationHub>();
    if (hub == nullptr) return;
    Node* node = _ui.external_inventory_owner.get();
    std::string text;
    // The owner's own message wins. Only when it is empty does the text depend on the node's
    // group, with a general text as the last choice.
    if (auto* owner = as_owner(node)) text = owner->get_storage_reject_message();
    if (text.empty())
        text = node != nullptr && node->is_in_group("fish_barrel") ? "鱼桶只能存放鱼类" : "该容器无法存放此物品";
    hub->enqueue(text, GameNotificationHub::WARNING, 2.5);
}

void InventoryClickRules::play_item_move_sfx() const {
    // Feedback may not be registered; the move then goes on without a sound.
    if (InventoryFeedbackHooks* feedback = ItemServices::feedback()) feedback->play_item_move_sfx();
}

// ---------------------------------------------------------------- the hide rule

bool InventoryClickRules::settle_on_hide(bool try_shown_container) {
    if (!_ui.grabbed_slot_data) return true;
    InventoryTradeRules& trade = _ui.trade_rules();
    if (_ui.has_active_transaction()) {
        trade.resolve_grabbed_when_trade_closes(_ui._bound_transaction_inventory);
    } else if (trade.cursor_holds_shop_merchandise()) {
        // Without an active transaction, the shelf is found through the origin, the only remaining
        // link to where the goods came from.
        trade.resolve_grabbed_when_trade_closes(_ui._origin.source);
    } else if (_ui.grabbed_slot_data->is_locked || !_ui.allow_world_drop) {
        if (!return_grabbed_to_source_or_player() && _ui.grabbed_slot_data->is_locked)
            push_warning("Inventory close: locked item on cursor could not return to backpack.");
    } else {
        SlotRef out = _ui.grabbed_slot_data;
        _ui.grabbed_slot_data = nullptr;
        reset_origin();
        _ui.drop_slot_data.emit(out);
    }
    if (_ui.grabbed_slot_data && try_shown_container) {
        // The owner asks before it hides the screen: the shown container is the last place to try.
        if (std::shared_ptr<InventoryData> container = _ui.get_external_inventory_data()) {
            // This last attempt still respects the container's storage rules, so a refused item
            // stays in the hand.
            if (external_owner_accepts_stack(_ui.grabbed_slot_data.get())) {
                SlotRef rest = deposit_stack_into_inventory(container, _ui.grabbed_slot_data);
                // A partial deposit keeps the remainder in the hand with its origin. If 3 of 8
                // units fit, 5 stay held and the answer is false.
                _ui.grabbed_slot_data = rest;
                if (!rest) reset_origin();
            }
        }
    }
    _ui.update_grabbed_slot();
    return _ui.grabbed_slot_data == nullptr;
}
