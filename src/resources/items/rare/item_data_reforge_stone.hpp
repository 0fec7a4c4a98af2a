#pragma once
// The reforge stone: no use of its own (the base use puts the wielded tool away); the anvil's reforge
// takes it. Known by either of its two packaged paths.

#include "src/resources/items/item_data.hpp"

class ItemDataReforgeStone : public ItemData {
    QM_CLASS(ItemDataReforgeStone, ItemData)
    QM_ITEM_CLONE(ItemDataReforgeStone)

public:
    static bool is_reforge_stone(const ItemData* item);
};
