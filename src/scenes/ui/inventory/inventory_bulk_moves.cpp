/*
 * Moves whole stacks between the backpack, an open container, a shop and the world for the
 * inventory screen's buttons and keys. It works on the state of `_ui`: the bound inventories, the
 * open transaction and the stack in the hand. A storage move tests that the target has room for
 * the full stack, grabs it, deposits it and puts any rest back at its old index. The bulk moves
 * answer the number of units moved, while the quick moves answer whether the request was dealt
 * with, which is also true when it was refused with a notice.
 */
#include "src/scenes/ui/inventory/inventory_bulk_moves.hpp"

#include "engine/core/os.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/input_event.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/container_ui_hooks.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/ui/inventory/inventory_click_rules.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_touch_input.hpp"
#include "src/scenes/ui/inventory/inventory_trade_rules.hpp"
#include "src/scenes/ui/inventory/inventory_trash_rules.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"

namespace {
// Without a hub the notice is dropped and the caller carries on.
void warn(const char* text, double seconds) {
    if (auto* hub = autoload<GameNotificationHub>()) hub->enqueue(text, GameNotificationHub::WARNING, seconds);
}
// A null record, a record without an item and a quantity below 1 all count as empty, so callers
// may read the item after this test.
bool has_units(const SlotRef& s) { return s && s->has_item() && s->get_quantity() >= 1; }
} // namespace

// ---------------------------------------------------------------- transfer all

void InventoryBulkMoves::on_player_transfer_all_requested() {
    if (!_ui._bound_player_inventory) return;
    // An open transaction goes before a container: with both present, the button sells.
    if (_ui.has_active_transaction()) {
        if (transfer_all_unlocked_player_slots_to_shop() <= 0)
            warn("没有可转移的未锁定物品", 2.2);
        else
            _ui.click_rules().play_item_move_sfx();
        return;
    }
    if (std::shared_ptr<InventoryData> container = _ui.get_external_inventory_data()) {
        if (transfer_all_unlocked_player_slots_to_external() > 0) {
            _ui.click_rules().play_item_move_sfx();
            return;
        }
        // Nothing moved, so the backpack is read again to find the reason. If an unlocked stack is
        // there that the owner would take, only room can be lacking; otherwise there was nothing
        // to send.
        bool accepted_unlocked = false;
        for (const SlotRef& slot : _ui._bound_player_inventory->slot_datas)
            if (has_units(slot) && !slot->is_locked && _ui.click_rules().external_owner_accepts_stack(slot.get()))
                accepted_unlocked = true;
        if (accepted_unlocked)
            warn("容器已满", 2.5);
        else
            warn("没有可转移的未锁定物品", 2.2);
        return;
    }
    warn("请先打开容器或商店", 2.2);
}

int64_t InventoryBulkMoves::transfer_all_unlocked_player_slots_to_external() {
    const auto& backpack = _ui._bound_player_inventory;
    std::shared_ptr<InventoryData> container = _ui.get_external_inventory_data();
    if (!backpack || !container) return 0;
    int64_t moved = 0;
    // Another pass follows as long as the last one moved a whole stack. Each such move takes a
    // stack out of the backpack, so the loop ends.
    for (bool pass_moved = true; pass_moved;) {
        pass_moved = false;
        for (int64_t i = 0; i < backpack->get_slot_count(); ++i) {
            SlotRef slot = backpack->slot_datas[size_t(i)];
            if (!has_units(slot) || slot->is_locked || !_ui.click_rules().external_owner_accepts_stack(slot.get()))
                continue;
            // A stack that does not fit whole stays where it is: 30 units with room for 20 are
            // skipped, not split.
            if (!fits_whole_in_container(container.get(), slot.get())) continue;
            // Read before the grab and the deposit, which may change the quantity of the record.
            const int64_t units = slot->get_quantity();
            SlotRef taken = backpack->grab_slot_data(i);
            SlotRef rest = InventoryClickRules::deposit_stack_into_inventory(container, taken);
            // The rest goes back to the slot it came from, so units that the deposit did not take
            // are not lost.
            if (rest) backpack->drop_slot_data(rest, i);
            // A stack of 30 with a rest of 10 adds 20. A rest does not ask for another pass, since
            // the same stack could otherwise be tried without end.
            moved += units - (rest ? rest->get_quantity() : 0);
            pass_moved = pass_moved || !rest;
        }
    }
    _ui.update_grabbed_slot();
    return moved;
}

int64_t InventoryBulkMoves::transfer_all_unlocked_player_slots_to_shop() {
    const auto& backpack = _ui._bound_player_inventory;
    if (!backpack || !_ui.has_active_transaction()) return 0;
    int64_t sold = 0;
    for (bool pass_moved = true; pass_moved;) {
        pass_moved = false;
        for (int64_t i = 0; i < backpack->get_slot_count(); ++i) {
            // Which stacks may be sold is left to the trade rules; this loop only adds up the
            // units answered, and stops after a pass that sold none.
            const int64_t units = _ui.trade_rules().sell_slot_whole(backpack, i);
            sold += units;
            pass_moved = pass_moved || units > 0;
        }
    }
    // The bin's contents go last.
    sold += _ui.trash_rules().try_sell_trash_contents_to_shop(_ui._bound_transaction_inventory);
    return sold;
}

// ---------------------------------------------------------------- the container's buttons

int64_t
InventoryBulkMoves::transfer_all_unlocked_from_external_to_player(const std::shared_ptr<InventoryData>& container) {
    if (!container) return 0;
    InventoryClickRules& clicks = _ui.click_rules();
    int64_t moved = 0;
    for (bool pass_moved = true; pass_moved;) {
        pass_moved = false;
        for (int64_t i = 0; i < container->get_slot_count(); ++i) {
            SlotRef slot = container->slot_datas[size_t(i)];
            // A stack is taken out only if the player's side has room for all of it, so the
            // container keeps whole stacks.
            if (!has_units(slot) || slot->is_locked || !clicks.player_side_can_accept_full_stack(*slot)) continue;
            const int64_t units = slot->get_quantity();
            SlotRef taken = container->grab_slot_data(i);
            // The deposit works on `taken` itself: on false it still holds what found no place,
            // and that goes back into the container. Of 12 units with 5 left over, 7 count as
            // moved, and no further pass is asked for.
            if (!clicks.deposit_stack_to_player_side(taken)) {
                container->drop_slot_data(taken, i);
                moved += units - taken->get_quantity();
                continue;
            }
            moved += units;
            pass_moved = true;
        }
    }
    return moved;
}

void InventoryBulkMoves::on_external_withdraw_all_requested() {
    std::shared_ptr<InventoryData> container = _ui.get_external_inventory_data();
    if (!container || !_ui._bound_player_inventory) return;
    // One look over the container prepares both messages: `any` tells an empty container from a
    // filled one, `unlocked` tells a lack of room from a container with only locked stacks.
    bool any = false, unlocked = false;
    for (const SlotRef& slot : container->slot_datas) {
        if (!has_units(slot)) continue;
        any = true;
        unlocked = unlocked || !slot->is_locked;
    }
    if (!any) return warn("容器中还没有物品", 2.5);
    if (transfer_all_unlocked_from_external_to_player(container) > 0) return _ui.click_rules().play_item_move_sfx();
    // Reached only when nothing was moved; an unlocked stack that stayed behind means that the
    // player's side had no room.
    if (unlocked)
        PickupFeedUi::notify_text(LocaleManager::tr("背包已满"));
    else
        warn("容器中没有可取出的未锁定物品", 2.5);
}

void InventoryBulkMoves::on_external_deposit_existing_requested() {
    std::shared_ptr<InventoryData> container = _ui.get_external_inventory_data();
    const auto& backpack = _ui._bound_player_inventory;
    if (!container || !backpack) return;
    bool any = false;
    for (const SlotRef& slot : container->slot_datas) any = any || (slot && slot->has_item());
    if (!any) return warn("容器中还没有物品", 2.5);
    auto* owner = dynamic_cast<ExternalInventoryOwner*>(_ui.external_inventory_owner.get());
    // Stays empty when the container's owner has no storage rule to ask, and an empty filter lets
    // every item through in the search below.
    std::function<bool(const ItemData&)> filter;
    // The owner is captured as a plain pointer; the filter is used only inside this call and must
    // not be kept longer.
    if (owner != nullptr) filter = [owner](const ItemData& item) { return owner->can_accept_storage_item(item); };
    if (container->deposit_matching_from(backpack, filter) > 0) return _ui.click_rules().play_item_move_sfx();
    // No unit went over, so the two sides are compared by identity key. A kind found in both means
    // that the container is full; otherwise the backpack has nothing that matches.
    bool matching = false;
    for (const SlotRef& slot : backpack->slot_datas) {
        if (!has_units(slot) || (filter && !filter(*slot->get_item_data()))) continue;
        const std::string key = ItemLockUtil::item_identity_key(slot->get_item_data().get());
        for (const SlotRef& there : container->slot_datas)
            if (there && there->has_item() && ItemLockUtil::item_identity_key(there->get_item_data().get()) == key)
                matching = true;
    }
    warn(matching ? "容器已满" : "背包中没有可存入的相同物品", 2.5);
}

void InventoryBulkMoves::on_placed_object_pickup_requested() {
    auto* owner = dynamic_cast<ExternalInventoryOwner*>(_ui.external_inventory_owner.get());
    std::shared_ptr<InventoryData> container = _ui.get_external_inventory_data();
    if (owner == nullptr || !container || !_ui._bound_player_inventory) return;
    const std::string placed_id = owner->get_placed_id();
    // An owner without an id names no placed object, so there is nothing to ask the service for.
    if (placed_id.empty()) return;
    auto* placed = autoload<GamePlacedObjectService>(GameServiceNames::PLACED_OBJECTS);
    if (placed == nullptr) return;
    const std::string answer = placed->try_pickup_placed_object(placed_id, container, _ui._bound_player_inventory);
    // An empty answer and the text for a full backpack both close the container without a notice
    // from here; other answers are shown and leave it open. The text is compared in its translated
    // form, so it has to stay word for word the same as the one the service answers with.
    if (answer.empty() || answer == LocaleManager::tr("背包已满，无法收起")) {
        _ui.clear_external_inventory();
        return;
    }
    if (auto* hub = autoload<GameNotificationHub>()) hub->enqueue(answer, GameNotificationHub::WARNING, 2.5);
}

// ---------------------------------------------------------------- quick moves

bool InventoryBulkMoves::fits_whole_in_container(const InventoryData* container, const SlotData* stack) {
    if (container == nullptr || stack == nullptr || !stack->has_item()) return false;
    // Stackable units may be spread over several places, so the total room is compared: 30 units
    // need room for at least 30. An item that does not stack needs one empty position.
    if (stack->get_item_data()->stackable)
        return InventoryTradeRules::inventory_capacity_remaining_for_stack(container, stack) >= stack->get_quantity();
    for (const SlotRef& slot : container->slot_datas)
        if (InventoryClickRules::is_empty_position(slot)) return true;
    return false;
}

bool InventoryBulkMoves::try_quick_transfer_under_mouse() {
    InventorySlotHit hit = _ui.screen_layout().resolve_hit_from_hovered_control();
    // The bin is no slot and has its own rules, so it is asked before the slot test, which would
    // turn it away.
    if (hit.is_trash) return _ui.trash_rules().try_quick_transfer_from_trash();
    if (!hit.is_slot()) return false;
    return try_quick_transfer_from_slot(hit.inventory, hit.index);
}

bool InventoryBulkMoves::try_quick_transfer_from_slot(const std::shared_ptr<InventoryData>& source, int64_t index) {
    if (!source || index < 0 || index >= source->get_slot_count()) return false;
    InventoryClickRules& clicks = _ui.click_rules();
    if (_ui.has_active_transaction()) {
        // In a transaction the side decides the direction: the shop's slots buy and the player's
        // slots sell. A source on neither side is left alone.
        if (source == _ui._bound_transaction_inventory) return _ui.trade_rules().try_trade_quick_buy_from_shop(index);
        if (clicks.is_player_side_inventory(source))
            return _ui.trade_rules().try_trade_quick_sell_from_player(source, index);
        return false;
    }
    // With neither a shop nor a container open there is no other side to move to, so the request
    // becomes an attempt to equip.
    if (!_ui.get_external_inventory_data()) return try_mobile_quick_equip_from_backpack(source, index);
    if (clicks.is_external_inventory(source)) return try_storage_quick_external_to_player(source, index);
    if (clicks.is_player_side_inventory(source)) return try_storage_quick_player_to_external(source, index);
    return false;
}

bool InventoryBulkMoves::try_storage_quick_player_to_external(const std::shared_ptr<InventoryData>& source,
                                                              int64_t index) {
    std::shared_ptr<InventoryData> container = _ui.get_external_inventory_data();
    SlotRef slot = source ? source->get_slot(index) : nullptr;
    if (!container || !has_units(slot)) return false;
    InventoryClickRules& clicks = _ui.click_rules();
    if (!clicks.external_owner_accepts_stack(slot.get())) {
        clicks.notify_external_storage_item_rejected();
        // A refusal with a notice also answers true, so that the caller marks the key as handled.
        return true;
    }
    if (!fits_whole_in_container(container.get(), slot.get())) {
        _ui.trade_rules().notify_quick_transfer_destination_full();
        return true;
    }
    SlotRef taken = source->grab_slot_data(index);
    // The fit was tested above, yet a rest is still put back at its index in case the deposit
    // leaves one.
    if (SlotRef rest = InventoryClickRules::deposit_stack_into_inventory(container, taken))
        source->drop_slot_data(rest, index);
    clicks.play_item_move_sfx();
    return true;
}

bool InventoryBulkMoves::try_storage_quick_external_to_player(const std::shared_ptr<InventoryData>& source,
                                                              int64_t index) {
    SlotRef slot = source ? source->get_slot(index) : nullptr;
    if (!has_units(slot)) return false;
    InventoryClickRules& clicks = _ui.click_rules();
    // Tested before the grab, so a refusal leaves the container untouched.
    if (!clicks.player_side_can_accept_full_stack(*slot)) {
        _ui.trade_rules().notify_quick_transfer_destination_full();
        return true;
    }
    SlotRef taken = source->grab_slot_data(index);
    // On false, `taken` holds the units that found no place, and they return to the slot they came
    // from.
    if (!clicks.deposit_stack_to_player_side(taken)) source->drop_slot_data(taken, index);
    clicks.play_item_move_sfx();
    return true;
}

bool InventoryBulkMoves::is_backpack_only_inventory_mode() const {
    // A panel that was never set, or one without a control, counts as not shown.
    auto shown = [](InventoryScreenPanel* panel) {
        Control* c = panel != nullptr ? panel->panel_control() : nullptr;
        return c != nullptr && c->is_visible();
    };
    // The bound data and the panels are tested separately, so a panel still on the screen with
    // nothing bound also rules this mode out.
    return _ui.is_visible() && !_ui.has_active_transaction() && !_ui.get_external_inventory_data() &&
           !shown(_ui._external_panel) && !shown(_ui._transaction_panel);
}

bool InventoryBulkMoves::try_mobile_quick_equip_from_backpack(const std::shared_ptr<InventoryData>& source,
                                                              int64_t index) {
    // On other platforms this answers false, so a quick move with only the backpack open does
    // nothing there.
    if (!InventoryTouchInput::is_mobile_platform() || !is_backpack_only_inventory_mode()) return false;
    // The source has to be the backpack itself; another inventory on the player's side does not
    // count.
    if (!source || source != _ui._bound_player_inventory || !_ui._bound_equip_inventory) return false;
    return source->try_equip_to_equip_bar(index);
}

bool InventoryBulkMoves::try_quick_use_under_mouse() {
    // A stack in the hand blocks the use, so the key cannot act on a slot while something is being
    // carried.
    if (_ui.grabbed_slot_data) return false;
    InventorySlotHit hit = _ui.screen_layout().resolve_hit_from_hovered_control();
    // Only the player's own side can be used from; an item in a container or shop has to be moved
    // over first.
    if (!hit.is_slot() || !_ui.click_rules().is_player_side_inventory(hit.inventory)) return false;
    if (!has_units(hit.inventory->get_slot(hit.index))) return false;
    hit.inventory->use_slot_data(hit.index);
    return true;
}

bool InventoryBulkMoves::try_quick_drop_under_mouse_or_hand() {
    InventoryClickRules& clicks = _ui.click_rules();
    // The stack in the hand goes first, and the slot under the mouse is then not looked at.
    if (_ui.grabbed_slot_data) return clicks.try_discard_grabbed_to_world(false);
    InventorySlotHit hit = _ui.screen_layout().resolve_hit_from_hovered_control();
    if (!hit.is_slot()) return false;
    if (!clicks.is_player_side_inventory(hit.inventory) && !clicks.is_external_inventory(hit.inventory)) return false;
    SlotRef slot = hit.inventory->get_slot(hit.index);
    if (!has_units(slot)) return false;
    // The lock is tested before the world drop rule, so a locked stack gets the lock notice even
    // where dropping is forbidden. Both refusals answer true and use up the key.
    if (slot->is_locked) {
        clicks.notify_item_locked_forbidden();
        return true;
    }
    if (!_ui.allow_world_drop) {
        if (auto* hub = autoload<GameNotificationHub>()) hub->notify_world_drop_forbidden();
        return true;
    }
    SlotRef taken = hit.inventory->grab_slot_data(hit.index);
    // The stack has already left its inventory when the signal goes out, so the listener has to
    // take it over; nothing here puts it back.
    if (taken) _ui.drop_slot_data.emit(taken);
    return true;
}

// ---------------------------------------------------------------- keys

bool InventoryBulkMoves::handle_close_keys(InputEvent& event) {
    if (!_ui.is_visible() || _ui._close_input_blocked) return false;
    if (!event.is_action_pressed("inventory") && !event.is_action_pressed("escape") &&
        !event.is_action_pressed("ui_cancel"))
        return false;
    // Marked before force_close is emitted, so code that runs during the signal already finds the
    // mark set.
    if (auto* pm = autoload<PlayerManager>()) pm->mark_inventory_closed_this_frame();
    event.set_handled(true);
    _ui.force_close.emit(InventoryInterface::FORCE_CLOSE_REASON_DEFAULT);
    return true;
}

void InventoryBulkMoves::handle_unhandled_keys(InputEvent& event) {
    if (!_ui.is_visible() || event.is_handled()) return;
    if (event.is_action_pressed("inventory_quick_drop")) {
        if (try_quick_drop_under_mouse_or_hand()) event.set_handled(true);
        // The drop key ends here even if nothing was dropped; the event then stays unhandled for
        // others.
        return;
    }
    if (event.is_action_pressed("interact") && !InventoryTouchInput::is_mobile_platform()) {
        try_quick_use_under_mouse();
        // The result of the use does not matter: while the screen is open the interact key is used
        // up, so it does not also act on the world behind it.
        event.set_handled(true);
        return;
    }
    // The transfer key needs an empty hand and an open container or shop, so the equip branch of
    // try_quick_transfer_from_slot is not reached from here.
    if (_ui.grabbed_slot_data || (!_ui.get_external_inventory_data() && !_ui.has_active_transaction())) return;
    if (event.is_action_pressed("inventory_quick_transfer") && try_quick_transfer_under_mouse())
        event.set_handled(true);
}
