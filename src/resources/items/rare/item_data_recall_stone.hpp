#pragma once
// The recall scroll: a consumable that rewinds the island and the deep jungle (RecallStoneService).

#include <string>

#include "src/resources/items/consumables/item_data_consumable.hpp"

class ItemDataRecallStone : public ItemDataConsumable {
    QM_CLASS(ItemDataRecallStone, ItemDataConsumable)
    QM_ITEM_CLONE(ItemDataRecallStone)

public:
    void use(ItemUseTarget* target) override;
};
