#pragma once
// Shop trading on the inventory screen: what may go where while a shop is open, the price of a line, the
// order of paying, placing and refunding, quick buy and sell, and the held stack when a trade ends.
// Buying and selling use the same unit value. A purchase is paid before the goods move and the coins of
// every unit that did not arrive come back; a sale is paid for the units that arrived in the shop.

#include <cstdint>
#include <memory>
#include <string>

#include "src/components/inventory_component/slot_data.hpp"

class InventoryData;
class InventoryInterface;

class InventoryTradeRules {
public:
    explicit InventoryTradeRules(InventoryInterface& ui) : _ui(ui) {}

    // ---- Terms -------------------------------------------------------------------------------------------
    // The held stack's source for the trade rules: the origin's source, or the backpack for a stack
    // without one (a stack without origin is the player's).
    std::shared_ptr<InventoryData> effective_source() const;
    bool cursor_holds_shop_merchandise() const;
    bool cursor_grab_is_player_property() const;
    bool is_shop_player_trade(const std::shared_ptr<InventoryData>& source,
                              const std::shared_ptr<InventoryData>& destination) const;
    bool is_forbidden_trade_transfer(const std::shared_ptr<InventoryData>& source,
                                     const std::shared_ptr<InventoryData>& destination) const;
    bool is_forbidden_trade_transfer_from_grab(const std::shared_ptr<InventoryData>& destination) const;

    // Unit value x units, 0 for a missing stack; -1 when the product would not fit 64 bits (the trade
    // is refused).
    static int64_t trade_line_price(const SlotData* stack, int64_t units);
    // Empty slots count a full stack, mergeable stacks their free room; an item that does not stack counts
    // the empty slots. A slot keeping an unreadable saved entry is taken.
    static int64_t inventory_capacity_remaining_for_stack(const InventoryData* inventory, const SlotData* stack);
    static bool shop_can_accept_sell_stack_anywhere(const InventoryData* shop, const SlotData* stack);
    static bool shop_can_accept_sell_one_anywhere(const InventoryData* shop, const SlotData* stack);
    static bool shop_accepts_sell_one_at(const InventoryData* shop, int64_t index, const SlotData* stack);
    static bool trade_buy_can_place_at(const InventoryData* destination, int64_t index, const SlotData* stack);

    // ---- Put-downs while a shop is bound (true when the trade dealt with the click) ----------------------
    bool try_left_put_down(const std::shared_ptr<InventoryData>& destination, int64_t index);
    bool try_right_put_down(const std::shared_ptr<InventoryData>& destination, int64_t index);

    // ---- Quick trades and bulk sales ---------------------------------------------------------------------
    bool try_trade_quick_buy_from_shop(int64_t index);
    bool try_trade_quick_sell_from_player(const std::shared_ptr<InventoryData>& source, int64_t index);
    // Sells the whole stack of a slot when it is unlocked and the shop takes it whole; the units sold.
    int64_t sell_slot_whole(const std::shared_ptr<InventoryData>& source, int64_t index);
    // Sells a loose stack (the bin's) whole; the units sold, the stack untouched when 0.
    int64_t sell_stack_whole(const SlotRef& stack);
    bool try_charge_and_deliver_shop_grabbed(const std::shared_ptr<InventoryData>& shop);
    void resolve_grabbed_when_trade_closes(const std::shared_ptr<InventoryData>& shop);
    // Merchandise that must not be dropped: back to its shelf, anywhere in the shop, or bought.
    bool restore_merchandise();

    // ---- Coins and notices -------------------------------------------------------------------------------
    static bool try_spend_coins(int64_t amount);
    static void add_coins(int64_t amount);
    static int64_t get_coins();
    void notify_trade_illegal_destination() const;
    void notify_trade_shop_item_not_to_world() const;
    void notify_trade_shop_bag_full() const;
    void notify_trade_shop_sell_bad_target_slot() const;
    void notify_trade_buy_bad_target_slot() const;
    void notify_trade_purchase(const std::string& name, int64_t units, int64_t coins) const;
    void notify_trade_sell(const std::string& name, int64_t units, int64_t coins) const;
    void notify_quick_transfer_destination_full() const;
    void notify_coin_shortfall(int64_t price) const;
    static std::string trade_item_name(const SlotData* stack);

private:
    // A prepaid purchase after its put-down: charges the units that arrived, refunds the rest.
    void _finalize_purchase(int64_t units_bought, int64_t units_paid, int64_t coins_paid,
                            const std::string& name) const;
    bool _back_to_shelf();
    bool _pay_for_sale(const std::string& name, int64_t units, const SlotData& stack) const;

    InventoryInterface& _ui;
};
