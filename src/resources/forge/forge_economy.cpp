/*
 * Prices a strike by loading the recipe's product and turning its value into a multiplier from 1
 * to 4. load_product answers null for a recipe it cannot use, which leads to the lowest tier and
 * no boss extra, so a price exists even without a recipe.
 */
#include "src/resources/forge/forge_economy.hpp"

#include "engine/scene/autoload.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/entities/enemies/enemy_loot_links.hpp"

namespace {
std::shared_ptr<ItemData> load_product(const ForgeRecipe* recipe) {
    if (recipe == nullptr || recipe->base_item_path.empty()) return nullptr;
    if (!ItemTemplates::template_exists(recipe->base_item_path)) return nullptr;
    return ItemTemplates::load_item(recipe->base_item_path, "ForgeEconomy");
}
} // namespace

// Upper bounds are inclusive: 60 is tier 1 and 61 tier 2. Zero and negative values are tier 1.
int ForgeEconomy::get_value_tier_for_value(int64_t value) {
    if (value <= 60) return 1;
    if (value <= 150) return 2;
    if (value <= 350) return 3;
    return 4;
}

int ForgeEconomy::get_recipe_value_tier(const ForgeRecipe* recipe) {
    std::shared_ptr<ItemData> item = load_product(recipe);
    return item ? get_value_tier_for_value(item->value) : 1;
}

bool ForgeEconomy::is_boss_exclusive_recipe(const ForgeRecipe* recipe) {
    std::shared_ptr<ItemData> item = load_product(recipe);
    if (!item) return false;
    const ExclusiveLootRoller* tables = autoload<ExclusiveLootRoller>();
    return tables != nullptr && tables->is_boss_equipment_item(item.get());
}

int64_t ForgeEconomy::get_strike_coin_cost(int64_t quench_count, const ForgeRecipe* recipe) {
    const int64_t tier = get_recipe_value_tier(recipe);
    if (quench_count <= 0) return BASE_STRIKE_COIN_COST * tier;
    // A damaged count from a saved session stays a finite price.
    if (quench_count > 1000000000) quench_count = 1000000000;
    // Three quenches on a tier 2 product cost 25 x 3 x 2 = 150, and 300 when it is boss equipment.
    int64_t price = STRIKE_COIN_COST_PER_QUENCH * quench_count * tier;
    if (is_boss_exclusive_recipe(recipe)) price += BOSS_STRIKE_COIN_EXTRA_PER_QUENCH * quench_count;
    return price;
}
