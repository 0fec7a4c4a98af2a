#pragma once

#include <cstdint>
#include <string>

class InventoryData;
class ItemData;

// Sorts and compacts one inventory in a single step: stacks of one item are added up and laid
// out again in full stacks, stacks first in category and name order, single items after them,
// empty slots at the back. Equipment inventories are never sorted.
class InventoryOrganizer {
public:
    // True when the slot list changed.
    static bool organize(InventoryData* inventory, int64_t keep = 0);

    static std::string stack_identity(const ItemData* item);
    static int category_rank(const ItemData* item);
    static std::string sort_key(const ItemData* item);
};
