/*
 * Sorts items by their resource path: a fixed table gives a tier, and the tier indexes both the
 * sell value and the rarity name. Items missing from the table are treated as COMMON, so the price
 * and rarity functions answer for every item, null included. The type labels are stricter and come
 * back empty for items that are neither seeds nor listed.
 */
#include "src/resources/cooking/ingredient_food_economy.hpp"

#include <string_view>

#include "src/resources/items/item_data.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace IngredientFoodEconomy {
namespace {
struct Row {
    std::string_view path;
    Tier tier;
};
// Paths must match exactly; an item whose path changes drops silently to COMMON, worth 6. ABUNDANT
// has the highest index but the lowest value, 3, so tiers must not be compared by number.
constexpr Row TIER_BY_PATH[] = {
    {"res://resources/items/ingredients/小麦", COMMON},
    {"res://resources/items/ingredients/土豆", COMMON},
    {"res://resources/items/ingredients/胡萝卜", COMMON},
    {"res://resources/items/ingredients/洋葱", UNCOMMON},
    {"res://resources/items/ingredients/番茄", UNCOMMON},
    {"res://resources/items/ingredients/生菜", RARE},
    {"res://resources/items/ingredients/猪肉", RARE},
    {"res://resources/items/ingredients/牛肉", RARE},
    {"res://resources/items/ingredients/羊肉", RARE},
    {"res://resources/items/ingredients/鸡肉", RARE},
    {"res://resources/items/ingredients/鱼肉", RARE},
    {"res://resources/items/ingredients/未知的肉块", VERY_RARE},
    {"res://resources/items/ingredients/鸡蛋", VERY_RARE},
    {"res://resources/items/ingredients/红色蘑菇", ABUNDANT},
    {"res://resources/items/ingredients/蓝色蘑菇", ABUNDANT},
    {"res://resources/items/farm/小麦种子", ABUNDANT},
    {"res://resources/items/farm/土豆种子", ABUNDANT},
    {"res://resources/items/farm/胡萝卜种子", ABUNDANT},
    {"res://resources/items/farm/洋葱种子", ABUNDANT},
    {"res://resources/items/farm/番茄种子", ABUNDANT},
    {"res://resources/items/farm/生菜种子", ABUNDANT},
};

// The pointer refers to the static table and stays valid; null means not listed.
const Row* row_for(const ItemData* item) {
    if (item == nullptr) return nullptr;
    const std::string& path = item->get_path();
    if (path.empty()) return nullptr;
    for (const Row& row : TIER_BY_PATH)
        if (row.path == path) return &row;
    return nullptr;
}
} // namespace

bool is_listed_path(const std::string& path) {
    for (const Row& row : TIER_BY_PATH)
        if (row.path == path) return true;
    return false;
}

// The folder prefix alone decides, so an item under it counts as a seed even without a table row.
bool is_seed(const ItemData* item) {
    if (item == nullptr) return false;
    const std::string& path = item->get_path();
    return !path.empty() && path.rfind(SEED_PATH_PREFIX, 0) == 0;
}

bool is_ingredient(const ItemData* item) { return row_for(item) != nullptr; }

std::string get_type_label(const ItemData* item) {
    // Seeds are tested first because the listed ones also pass is_ingredient and would get the
    // ingredient label.
    if (is_seed(item)) return LocaleManager::tr(SEED_TYPE_LABEL);
    if (is_ingredient(item)) return LocaleManager::tr(TYPE_LABEL);
    return "";
}

std::string get_rarity_display_name(const ItemData* item) {
    return LocaleManager::tr(RARITY_NAME[tier_for_item(item)]);
}

std::string get_type_detail_label(const ItemData* item) {
    const std::string type = get_type_label(item);
    // Needed because the rarity lookup answers COMMON for unlisted items, which would otherwise
    // show a rarity with no type.
    if (type.empty()) return "";
    const std::string rarity = get_rarity_display_name(item);
    return rarity.empty() ? type : type + " · " + rarity;
}

Tier tier_for_item(const ItemData* item) {
    const Row* row = row_for(item);
    return row != nullptr ? row->tier : COMMON;
}

// Takes a plain int, so out-of-range numbers are possible: -1 or 7 gives 6, while 4 gives 3.
int64_t value_for_tier(int tier) {
    return tier >= 0 && tier < int(VALUE_BY_TIER.size()) ? VALUE_BY_TIER[size_t(tier)] : VALUE_BY_TIER[COMMON];
}

// Compares with the untranslated names, so text from get_rarity_display_name may not match; an
// unknown name gives 6.
int64_t value_for_rarity_name(const std::string& name) {
    for (size_t i = 0; i < RARITY_NAME.size(); ++i)
        if (name == RARITY_NAME[i]) return VALUE_BY_TIER[i];
    return VALUE_BY_TIER[COMMON];
}

int64_t value_for_ingredient(const ItemData* item) { return value_for_tier(tier_for_item(item)); }
} // namespace IngredientFoodEconomy
