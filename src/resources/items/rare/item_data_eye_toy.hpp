#pragma once
// The eye toy: a tool whose use summons the eye boss as the player's ally, 2 s between summons
// (EyeBossSummonService::spawn_ally refuses in the main menu, while the player is dead and in the wait).

#include <string>

#include "src/resources/items/item_data.hpp"

class ItemDataEyeToy : public ItemData {
    QM_CLASS(ItemDataEyeToy, ItemData)
    QM_ITEM_CLONE(ItemDataEyeToy)

public:
    // True for an item of this kind, else by its template path (none: false).
    static bool is_eye_toy(const ItemData* item);
    void use(ItemUseTarget* target) override;
};
