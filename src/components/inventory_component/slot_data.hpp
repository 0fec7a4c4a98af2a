#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/json.hpp"
#include "src/resources/items/item_data.hpp"

// One inventory slot: an item reference, a quantity and the per-stack attributes.
class SlotData {
public:
    SlotData() = default;
    SlotData(std::shared_ptr<ItemData> item, int64_t quantity);

    const std::shared_ptr<ItemData>& get_item_data() const { return _item_data; }
    // Writing the item or the quantity applies the stack clamp.
    void set_item_data(std::shared_ptr<ItemData> item);
    int64_t get_quantity() const { return _quantity; }
    void set_quantity(int64_t quantity);
    // The one write that bypasses the clamp: at least 1, may exceed a stack.
    void set_pickup_quantity(int64_t quantity);

    bool is_locked = false;
    double fish_weight_kg = 0.0;
    double fish_length_cm = 0.0;
    std::string custom_name;

    bool has_item() const { return _item_data != nullptr; }
    // A damaged record (NaN, infinite or not above 0) counts as no fish stats.
    bool has_fish_stats() const {
        return fish_weight_kg > 0.0 && fish_length_cm > 0.0 && fish_weight_kg < 1.0e9 && fish_length_cm < 1.0e9;
    }

    // A saved entry this version could not read, kept verbatim so that it is written back as it
    // was instead of being destroyed. Such a slot holds no item and takes none.
    const Json& get_unreadable_entry() const { return _unreadable_entry; }
    void set_unreadable_entry(Json entry) { _unreadable_entry = std::move(entry); }
    bool holds_unreadable_entry() const { return !_unreadable_entry.is_null(); }

    bool can_merge_with(const SlotData& other) const;
    bool can_fully_merge_with(const SlotData& other) const;
    void fully_merge_with(const SlotData& other);
    void absorb_from_up_to_max(SlotData* other);
    std::shared_ptr<SlotData> create_single_slot_data();
    std::shared_ptr<SlotData> take_half_stack();

    // A copy of all fields referring to the same item.
    std::shared_ptr<SlotData> duplicate() const;
    // As `duplicate`, but a run-time item is copied too; a template is never copied.
    std::shared_ptr<SlotData> duplicate_deep() const;

private:
    bool _same_stack_attributes(const SlotData& other) const;
    void _clamp();

    std::shared_ptr<ItemData> _item_data;
    int64_t _quantity = 1;
    Json _unreadable_entry;
};

using SlotRef = std::shared_ptr<SlotData>;
