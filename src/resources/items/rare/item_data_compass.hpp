#pragma once
// The compass: a tool whose use reads the player's position in the deep jungle (CompassService).

#include <string>

#include "src/resources/items/item_data.hpp"

class ItemDataCompass : public ItemData {
    QM_CLASS(ItemDataCompass, ItemData)
    QM_ITEM_CLONE(ItemDataCompass)

public:
    // True for an item of this kind, else by its template path (none: false).
    static bool is_compass(const ItemData* item);
    void use(ItemUseTarget* target) override;
};
