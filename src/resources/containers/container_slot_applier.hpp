#pragma once

#include <memory>
#include <vector>

#include "engine/core/json.hpp"
#include "src/components/inventory_component/slot_data.hpp"

class InventoryData;

// Fills an inventory from a saved slot list.
class ContainerSlotApplier {
public:
    // Nothing when there is no inventory or the value is not an array; otherwise slot i takes
    // element i (empty past the end) and elements beyond the inventory are ignored.
    static void apply_saved_slots(const std::shared_ptr<InventoryData>& inventory, const Json& saved);
    static Json serialize_slots(const std::vector<SlotRef>& slots);
};
