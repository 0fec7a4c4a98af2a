#pragma once
// ItemDataBait: a fishing bait. Its `rarity` (a FishRarity tier) makes the fish roll favour rarer fish,
// pushes a catch's size up its range, and at the top tier guarantees the catch.

#include "src/resources/items/item_data.hpp"

class ItemDataBait : public ItemData {
    QM_CLASS(ItemDataBait, ItemData)
    QM_ITEM_CLONE(ItemDataBait)

public:
    int64_t rarity = 0;

    void read_template(const Json& data) override;

    static bool is_bait_item(const ItemData* item);
    // The bait's rarity; COMMON for any other item or none.
    static int64_t get_bait_rarity(const ItemData* item);
};
