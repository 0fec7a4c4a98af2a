#pragma once
// CookingIngredient: an item, the units one craft needs and the least star level a stack must have to
// count (0 accepts any). Every cooking recipe and every workbench craft recipe is a list of them; only
// the workbench sets a star level.

#include <cstdint>
#include <memory>

class ItemData;

struct CookingIngredient {
    std::shared_ptr<ItemData> item_data;
    int64_t amount = 0;
    int64_t required_star = 0;

    CookingIngredient() = default;
    CookingIngredient(std::shared_ptr<ItemData> item, int64_t amount_, int64_t star = 0)
        : item_data(std::move(item)), amount(amount_), required_star(star) {}
};
