#pragma once
// CookingIngredient: an item and the units of it one craft needs. Every cooking recipe and every workbench
// craft recipe is built from these. `required_star` is the least star level a stack must have to count
// and to be taken (0 takes any stack); cooking never sets it and its counting ignores it.

#include <cstdint>
#include <memory>

class ItemData;

struct CookingIngredient {
    std::shared_ptr<ItemData> item_data;
    int64_t amount = 0;
    int64_t required_star = 0;

    CookingIngredient() = default;
    CookingIngredient(std::shared_ptr<ItemData> item, int64_t amount_, int64_t required_star_ = 0)
        : item_data(std::move(item)), amount(amount_), required_star(required_star_) {}
};
