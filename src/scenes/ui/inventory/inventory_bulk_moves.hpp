#pragma once
// Bulk transfers, quick moves and keys of the inventory screen: transfer all from the backpack (a sale
// while trading), withdraw all and deposit existing on a container, the placed-container pickup, the
// quick transfer (F), quick use (interact), quick drop (X), the phone's quick equip, and the close keys.

#include <cstdint>
#include <memory>

#include "src/components/inventory_component/slot_data.hpp"

class InputEvent;
class InventoryData;
class InventoryInterface;

class InventoryBulkMoves {
public:
    explicit InventoryBulkMoves(InventoryInterface& ui) : _ui(ui) {}

    // Header buttons.
    void on_player_transfer_all_requested();
    void on_external_withdraw_all_requested();
    void on_external_deposit_existing_requested();
    void on_placed_object_pickup_requested();

    // Each answers the units moved.
    int64_t transfer_all_unlocked_player_slots_to_external();
    int64_t transfer_all_unlocked_player_slots_to_shop();
    int64_t transfer_all_unlocked_from_external_to_player(const std::shared_ptr<InventoryData>& container);

    // Quick moves; true when they acted on a stack or answered with a notice.
    bool try_quick_transfer_under_mouse();
    bool try_quick_transfer_from_slot(const std::shared_ptr<InventoryData>& source, int64_t index);
    bool try_storage_quick_player_to_external(const std::shared_ptr<InventoryData>& source, int64_t index);
    bool try_storage_quick_external_to_player(const std::shared_ptr<InventoryData>& source, int64_t index);
    bool try_quick_use_under_mouse();
    bool try_quick_drop_under_mouse_or_hand();
    bool try_mobile_quick_equip_from_backpack(const std::shared_ptr<InventoryData>& source, int64_t index);

    // A stackable item needs room for its whole quantity, any other item an empty slot.
    static bool fits_whole_in_container(const InventoryData* container, const SlotData* stack);
    bool is_backpack_only_inventory_mode() const;

    // Stage 1 of the keys, before any control: the close keys. True when the event was taken.
    bool handle_close_keys(InputEvent& event);
    // Stage 2, events no control took: quick drop, quick use, quick transfer.
    void handle_unhandled_keys(InputEvent& event);

private:
    InventoryInterface& _ui;
};
