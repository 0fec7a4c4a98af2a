/*
 * Moves single pieces of gear between a backpack and a list of slots, for holders that save and
 * draw the result themselves. Both moves return "" on success or a message, and they run their
 * checks before anything changes hands, so a refusal leaves the pieces with their owner.
 */
#include "src/scenes/interactable/placed_gear_slots.hpp"

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"

namespace PlacedGearSlots {

// A slot object whose quantity has dropped to 0 also counts as empty, so callers need not replace
// it with null first.
bool is_empty(const SlotRef& slot) { return !slot || !slot->has_item() || slot->get_quantity() < 1; }

std::shared_ptr<ItemData> item_at(const std::vector<SlotRef>& slots, int64_t index) {
    if (index < 0 || index >= int64_t(slots.size())) return nullptr;
    const SlotRef& slot = slots[size_t(index)];
    return is_empty(slot) ? nullptr : slot->get_item_data();
}

bool all_empty(const std::vector<SlotRef>& slots) {
    for (const SlotRef& slot : slots)
        if (!is_empty(slot)) return false;
    return true;
}

// Adds null entries to a short list and cuts a longer one, so an index below SLOT_COUNT is valid
// afterwards.
void pad_to_six(std::vector<SlotRef>& slots) { slots.resize(size_t(SLOT_COUNT)); }

std::string put_in(std::vector<SlotRef>& slots, int64_t index, bool has_placed_id, InventoryData* backpack,
                   int64_t slot_idx, const PutInRules& rules) {
    if (backpack == nullptr || !has_placed_id) return MSG_CANNOT_EQUIP;
    if (index < 0 || index >= SLOT_COUNT) return MSG_INVALID_SLOT;
    if (slots.size() < size_t(SLOT_COUNT)) pad_to_six(slots);
    if (slot_idx < 0 || slot_idx >= backpack->get_slot_count()) return MSG_INVALID_ITEM;
    SlotRef source = backpack->get_slot(slot_idx);
    if (is_empty(source)) return MSG_INVALID_ITEM;
    if (rules.fits && !rules.fits(source->get_item_data().get())) return rules.misfit_message;

    SlotRef& target = slots[size_t(index)];
    SlotRef displaced = is_empty(target) ? nullptr : target;
    SlotRef stored;
    if (source->get_quantity() > 1) {
        // The rest of the stack keeps its backpack slot, so the displaced item needs room of its own.
        if (displaced && !backpack->can_pick_up_slot_data(displaced)) {
            PickupFeedUi::notify_text(MSG_BACKPACK_FULL);
            return MSG_BACKPACK_FULL;
        }
        stored = source->create_single_slot_data();
        // The unit is split off on the slot itself and not through the backpack, so the backpack's
        // listeners are told here.
        backpack->emit_inventory_updated();
    } else {
        // A single unit is grabbed with its whole slot, so the displaced piece can take the place
        // it leaves and no room is checked for beforehand.
        stored = backpack->grab_slot_data(slot_idx);
        if (is_empty(stored)) return rules.grab_failed_message;
    }
    target = nullptr;
    if (displaced && !backpack->pick_up_slot_data(displaced)) {
        // Cannot happen after the checks above; the item is kept rather than lost.
        target = displaced;
        backpack->pick_up_slot_data(stored);
        PickupFeedUi::notify_text(MSG_BACKPACK_FULL);
        return MSG_BACKPACK_FULL;
    }
    stored->set_quantity(1);
    target = stored;
    return "";
}

std::string take_out(std::vector<SlotRef>& slots, int64_t index, InventoryData* backpack) {
    if (index < 0 || index >= SLOT_COUNT) return MSG_INVALID_SLOT;
    // This test comes before the one for the backpack, so an empty slot counts as success even
    // when no backpack is given.
    if (index >= int64_t(slots.size()) || is_empty(slots[size_t(index)])) return "";
    if (backpack == nullptr) return MSG_BACKPACK_INVALID;
    SlotRef stored = slots[size_t(index)];
    if (!backpack->can_pick_up_slot_data(stored) || !backpack->pick_up_slot_data(stored)) {
        PickupFeedUi::notify_text(MSG_BACKPACK_FULL);
        return MSG_BACKPACK_FULL;
    }
    // The slot is cleared only once the backpack has taken the piece; a full backpack leaves it
    // where it was.
    slots[size_t(index)] = nullptr;
    return "";
}

} // namespace PlacedGearSlots
