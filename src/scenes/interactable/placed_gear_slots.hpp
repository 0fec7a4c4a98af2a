#pragma once
// The six-slot store that the armour stand and the weapon rack share: what counts as an empty slot,
// putting one unit in from the backpack and taking it back out, with the messages of both objects.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/components/inventory_component/slot_data.hpp"

class InventoryData;
class ItemData;

namespace PlacedGearSlots {
inline constexpr int64_t SLOT_COUNT = 6;
inline constexpr const char* MSG_CANNOT_EQUIP = "无法装备";
inline constexpr const char* MSG_INVALID_SLOT = "无效槽位";
inline constexpr const char* MSG_INVALID_ITEM = "无效物品";
inline constexpr const char* MSG_BACKPACK_INVALID = "背包无效";
inline constexpr const char* MSG_BACKPACK_FULL = "背包已满";

// Missing, without an item or with fewer than one unit.
bool is_empty(const SlotRef& slot);
// The stored item of `index`, none out of range or when empty.
std::shared_ptr<ItemData> item_at(const std::vector<SlotRef>& slots, int64_t index);
// True when all slots are empty.
bool all_empty(const std::vector<SlotRef>& slots);

struct PutInRules {
    // Whether the item fits the slot, and the refusal when it does not.
    std::function<bool(const ItemData*)> fits;
    const char* misfit_message = "";
    // The refusal when nothing came out of the backpack slot.
    const char* grab_failed_message = "";
};

// Moves one unit of backpack slot `slot_idx` into `slots[index]`; "" on success, else the first refusal,
// with nothing changed. A slot of one unit moves as the very record; a slot of several leaves the rest in
// the backpack. An item already stored goes back into the backpack by the ordinary pick-up rule; when
// the backpack could not take it (the backpack slot stays filled by the rest of a stack), "背包已满" is
// put on the pickup feed and returned before anything moves.
std::string put_in(std::vector<SlotRef>& slots, int64_t index, bool has_placed_id, InventoryData* backpack,
                   int64_t slot_idx, const PutInRules& rules);
// Moves `slots[index]` back into the backpack; "" on success or for an empty slot. A full backpack puts
// "背包已满" on the pickup feed, returns it and leaves the item where it is.
std::string take_out(std::vector<SlotRef>& slots, int64_t index, InventoryData* backpack);
// A record read from a save padded (or cut) to six slots.
void pad_to_six(std::vector<SlotRef>& slots);
} // namespace PlacedGearSlots
