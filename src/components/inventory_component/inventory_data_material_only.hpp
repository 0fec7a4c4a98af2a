#pragma once

class ItemData;

// The accept test of a container that takes only common minerals (the roulette wheel).
class InventoryDataMaterialOnly {
public:
    static constexpr const char* REJECT_HINT = "只能放入矿物（普通矿物）";
    static bool is_common_mineral(const ItemData* item);
};
