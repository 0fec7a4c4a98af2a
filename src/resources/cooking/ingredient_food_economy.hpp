#pragma once
// IngredientFoodEconomy: which items are cooking ingredients or seeds, the value tier of each ingredient
// (by its exact item path), its sell value and its type and rarity labels. Stateless.

#include <array>
#include <cstdint>
#include <string>

class ItemData;

namespace IngredientFoodEconomy {
enum Tier { COMMON = 0, UNCOMMON = 1, RARE = 2, VERY_RARE = 3, ABUNDANT = 4 };

inline constexpr std::array<const char*, 5> RARITY_NAME = {"普通", "少见", "稀有", "极稀有", "遍地"};
inline constexpr std::array<int64_t, 5> VALUE_BY_TIER = {6, 12, 26, 52, 3};
inline constexpr const char* TYPE_LABEL = "食材";
inline constexpr const char* SEED_TYPE_LABEL = "种子";
inline constexpr const char* SEED_PATH_PREFIX = "res://resources/items/farm/";

bool is_seed(const ItemData* item);
bool is_ingredient(const ItemData* item);
std::string get_type_label(const ItemData* item);
std::string get_rarity_display_name(const ItemData* item);
std::string get_type_detail_label(const ItemData* item);
Tier tier_for_item(const ItemData* item);
// Whether `path` is a key of the tier table.
bool is_listed_path(const std::string& path);
int64_t value_for_tier(int tier);
int64_t value_for_rarity_name(const std::string& name);
int64_t value_for_ingredient(const ItemData* item);
} // namespace IngredientFoodEconomy
