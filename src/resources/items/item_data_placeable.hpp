#pragma once

#include "src/resources/items/item_data.hpp"

// An item that places an object in the world when used; placement itself belongs to the
// placed-object manager, which inventories ask first.
class ItemDataPlaceable : public ItemData {
    QM_CLASS(ItemDataPlaceable, ItemData)
    QM_ITEM_CLONE(ItemDataPlaceable)

    std::string placeable_id = "storage_chest";
    std::string place_scene;
    int64_t container_slot_count = 16;
    bool consumes_on_place = true;

    void use(ItemUseTarget* target) override;
    void read_template(const Json& data) override;
};
