#pragma once
// ItemDataPetEgg: a pet egg. `species_id` names the species it hatches; when empty the egg is matched by
// its template path against the species' `egg_item_path`. Stackable to 99; using it does nothing.

#include "src/resources/items/item_data.hpp"

class ItemDataPetEgg : public ItemData {
    QM_CLASS(ItemDataPetEgg, ItemData)
    QM_ITEM_CLONE(ItemDataPetEgg)

    std::string species_id;

    ItemDataPetEgg();
    void use(ItemUseTarget* target) override;
    void read_template(const Json& data) override;
};
