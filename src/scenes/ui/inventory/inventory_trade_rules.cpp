/*
 * Decides when moving a stack is a trade between shop and player, prices it, and moves coins and
 * goods together. The put-down methods handle the stack in the hand, the quick methods a slot
 * directly. A purchase checks the target, takes the coins, delivers, and refunds what did not
 * arrive; a sale of a whole stack deposits first and pays for the units that moved. The hand, its
 * origin and the bound shop belong to the screen object and are shared by all of this, so the
 * origin may be cleared only once the stack has found a place.
 */
#include "src/scenes/ui/inventory/inventory_trade_rules.hpp"

#include <algorithm>
#include <limits>

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/inventory/inventory_click_rules.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"

namespace {
// The hub can be missing, so every notify method tests the pointer and drops the notice when it is
// null.
GameNotificationHub* hub() { return autoload<GameNotificationHub>(); }
bool has_units(const SlotData* stack) { return stack != nullptr && stack->has_item() && stack->get_quantity() >= 1; }
} // namespace

// ---------------------------------------------------------------- terms

std::shared_ptr<InventoryData> InventoryTradeRules::effective_source() const {
    // A stack without a known origin counts as coming from the player's inventory, so putting it
    // into the shop is a sale.
    if (std::shared_ptr<InventoryData> source = _ui.click_rules().origin_source()) return source;
    return _ui._bound_player_inventory;
}

bool InventoryTradeRules::cursor_holds_shop_merchandise() const {
    const InventoryInterface::GrabOrigin& origin = _ui._origin;
    if (!_ui.grabbed_slot_data || origin.from_trash || !origin.source || origin.source_is_container) return false;
    // With a shop bound, the origin must be that shop. Without one, any origin that is neither on
    // the player's side nor the external inventory still counts as a shop's, which covers goods
    // left in the hand after the shop is unbound.
    if (_ui._bound_transaction_inventory) return origin.source == _ui._bound_transaction_inventory;
    return !_ui.click_rules().is_player_side_inventory(origin.source) &&
           origin.source != _ui.get_external_inventory_data();
}

bool InventoryTradeRules::cursor_grab_is_player_property() const {
    if (!_ui.grabbed_slot_data) return false;
    // What comes out of the trash belongs to the player and may be sold.
    if (_ui._origin.from_trash) return true;
    std::shared_ptr<InventoryData> source = _ui.click_rules().origin_source();
    // A stack without origin (after a one-unit drop, or from a container that is gone) is the player's.
    return !source || _ui.click_rules().is_player_side_inventory(source);
}

bool InventoryTradeRules::is_shop_player_trade(const std::shared_ptr<InventoryData>& source,
                                               const std::shared_ptr<InventoryData>& destination) const {
    const auto& shop = _ui._bound_transaction_inventory;
    // Moving a stack within one inventory is no trade, so shop goods can be put back on the shelf
    // for free.
    if (!shop || !destination || destination == source) return false;
    if (source == shop && _ui.click_rules().is_player_side_inventory(destination)) return true;
    // A sale is judged by who owns the stack in the hand, not by the source argument, so stacks
    // from the trash or without an origin qualify.
    return cursor_grab_is_player_property() && destination == shop;
}

bool InventoryTradeRules::is_forbidden_trade_transfer(const std::shared_ptr<InventoryData>& source,
                                                      const std::shared_ptr<InventoryData>& destination) const {
    const auto& shop = _ui._bound_transaction_inventory;
    if (!shop || source == destination) return false;
    const auto external = _ui.get_external_inventory_data();
    InventoryClickRules& clicks = _ui.click_rules();
    // Shop goods may only go to the player's side, and only the player's side may supply the shop.
    // Chest to shop is forbidden, player to shop is not, and chest to player is no concern of this
    // rule because the shop takes no part.
    if (external && source == external && destination == shop) return true;
    if (external && source == shop && destination == external) return true;
    if (source == shop && !clicks.is_player_side_inventory(destination) && destination != shop) return true;
    if (destination == shop && !clicks.is_player_side_inventory(source) && source != shop) return true;
    return false;
}

bool InventoryTradeRules::is_forbidden_trade_transfer_from_grab(
    const std::shared_ptr<InventoryData>& destination) const {
    // The trash is not an inventory that the pair rule could judge, so its stacks get their own
    // list: the shop or the player's side.
    if (_ui._origin.from_trash)
        return !(destination == _ui._bound_transaction_inventory ||
                 _ui.click_rules().is_player_side_inventory(destination));
    return is_forbidden_trade_transfer(effective_source(), destination);
}

int64_t InventoryTradeRules::trade_line_price(const SlotData* stack, int64_t units) {
    if (stack == nullptr || !stack->has_item()) return 0;
    // A negative value counts as 0, so a trade cannot move coins the wrong way.
    const int64_t value = std::max<int64_t>(0, ItemDisplay::get_slot_value(stack));
    const int64_t count = std::max<int64_t>(0, units);
    // Dividing tests for overflow without causing it. Value 5 and 3 units give 15; a product
    // beyond the int64 range gives -1, which callers must catch before they spend, as
    // try_spend_coins takes it for free.
    if (value != 0 && count > std::numeric_limits<int64_t>::max() / value) return -1;
    return value * count;
}

int64_t InventoryTradeRules::inventory_capacity_remaining_for_stack(const InventoryData* inventory,
                                                                    const SlotData* stack) {
    if (inventory == nullptr || stack == nullptr || !stack->has_item()) return 0;
    const ItemData& item = *stack->get_item_data();
    int64_t room = 0;
    for (const SlotRef& slot : inventory->slot_datas) {
        if (InventoryClickRules::is_empty_position(slot)) {
            // An empty position holds a full stack of a stackable item, otherwise one unit. With a
            // maximum of 20, one empty slot and a matching slot of 15 give 20 + 5 = 25.
            room += item.stackable ? std::max<int64_t>(1, item.max_stack_size) : 1;
        } else if (item.stackable && slot->has_item() && slot->can_merge_with(*stack)) {
            // Clamped so that a slot above the maximum does not eat into the room of the others.
            room += std::max<int64_t>(0, item.max_stack_size - slot->get_quantity());
        }
    }
    return room;
}

bool InventoryTradeRules::shop_can_accept_sell_stack_anywhere(const InventoryData* shop, const SlotData* stack) {
    // The stack may be spread over several slots; only the total has to fit.
    return has_units(stack) && stack->get_quantity() <= inventory_capacity_remaining_for_stack(shop, stack);
}

bool InventoryTradeRules::shop_can_accept_sell_one_anywhere(const InventoryData* shop, const SlotData* stack) {
    if (shop == nullptr || !has_units(stack)) return false;
    for (const SlotRef& slot : shop->slot_datas)
        if (InventoryClickRules::is_empty_position(slot) || (slot->has_item() && slot->can_merge_with(*stack)))
            return true;
    return false;
}

bool InventoryTradeRules::shop_accepts_sell_one_at(const InventoryData* shop, int64_t index, const SlotData* stack) {
    // Same test as shop_can_accept_sell_one_anywhere, but for the one slot aimed at. Using both
    // lets the caller tell a full shop from a badly chosen slot.
    if (shop == nullptr || !has_units(stack) || index < 0 || index >= shop->get_slot_count()) return false;
    const SlotRef& slot = shop->slot_datas[size_t(index)];
    return InventoryClickRules::is_empty_position(slot) || (slot->has_item() && slot->can_merge_with(*stack));
}

bool InventoryTradeRules::trade_buy_can_place_at(const InventoryData* destination, int64_t index,
                                                 const SlotData* stack) {
    if (destination == nullptr || stack == nullptr || !stack->has_item()) return false;
    if (index < 0 || index >= destination->get_slot_count()) return false;
    // An ordinary inventory passes with any valid index, even an occupied one; whether the stack
    // really goes in shows at the put-down, and the coins are refunded if it does not.
    if (dynamic_cast<const InventoryDataEquip*>(destination) == nullptr) return true;
    const ItemData* item = stack->get_item_data().get();
    // An equipment slot takes exactly one unit, and only in the slot that belongs to the item.
    return stack->get_quantity() == 1 && InventoryDataEquip::is_equip_item(item) &&
           InventoryDataEquip::slot_index_for_item(item) == index;
}

// ---------------------------------------------------------------- put-downs

bool InventoryTradeRules::_back_to_shelf() {
    // On false the origin is kept, so the caller can still try other places for the stack and
    // knows where it came from.
    if (!_ui.click_rules().restore_trade_grab_to_source()) return false;
    _ui.click_rules().reset_origin();
    return true;
}

void InventoryTradeRules::_finalize_purchase(int64_t units_bought, int64_t units_paid, int64_t coins_paid,
                                             const std::string& name) const {
    if (units_bought <= 0) {
        // Nothing arrived: all coins go back and no purchase is announced.
        add_coins(coins_paid);
        return;
    }
    int64_t charged = coins_paid;
    if (units_bought < units_paid) {
        // Prices are per unit, so the part of a paid line never overflows.
        charged = coins_paid / std::max<int64_t>(1, units_paid) * units_bought;
        add_coins(coins_paid - charged);
    }
    notify_trade_purchase(name, units_bought, charged);
}

bool InventoryTradeRules::_pay_for_sale(const std::string& name, int64_t units, const SlotData& stack) const {
    if (units <= 0) return false;
    // Priced by the units that moved, not by the stack's own quantity, which the deposit may have
    // changed.
    const int64_t price = trade_line_price(&stack, units);
    add_coins(std::max<int64_t>(0, price));
    notify_trade_sell(name, units, std::max<int64_t>(0, price));
    return true;
}

bool InventoryTradeRules::try_left_put_down(const std::shared_ptr<InventoryData>& destination, int64_t index) {
    // Returns true once the click has been dealt with as a trade, even if it was refused; false
    // means it was no trade and nothing was touched. The purchase path uses the held stack without
    // a null test, so call this with a stack in the hand.
    const std::shared_ptr<InventoryData> source = effective_source();
    if (!is_shop_player_trade(source, destination)) return false;
    InventoryClickRules& clicks = _ui.click_rules();
    SlotRef held = _ui.grabbed_slot_data;
    if (source == _ui._bound_transaction_inventory) {
        const int64_t units = held->get_quantity();
        const int64_t price = trade_line_price(held.get(), units);
        // The target is checked before any coins are taken, so a wrong slot needs no refund.
        if (!trade_buy_can_place_at(destination.get(), index, held.get())) {
            notify_trade_buy_bad_target_slot();
            _back_to_shelf();
            return true;
        }
        if (price < 0 || !try_spend_coins(price)) {
            // A negative price is an overflow, not a lack of coins, so it goes back without the
            // shortfall notice.
            if (price >= 0) notify_coin_shortfall(price);
            _back_to_shelf();
            return true;
        }
        // Read before the put-down, as the held stack may be changed by it.
        const std::string name = trade_item_name(held.get());
        InventoryClickRules::PutDownResult result = clicks.ordinary_put_down(destination, index);
        // A refused put-down counts as 0 units, which makes _finalize_purchase return the whole
        // price.
        _finalize_purchase(result.refused ? 0 : result.units_placed, units, price, name);
        return true;
    }
    // A sale: the whole stack goes anywhere into the shop.
    const auto& shop = _ui._bound_transaction_inventory;
    if (held->is_locked) {
        clicks.notify_item_locked_forbidden();
        clicks.return_grabbed_to_source_or_player();
        return true;
    }
    const int64_t units = held->get_quantity();
    // Room and price are both settled before anything moves. As the whole stack has a valid price,
    // a smaller part of it cannot overflow later.
    if (!shop_can_accept_sell_stack_anywhere(shop.get(), held.get()) || trade_line_price(held.get(), units) < 0) {
        notify_trade_shop_bag_full();
        if (!clicks.restore_grab_after_failed_trade(held))
            push_warning("Trade: sell to shop failed; could not restore grabbed item.");
        return true;
    }
    const std::string name = trade_item_name(held.get());
    SlotRef rest = InventoryClickRules::deposit_stack_into_inventory(shop, held);
    clicks.play_item_move_sfx();
    // Null means everything fitted. With 10 units and a rest of 4, 6 are paid for.
    const int64_t moved = units - (rest ? rest->get_quantity() : 0);
    // The coins follow the units that arrived.
    _pay_for_sale(name, moved, *held);
    if (rest) {
        notify_trade_shop_bag_full();
        // Only the unsold rest goes back; restoring the held stack here could return units that
        // are already paid for.
        if (!clicks.restore_grab_after_failed_trade(rest))
            push_warning("Trade: shop bag full; could not restore grabbed item.");
        return true;
    }
    _ui.grabbed_slot_data = nullptr;
    clicks.reset_origin();
    return true;
}

bool InventoryTradeRules::try_right_put_down(const std::shared_ptr<InventoryData>& destination, int64_t index) {
    const std::shared_ptr<InventoryData> source = effective_source();
    if (!is_shop_player_trade(source, destination)) return false;
    InventoryClickRules& clicks = _ui.click_rules();
    SlotRef held = _ui.grabbed_slot_data;
    if (source == _ui._bound_transaction_inventory) {
        // For a single unit the overflow test cannot strike, so -1 does not occur and needs no
        // branch here.
        const int64_t price = trade_line_price(held.get(), 1);
        SlotRef single = held->duplicate();
        // The check gets a one-unit copy because equipment slots refuse any other quantity; the
        // full stack of, say, 5 would fail although only one unit is bought.
        single->set_quantity(1);
        if (!trade_buy_can_place_at(destination.get(), index, single.get())) {
            notify_trade_buy_bad_target_slot();
            _back_to_shelf();
            return true;
        }
        if (!try_spend_coins(price)) {
            notify_coin_shortfall(price);
            _back_to_shelf();
            return true;
        }
        const std::string name = trade_item_name(held.get());
        InventoryClickRules::PutDownResult result = clicks.ordinary_drop_one(destination, index);
        // If the unit was not placed, the count is 0 and its price is returned.
        _finalize_purchase(result.units_placed, 1, price, name);
        return true;
    }
    const auto& shop = _ui._bound_transaction_inventory;
    if (held->is_locked) {
        clicks.notify_item_locked_forbidden();
        clicks.return_grabbed_to_source_or_player();
        return true;
    }
    if (!shop_can_accept_sell_one_anywhere(shop.get(), held.get())) {
        notify_trade_shop_bag_full();
        if (!clicks.restore_grab_after_failed_trade(held))
            push_warning("Trade: sell one to shop failed; could not restore grabbed item.");
        return true;
    }
    // Unlike the left click, which sells into any slot, this sale goes to the slot aimed at.
    if (!shop_accepts_sell_one_at(shop.get(), index, held.get())) {
        notify_trade_shop_sell_bad_target_slot();
        if (!clicks.restore_grab_after_failed_trade(held))
            push_warning("Trade: sell one to shop failed; could not restore grabbed item.");
        return true;
    }
    const std::string name = trade_item_name(held.get());
    const int64_t price = std::max<int64_t>(0, trade_line_price(held.get(), 1));
    // The coins are paid without looking at the result of ordinary_drop_one, so the two shop
    // checks above have to stay in front of this.
    add_coins(price);
    notify_trade_sell(name, 1, price);
    clicks.ordinary_drop_one(destination, index);
    return true;
}

// ---------------------------------------------------------------- quick trades

bool InventoryTradeRules::try_trade_quick_buy_from_shop(int64_t index) {
    const auto shop = _ui._bound_transaction_inventory;
    if (!shop) return false;
    SlotRef slot = shop->get_slot(index);
    // False means there was nothing to buy; from here on the result is true even when the purchase
    // fails, because the player has been told why or has the coins back.
    if (!has_units(slot.get())) return false;
    InventoryClickRules& clicks = _ui.click_rules();
    // Room is checked before paying, so a full inventory normally costs no refund.
    if (!clicks.player_side_can_accept_full_stack(*slot)) {
        notify_quick_transfer_destination_full();
        return true;
    }
    const int64_t units = slot->get_quantity();
    const int64_t price = trade_line_price(slot.get(), units);
    if (price < 0 || !try_spend_coins(price)) {
        if (price >= 0) notify_coin_shortfall(price);
        return true;
    }
    const std::string name = trade_item_name(slot.get());
    SlotRef taken = shop->grab_slot_data(index);
    // The coins are already gone at this point, so an empty grab has to give them all back.
    if (!taken) {
        add_coins(price);
        return true;
    }
    if (!clicks.deposit_stack_to_player_side(taken)) {
        // What did arrive is paid for; the rest goes back to its shelf slot with its coins.
        const int64_t delivered = units - taken->get_quantity();
        SlotRef back = shop->drop_slot_data(taken, index);
        if (back) back = InventoryClickRules::deposit_stack_into_inventory(shop, back);
        shop->emit_inventory_updated();
        // With 4 units for 100 and 1 delivered, 25 is charged and 75 refunded.
        const int64_t charged = price / units * delivered;
        add_coins(price - charged);
        if (delivered > 0) notify_trade_purchase(name, delivered, charged);
        notify_quick_transfer_destination_full();
        return true;
    }
    clicks.play_item_move_sfx();
    notify_trade_purchase(name, units, price);
    _ui.update_grabbed_slot();
    return true;
}

bool InventoryTradeRules::try_trade_quick_sell_from_player(const std::shared_ptr<InventoryData>& source,
                                                           int64_t index) {
    const auto shop = _ui._bound_transaction_inventory;
    if (!shop || !source) return false;
    SlotRef slot = source->get_slot(index);
    if (!has_units(slot.get())) return false;
    // The lock is tested here as well as in sell_slot_whole, which would return 0 without saying
    // why.
    if (slot->is_locked) {
        _ui.click_rules().notify_item_locked_forbidden();
        return true;
    }
    if (sell_slot_whole(source, index) == 0) notify_trade_shop_bag_full();
    return true;
}

int64_t InventoryTradeRules::sell_slot_whole(const std::shared_ptr<InventoryData>& source, int64_t index) {
    // Returns the number of units sold. Locked, empty or unsuitable slots give 0 with no notice,
    // leaving it to the caller to report them.
    const auto shop = _ui._bound_transaction_inventory;
    if (!shop || !source) return 0;
    SlotRef slot = source->get_slot(index);
    if (!has_units(slot.get()) || slot->is_locked) return 0;
    const int64_t units = slot->get_quantity();
    if (!shop_can_accept_sell_stack_anywhere(shop.get(), slot.get()) || trade_line_price(slot.get(), units) < 0)
        return 0;
    const std::string name = trade_item_name(slot.get());
    // Taken only after all checks have passed, so a refused sale never disturbs the source slot.
    SlotRef taken = source->grab_slot_data(index);
    if (!taken) return 0;
    SlotRef rest = InventoryClickRules::deposit_stack_into_inventory(shop, taken);
    const int64_t moved = units - (rest ? rest->get_quantity() : 0);
    if (rest) {
        // Units the shop did not take return to the slot they came from, and payment covers only
        // the others.
        source->drop_slot_data(rest, index);
        notify_trade_shop_bag_full();
    }
    if (moved > 0) {
        _pay_for_sale(name, moved, *taken);
        _ui.click_rules().play_item_move_sfx();
    }
    return moved;
}

int64_t InventoryTradeRules::sell_stack_whole(const SlotRef& stack) {
    const auto shop = _ui._bound_transaction_inventory;
    // For a stack that is not in a source slot. Nothing is put back and no sound is played: the
    // caller compares the result with the original quantity and deals with what is left.
    if (!shop || !has_units(stack.get()) || stack->is_locked) return 0;
    const int64_t units = stack->get_quantity();
    if (!shop_can_accept_sell_stack_anywhere(shop.get(), stack.get()) || trade_line_price(stack.get(), units) < 0)
        return 0;
    const std::string name = trade_item_name(stack.get());
    SlotRef rest = InventoryClickRules::deposit_stack_into_inventory(shop, stack);
    const int64_t moved = units - (rest ? rest->get_quantity() : 0);
    _pay_for_sale(name, moved, *stack);
    return moved;
}

bool InventoryTradeRules::try_charge_and_deliver_shop_grabbed(const std::shared_ptr<InventoryData>& shop) {
    SlotRef held = _ui.grabbed_slot_data;
    // True only if the whole stack was paid for and delivered. It applies only to goods that were
    // taken from this very shop and not from the trash.
    if (!held || !shop || _ui._origin.source != shop || _ui._origin.from_trash) return false;
    InventoryClickRules& clicks = _ui.click_rules();
    const int64_t units = held->get_quantity();
    const int64_t price = trade_line_price(held.get(), units);
    // First the original slot, then any place in the shop. The hand is emptied only when no unit
    // is left over.
    auto send_back = [&] {
        if (_back_to_shelf()) return;
        SlotRef rest = InventoryClickRules::deposit_stack_into_inventory(shop, _ui.grabbed_slot_data);
        if (!rest) {
            _ui.grabbed_slot_data = nullptr;
            clicks.reset_origin();
        }
        shop->emit_inventory_updated();
    };
    if (!clicks.player_side_can_accept_full_stack(*held)) {
        notify_quick_transfer_destination_full();
        send_back();
        return false;
    }
    if (price < 0 || !try_spend_coins(price)) {
        if (price >= 0) notify_coin_shortfall(price);
        // The stack stays in the hand here. resolve_grabbed_when_trade_closes and
        // restore_merchandise have both tried the shelf before they call this method.
        return false;
    }
    const std::string name = trade_item_name(held.get());
    if (clicks.deposit_stack_to_player_side(held)) {
        notify_trade_purchase(name, units, price);
        _ui.grabbed_slot_data = nullptr;
        clicks.reset_origin();
        clicks.play_item_move_sfx();
        shop->emit_inventory_updated();
        return true;
    }
    // The deposit has taken the delivered units out of held, so the rest can be charged back and
    // sent to the shop.
    const int64_t delivered = units - held->get_quantity();
    const int64_t charged = price / units * delivered;
    add_coins(price - charged);
    if (delivered > 0) notify_trade_purchase(name, delivered, charged);
    notify_quick_transfer_destination_full();
    send_back();
    return false;
}

void InventoryTradeRules::resolve_grabbed_when_trade_closes(const std::shared_ptr<InventoryData>& shop) {
    if (!_ui.grabbed_slot_data) return;
    InventoryClickRules& clicks = _ui.click_rules();
    // Shop goods must not leave unpaid: original slot, any shop slot, then a forced purchase. If
    // all fail, the stack stays in the hand with a warning.
    if (shop && _ui._origin.source == shop && !_ui._origin.from_trash) {
        if (_back_to_shelf()) return;
        SlotRef rest = InventoryClickRules::deposit_stack_into_inventory(shop, _ui.grabbed_slot_data);
        shop->emit_inventory_updated();
        if (!rest) {
            _ui.grabbed_slot_data = nullptr;
            clicks.reset_origin();
            return;
        }
        // Must be set before the call below, which reads the stack from the hand and would
        // otherwise charge for units that are back in the shop.
        _ui.grabbed_slot_data = rest;
        if (try_charge_and_deliver_shop_grabbed(shop)) return;
        if (_ui.grabbed_slot_data)
            push_warning("Trade close: merchant cursor item could not be returned or purchased.");
        return;
    }
    // The player's own stack goes to its source, then the trash it came from, then anywhere on the
    // player's side, and only then into the world.
    if (clicks.origin_source() && _back_to_shelf()) return;
    if (_ui._origin.from_trash && clicks.restore_grabbed_to_trash()) return;
    if (clicks.deposit_stack_to_player_side(_ui.grabbed_slot_data)) {
        _ui.grabbed_slot_data = nullptr;
        clicks.reset_origin();
        return;
    }
    // Locked stacks, and every stack while world drops are not allowed, never reach the drop
    // below.
    if (_ui.grabbed_slot_data->is_locked || !_ui.allow_world_drop) {
        if (!clicks.return_grabbed_to_source_or_player())
            push_warning("Trade close: could not return grabbed item to inventory.");
        return;
    }
    push_warning("Trade close: dropping grabbed item to world (no room / restore failed).");
    SlotRef out = _ui.grabbed_slot_data;
    // The hand is cleared before the signal goes out, so listeners find it empty and the stack has
    // one owner.
    _ui.grabbed_slot_data = nullptr;
    clicks.reset_origin();
    _ui.drop_slot_data.emit(out);
}

bool InventoryTradeRules::restore_merchandise() {
    notify_trade_shop_item_not_to_world();
    // With no shop bound any more, the inventory the stack was taken from stands in for it.
    std::shared_ptr<InventoryData> shop =
        _ui._bound_transaction_inventory ? _ui._bound_transaction_inventory : _ui._origin.source;
    bool done = _back_to_shelf();
    if (!done && shop) {
        SlotRef rest = InventoryClickRules::deposit_stack_into_inventory(shop, _ui.grabbed_slot_data);
        if (!rest) {
            _ui.grabbed_slot_data = nullptr;
            _ui.click_rules().reset_origin();
            shop->emit_inventory_updated();
            done = true;
        } else {
            _ui.grabbed_slot_data = rest;
        }
    }
    // Last resort: goods the shop has no room for are sold to the player. If that fails too, false
    // tells the caller that the stack is still in the hand.
    if (!done && shop) done = try_charge_and_deliver_shop_grabbed(shop);
    _ui.update_grabbed_slot();
    return done;
}

// ---------------------------------------------------------------- coins and notices

bool InventoryTradeRules::try_spend_coins(int64_t amount) {
    // A price of 0 succeeds even without a player manager. Negative amounts succeed as well, so an
    // overflow price of -1 must be sorted out beforehand.
    if (amount <= 0) return true;
    auto* pm = autoload<PlayerManager>();
    return pm != nullptr && pm->try_spend_coins(amount);
}

void InventoryTradeRules::add_coins(int64_t amount) {
    // Zero is ignored, so refunds and sale prices can be passed on without testing them first.
    if (amount <= 0) return;
    if (auto* pm = autoload<PlayerManager>()) pm->add_coins(amount);
}

int64_t InventoryTradeRules::get_coins() {
    auto* pm = autoload<PlayerManager>();
    return pm != nullptr ? pm->get_coins() : 0;
}

std::string InventoryTradeRules::trade_item_name(const SlotData* stack) {
    if (stack == nullptr || !stack->has_item()) return {};
    return ItemDisplay::get_item_name(stack->get_item_data().get());
}

void InventoryTradeRules::notify_trade_illegal_destination() const {
    if (auto* h = hub()) h->notify_trade_invalid_container_pair();
}
void InventoryTradeRules::notify_trade_shop_item_not_to_world() const {
    if (auto* h = hub()) h->notify_trade_no_drop_merchant_to_world();
}
void InventoryTradeRules::notify_trade_shop_bag_full() const {
    if (auto* h = hub()) h->notify_trade_merchant_bag_full();
}
void InventoryTradeRules::notify_trade_shop_sell_bad_target_slot() const {
    if (auto* h = hub()) h->notify_trade_merchant_slot_cannot_take_sell();
}
void InventoryTradeRules::notify_trade_buy_bad_target_slot() const {
    if (auto* h = hub()) h->notify_trade_buy_bad_target_slot();
}
void InventoryTradeRules::notify_trade_purchase(const std::string& name, int64_t units, int64_t coins) const {
    if (auto* h = hub()) h->notify_trade_purchase(name, units, coins);
}
void InventoryTradeRules::notify_trade_sell(const std::string& name, int64_t units, int64_t coins) const {
    if (auto* h = hub()) h->notify_trade_sell(name, units, coins);
}
void InventoryTradeRules::notify_quick_transfer_destination_full() const {
    if (auto* h = hub()) h->notify_inventory_quick_transfer_no_space();
}
void InventoryTradeRules::notify_coin_shortfall(int64_t price) const {
    if (auto* h = hub()) h->notify_trade_coin_shortfall(price);
}
