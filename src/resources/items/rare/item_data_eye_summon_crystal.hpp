#pragma once
// The summon crystal: a consumable whose use summons a hostile eye boss beside the player; used while
// the player is dead it is spent and the summon is refused with a warning.

#include <string>

#include "src/resources/items/consumables/item_data_consumable.hpp"

class ItemDataEyeSummonCrystal : public ItemDataConsumable {
    QM_CLASS(ItemDataEyeSummonCrystal, ItemDataConsumable)
    QM_ITEM_CLONE(ItemDataEyeSummonCrystal)

public:
    // True for an item of this kind, else by its template path (none: false).
    static bool is_eye_summon_crystal(const ItemData* item);
    void use(ItemUseTarget* target) override;
};
