/*
 * Keeps the quantity of one slot within its item's stack limit and moves amounts between slots.
 * Two questions decide a merge: whether the per-stack attributes agree, and whether the item is
 * stackable with room left. The merging and splitting methods change quantities only; a slot that
 * reaches 0 still refers to its item, so emptying it is left to the caller.
 */
#include "src/components/inventory_component/slot_data.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "src/resources/items/item_lock_util.hpp"

namespace {

bool approx_equal(double a, double b) {
    if (a == b) {
        return true;
    }
    // The tolerance grows with the first value but has a floor: 0.00001 for 0.5, 0.0025 for 250.
    double tolerance = std::max(0.00001, 0.00001 * std::fabs(a));
    return std::fabs(a - b) < tolerance;
}

} // namespace

SlotData::SlotData(std::shared_ptr<ItemData> item, int64_t quantity)
    : _item_data(std::move(item)), _quantity(quantity) {
    _clamp();
}

void SlotData::set_item_data(std::shared_ptr<ItemData> item) {
    _item_data = std::move(item);
    _clamp();
}

void SlotData::set_quantity(int64_t quantity) {
    _quantity = quantity;
    _clamp();
}

void SlotData::set_pickup_quantity(int64_t quantity) { _quantity = std::max<int64_t>(1, quantity); }

// There is no lower bound, so 0 stays 0. A non-stackable item with a limit of 99 and quantity 5
// drops to 1 and logs an error; with a limit of 1 the first cut already gives 1, silently.
void SlotData::_clamp() {
    if (!_item_data) {
        return;
    }
    if (_quantity > _item_data->max_stack_size) {
        _quantity = _item_data->max_stack_size;
    }
    if (_quantity > 1 && !_item_data->stackable) {
        _quantity = 1;
        push_error(_item_data->name + " is not stackable, setting quantity to 1");
    }
}

bool SlotData::_same_stack_attributes(const SlotData& other) const {
    if (has_fish_stats() || other.has_fish_stats()) {
        // With fish stats on either side both slots must share the very same item object, not
        // merely a matching one.
        if (_item_data == nullptr || _item_data != other._item_data) {
            return false;
        }
        if (!approx_equal(fish_weight_kg, other.fish_weight_kg) ||
            !approx_equal(fish_length_cm, other.fish_length_cm)) {
            return false;
        }
    }
    if (is_locked != other.is_locked || custom_name != other.custom_name) {
        return false;
    }
    return _item_data != nullptr && other._item_data != nullptr;
}

// Room for one more is enough here: 98 of 99 passes, 99 does not.
bool SlotData::can_merge_with(const SlotData& other) const {
    if (!_same_stack_attributes(other)) {
        return false;
    }
    return ItemLockUtil::items_match(_item_data.get(), other._item_data.get()) && _item_data->stackable &&
           _quantity < _item_data->max_stack_size;
}

// The whole sum has to fit: with a limit of 99, 60 + 39 passes and 60 + 40 fails.
bool SlotData::can_fully_merge_with(const SlotData& other) const {
    if (!_same_stack_attributes(other)) {
        return false;
    }
    return ItemLockUtil::items_match(_item_data.get(), other._item_data.get()) && _item_data->stackable &&
           _quantity + other._quantity <= _item_data->max_stack_size;
}

// The clamp cuts off any excess and `other` keeps its quantity, so check can_fully_merge_with
// first.
void SlotData::fully_merge_with(const SlotData& other) { set_quantity(_quantity + other._quantity); }

void SlotData::absorb_from_up_to_max(SlotData* other) {
    if (other == nullptr || !_item_data || !other->_item_data) {
        return;
    }
    if (!ItemLockUtil::items_match(_item_data.get(), other->_item_data.get())) {
        return;
    }
    if (!_item_data->stackable || !other->_item_data->stackable) {
        return;
    }
    int64_t room = _item_data->max_stack_size - _quantity;
    if (room <= 0) {
        return;
    }
    int64_t moved = std::min(room, other->_quantity);
    if (moved <= 0) {
        return;
    }
    set_quantity(_quantity + moved);
    // Written directly because a pickup quantity may exceed a stack: 250 less 9 must stay 241, not
    // be clamped to 99.
    other->_quantity -= moved;
}

std::shared_ptr<SlotData> SlotData::create_single_slot_data() {
    auto single = duplicate();
    single->_quantity = 1;
    _quantity -= 1;
    return single;
}

std::shared_ptr<SlotData> SlotData::take_half_stack() {
    if (!_item_data || !_item_data->stackable || _quantity <= 1) {
        return nullptr;
    }
    // The larger half is taken: 5 gives 3 and leaves 2.
    int64_t taken = _quantity - _quantity / 2;
    auto half = duplicate();
    half->_quantity = taken;
    _quantity -= taken;
    return half;
}

// Copies field by field, so a new member must be added here too. The direct writes keep an
// unclamped pickup quantity intact.
std::shared_ptr<SlotData> SlotData::duplicate() const {
    auto copy = std::make_shared<SlotData>();
    copy->_item_data = _item_data;
    copy->_quantity = _quantity;
    copy->is_locked = is_locked;
    copy->fish_weight_kg = fish_weight_kg;
    copy->fish_length_cm = fish_length_cm;
    copy->custom_name = custom_name;
    copy->_unreadable_entry = _unreadable_entry;
    return copy;
}

std::shared_ptr<SlotData> SlotData::duplicate_deep() const {
    auto copy = duplicate();
    if (_item_data && !_item_data->is_template()) {
        copy->_item_data = _item_data->duplicate_item(true);
    }
    return copy;
}
