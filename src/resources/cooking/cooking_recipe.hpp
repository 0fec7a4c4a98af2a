#pragma once
// CookingRecipe: one dish of the pot: what one cook takes, what it yields and the cooking level it waits
// for (stamped by the catalog from its unlock table).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/resources/cooking/cooking_ingredient.hpp"

class ItemData;
#include "engine/render/texture.hpp"

struct CookingRecipe {
    std::string id;
    std::string display_name;
    std::string description;
    std::vector<CookingIngredient> ingredients;
    std::shared_ptr<ItemData> result_item;
    int64_t result_amount = 1;
    int64_t unlock_cooking_level = 1;

    Ref<Texture2D> get_preview_texture() const;
    std::string get_localized_display_name() const;
    std::string get_localized_description() const;
};
using CookingRecipeRef = std::shared_ptr<CookingRecipe>;
