#pragma once
// ItemDataIncubator: what an egg is hatched with. `hatch_success_chance` is held to 0..1 when read (a
// value that is not finite reads as the default 0.1). Stackable to 99; using it does nothing.

#include "src/resources/items/item_data.hpp"

class ItemDataIncubator : public ItemData {
    QM_CLASS(ItemDataIncubator, ItemData)
    QM_ITEM_CLONE(ItemDataIncubator)

    static constexpr double DEFAULT_HATCH_SUCCESS_CHANCE = 0.1;
    double hatch_success_chance = DEFAULT_HATCH_SUCCESS_CHANCE;

    ItemDataIncubator();
    void use(ItemUseTarget* target) override;
    void read_template(const Json& data) override;
};
