#pragma once
// The heaven recall scroll: a consumable that resets the heaven invasion's difficulty (HeavenRecallStoneService).

#include <string>

#include "src/resources/items/consumables/item_data_consumable.hpp"

class ItemDataHeavenRecallStone : public ItemDataConsumable {
    QM_CLASS(ItemDataHeavenRecallStone, ItemDataConsumable)
    QM_ITEM_CLONE(ItemDataHeavenRecallStone)

public:
    void use(ItemUseTarget* target) override;
};
