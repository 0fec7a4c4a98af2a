#pragma once
// A mine teleport: a consumable that sends the player into the mine of its `mine_kind` ("iron",
// "silver", "diamond", "gold", "mystery"; "generic" or any other text gives the plain mine).

#include <string>

#include "src/resources/items/consumables/item_data_consumable.hpp"

class ItemDataMineTeleport : public ItemDataConsumable {
    QM_CLASS(ItemDataMineTeleport, ItemDataConsumable)
    QM_ITEM_CLONE(ItemDataMineTeleport)

public:
    static constexpr const char* GENERIC_KIND = "generic";
    std::string mine_kind = GENERIC_KIND;

    void use(ItemUseTarget* target) override;
    void read_template(const Json& data) override;
};
