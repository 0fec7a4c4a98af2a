#pragma once
// CookingCatalog: the 36 dishes of the cooking pot in their fixed order, their unlock levels and cooking
// XP, and how a recipe is counted and paid across several inventories (the first inventory of the list
// gives all it has of an item before the next is touched). Stateless; every list is built afresh (the
// item templates behind it are shared).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/resources/cooking/cooking_recipe.hpp"

class InventoryData;

namespace CookingCatalog {
using InventoryList = std::vector<std::shared_ptr<InventoryData>>;

inline constexpr int64_t RECIPE_XP_BASE = 4;
inline constexpr int64_t RECIPE_XP_PER_UNLOCK_LEVEL = 5;
inline constexpr int64_t RECIPE_XP_PER_UNIQUE_INGREDIENT = 2;
inline constexpr int64_t RECIPE_XP_PER_EXTRA_UNIT = 1;
inline constexpr const char* MSG_UNKNOWN_RECIPE = "未知菜谱";
inline constexpr const char* MSG_NEEDS_LEVEL = "需厨艺 Lv.%d（当前 Lv.%d）";

inline constexpr const char* WHEAT = "res://resources/items/ingredients/小麦";
inline constexpr const char* POTATO = "res://resources/items/ingredients/土豆";
inline constexpr const char* CARROT = "res://resources/items/ingredients/胡萝卜";
inline constexpr const char* ONION = "res://resources/items/ingredients/洋葱";
inline constexpr const char* TOMATO = "res://resources/items/ingredients/番茄";
inline constexpr const char* LETTUCE = "res://resources/items/ingredients/生菜";
inline constexpr const char* PORK = "res://resources/items/ingredients/猪肉";
inline constexpr const char* BEEF = "res://resources/items/ingredients/牛肉";
inline constexpr const char* MUTTON = "res://resources/items/ingredients/羊肉";
inline constexpr const char* CHICKEN = "res://resources/items/ingredients/鸡肉";
inline constexpr const char* FISH = "res://resources/items/ingredients/鱼肉";
inline constexpr const char* UNKNOWN_MEAT = "res://resources/items/ingredients/未知的肉块";
inline constexpr const char* EGG = "res://resources/items/ingredients/鸡蛋";
inline constexpr const char* RED_MUSHROOM = "res://resources/items/ingredients/红色蘑菇";
inline constexpr const char* BLUE_MUSHROOM = "res://resources/items/ingredients/蓝色蘑菇";

std::vector<CookingRecipeRef> get_all_recipes();
CookingRecipeRef get_recipe_by_id(const std::string& id);
int64_t get_recipe_unlock_level(const CookingRecipe* recipe);
// The current cooking level (1 without the cooking service).
int64_t current_cooking_level();
bool is_recipe_unlocked(const CookingRecipe* recipe);
std::string get_recipe_unlock_block_reason(const CookingRecipe* recipe);
int64_t get_recipe_cook_xp(const CookingRecipe* recipe, int64_t times = 1);

int64_t count_item_sources(const InventoryList& sources, const ItemData* item);
bool can_pay_recipe_times_sources(const InventoryList& sources, const CookingRecipe* recipe, int64_t times);
bool pay_recipe_times_sources(const InventoryList& sources, const CookingRecipe* recipe, int64_t times);
inline bool can_pay_recipe_sources(const InventoryList& sources, const CookingRecipe* recipe) {
    return can_pay_recipe_times_sources(sources, recipe, 1);
}
bool can_pay_recipe(const std::shared_ptr<InventoryData>& inventory, const CookingRecipe* recipe);
bool pay_recipe(const std::shared_ptr<InventoryData>& inventory, const CookingRecipe* recipe);
bool can_pay_recipe_times(const std::shared_ptr<InventoryData>& inventory, const CookingRecipe* recipe, int64_t times);
bool pay_recipe_times(const std::shared_ptr<InventoryData>& inventory, const CookingRecipe* recipe, int64_t times);
int64_t count_item(const std::shared_ptr<InventoryData>& inventory, const ItemData* item);
} // namespace CookingCatalog
