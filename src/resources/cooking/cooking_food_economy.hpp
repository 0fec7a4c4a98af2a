#pragma once
// CookingFoodEconomy: the sell value of cooked food and pet food. A dish is worth its ingredients' values
// times a markup that grows with the recipe's size and the strength of the dish's effect. The lookup from
// a result item (by path, else by name) to its recipe is built once from the catalog on first use.

#include <cstdint>

class ItemData;
struct CookingRecipe;

namespace CookingFoodEconomy {
inline constexpr double BASE_MARKUP = 1.12;
inline constexpr double PER_UNIQUE_INGREDIENT = 0.1;
inline constexpr double PER_EXTRA_UNIT = 0.06;
inline constexpr int64_t MIN_CRAFTED_VALUE = 8;
inline constexpr double BASIC_PET_FOOD_XP_MULT = 0.75;

int64_t value_for_item(const ItemData* item);
int64_t value_for_recipe(const CookingRecipe* recipe);
// The effect premium of a result item (0 for an item that is neither food nor pet food).
double effect_premium(const ItemData* item);
} // namespace CookingFoodEconomy
