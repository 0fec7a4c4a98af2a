#pragma once
// The peek eye: a consumable whose use opens the chooser of the scene's monster kinds (PeekEyeService).
// The player manager lets it be used only while there is a living monster to look at.

#include <string>

#include "src/resources/items/consumables/item_data_consumable.hpp"

class ItemDataPeekEye : public ItemDataConsumable {
    QM_CLASS(ItemDataPeekEye, ItemDataConsumable)
    QM_ITEM_CLONE(ItemDataPeekEye)

public:
    // True for an item of this kind, else by its template path (none: false).
    static bool is_peek_eye(const ItemData* item);
    void use(ItemUseTarget* target) override;
};
