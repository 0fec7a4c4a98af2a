#pragma once
// The inventory screen's click rules: the one dispatcher for every slot click (grab, put down, merge,
// swap, take the larger half, use, drop one), where a held stack goes back to, the drop into the world,
// presses on the screen's background and the held stack's origin.

#include <cstdint>
#include <memory>

#include "src/components/inventory_component/slot_data.hpp"

class InventoryData;
class InventoryInterface;
class Node;

class InventoryClickRules {
public:
    static constexpr int64_t BUTTON_LEFT = 1;
    static constexpr int64_t BUTTON_RIGHT = 2;

    explicit InventoryClickRules(InventoryInterface& ui) : _ui(ui) {}

    void on_inventory_interact(const std::shared_ptr<InventoryData>& inventory, int64_t index, int64_t button);

    // What a left put-down did, for the trade settlement: the stack that came back and the units that
    // left the hand; `refused` when the stack went back to its origin instead.
    struct PutDownResult {
        bool refused = false;
        int64_t units_placed = 0;
    };
    // Steps 5 to 8 and 10 of a left put-down: container acceptance, the equipment slot type, the drop.
    PutDownResult ordinary_put_down(const std::shared_ptr<InventoryData>& inventory, int64_t index);
    // The one-unit put-down of a right click (container acceptance included); the units placed (0 or 1).
    PutDownResult ordinary_drop_one(const std::shared_ptr<InventoryData>& inventory, int64_t index);

    // ---- The origin ------------------------------------------------------------------------------------
    void reset_origin();
    void set_origin(const std::shared_ptr<InventoryData>& source, int64_t index);
    // A source is set or the bin mark is on.
    bool has_active_origin() const;
    // The source inventory, none when there is none or when it was a container whose owner is gone.
    std::shared_ptr<InventoryData> origin_source() const;

    // ---- Returning the held stack (each true when the hand is empty afterwards) ----------------------
    bool restore_grabbed_to_trash();
    bool restore_trade_grab_to_source();
    bool deposit_stack_to_player_side(const SlotRef& stack);
    bool return_grabbed_to_source_or_player();
    bool restore_grab_after_failed_trade(const SlotRef& stack);
    bool restore_grabbed_or_deposit_to_player();

    // ---- Placement ---------------------------------------------------------------------------------------
    // Deposits into mergeable stacks first, then the first empty slot; the rest that did not fit (the same
    // record with a lower quantity) or none.
    static SlotRef deposit_stack_into_inventory(const std::shared_ptr<InventoryData>& inventory, const SlotRef& stack);
    static int64_t find_merge_then_empty_slot_index(const InventoryData& inventory, const SlotData* stack);
    static int64_t resolve_restore_slot_index(const InventoryData& inventory, int64_t preferred, const SlotData& stack);
    // Whether a slot position is empty for a move (a slot keeping an unreadable saved entry is taken).
    static bool is_empty_position(const SlotRef& slot);
    // The player side: the backpack by merge-then-empty, then a single armour piece into its free or
    // fully mergeable type slot.
    bool player_side_can_accept_full_stack(const SlotData& stack) const;

    // ---- The world and the background --------------------------------------------------------------
    // False only when nothing is held.
    bool try_discard_grabbed_to_world(bool emit_single = false);
    // A press or release of the pointer on the screen's own background (desktop).
    bool on_background_button(int64_t button, bool pressed, bool outside_panels);

    // ---- Tests used by the dispatcher and the other parts -----------------------------------------------
    bool external_owner_accepts_stack(const SlotData* stack) const;
    bool external_owner_accepts_item(const std::shared_ptr<InventoryData>& inventory, const SlotData* stack) const;
    bool is_external_inventory(const std::shared_ptr<InventoryData>& inventory) const;
    bool is_player_side_inventory(const std::shared_ptr<InventoryData>& inventory) const;
    static bool equip_rejects_drop(const InventoryData& equip, const SlotData& stack, int64_t index);

    void notify_item_locked_forbidden() const;
    void notify_external_storage_item_rejected() const;
    void play_item_move_sfx() const;

    // The hide rule and the owners' settlement (the facade calls it).
    bool settle_on_hide(bool try_shown_container);

private:
    void _grab(const std::shared_ptr<InventoryData>& inventory, int64_t index);
    void _take_half_or_use(const std::shared_ptr<InventoryData>& inventory, int64_t index);
    void _put_down(const std::shared_ptr<InventoryData>& inventory, int64_t index);
    void _drop_one(const std::shared_ptr<InventoryData>& inventory, int64_t index);
    // The bin guard and the trade legality shared by both put-downs; true when the click ended there.
    bool _guard_put_down(const std::shared_ptr<InventoryData>& inventory, int64_t index);
    bool _return_merchandise_from_background();

    InventoryInterface& _ui;
};
