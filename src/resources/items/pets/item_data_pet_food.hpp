#pragma once
// ItemDataPetFood: food that gives a pet `pet_xp_amount` XP a unit (held to 1 .. MAX_XP_AMOUNT when
// read). Stackable to 99; using it does nothing (pets are fed in the workshop).

#include <cstdint>

#include "src/resources/items/item_data.hpp"

class ItemDataPetFood : public ItemData {
    QM_CLASS(ItemDataPetFood, ItemData)
    QM_ITEM_CLONE(ItemDataPetFood)

    static constexpr int64_t DEFAULT_XP_AMOUNT = 50;
    static constexpr int64_t MAX_XP_AMOUNT = int64_t(1) << 32;
    int64_t pet_xp_amount = DEFAULT_XP_AMOUNT;

    ItemDataPetFood();
    // The XP one unit gives: at least 1.
    int64_t xp_per_unit() const { return pet_xp_amount < 1 ? 1 : pet_xp_amount; }
    void use(ItemUseTarget* target) override;
    void read_template(const Json& data) override;
};
