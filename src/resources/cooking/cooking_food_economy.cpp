/*
 * Prices an item by finding the recipe that makes it and valuing that recipe's ingredients.
 * value_for_item looks the item up in tables cached from the catalog and hands a match to
 * value_for_recipe, which multiplies the material value by a markup that has effect_premium as one
 * of its parts. Items without a recipe fall back to pet food XP or to their own stored value.
 */
#include "src/resources/cooking/cooking_food_economy.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/scene/packaged_cache.hpp"
#include "src/resources/cooking/cooking_catalog.hpp"
#include "src/resources/cooking/ingredient_food_economy.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/items/pets/item_data_pet_food.hpp"

namespace CookingFoodEconomy {
namespace {
// The maps hold raw pointers to the objects that recipes owns, so all three must be replaced
// together; moving the vector leaves those objects where they are.
struct Tables {
    std::vector<CookingRecipeRef> recipes;
    std::map<std::string, CookingRecipe*> by_path;
    std::map<std::string, CookingRecipe*> by_name;
};

const Tables& tables() {
    // Kept once every recipe's dish has loaded; a table built while a dish could not be read serves this
    // ask and is built again on the next.
    static Tables built;
    static bool whole = false;
    // Static, so the callback is registered a single time; after a cache clear the next call
    // rebuilds.
    static const bool forgets = PackagedCache::on_clear([] { whole = false; });
    (void)forgets;
    if (whole) return built;
    Tables t;
    t.recipes = CookingCatalog::get_all_recipes();
    // An empty catalog does not count as whole, so the next call tries again.
    whole = !t.recipes.empty();
    for (const CookingRecipeRef& recipe : t.recipes) {
        if (!recipe->result_item) {
            whole = false;
            continue;
        }
        if (const std::string& path = recipe->result_item->get_path(); !path.empty()) t.by_path[path] = recipe.get();
        if (const std::string& name = recipe->result_item->name; !name.empty()) t.by_name[name] = recipe.get();
    }
    built = std::move(t);
    return built;
}

// NaN, infinity and negatives become 0, which keeps them out of the price.
double finite_or_zero(double v) { return std::isfinite(v) && v > 0.0 ? v : 0.0; }
} // namespace

double effect_premium(const ItemData* item) {
    // Pet food is worth more the more XP it feeds.
    if (const auto* pet_food = dynamic_cast<const ItemDataPetFood*>(item))
        return std::clamp(double(pet_food->xp_per_unit()) / 400.0, 0.08, 0.35);
    const auto* food = dynamic_cast<const ItemDataFood*>(item);
    if (food == nullptr) return 0.0;
    double premium = 0.0;
    if (const double p = finite_or_zero(food->heal_percent); p > 0.0) premium += p * 0.45;
    if (food->heal_value > 0) premium += std::clamp(double(food->heal_value) / 450.0, 0.04, 0.4);
    // Part seconds give nothing: 5 a second for 10.9 s counts as 50 and adds 50 / 350, about 0.14.
    const double seconds = std::floor(finite_or_zero(food->hot_duration_sec));
    if (const double total = double(std::max<int64_t>(0, food->heal_per_sec)) * seconds; total > 0.0)
        premium += std::clamp(total / 350.0, 0.04, 0.22);
    if (!food->buff_id.empty()) premium += 0.1 + std::clamp(0.04 * double(int(food->tier)), 0.0, 0.08);
    return premium;
}

int64_t value_for_recipe(const CookingRecipe* recipe) {
    if (recipe == nullptr) return 0;
    int64_t material = 0, entries = 0, units = 0;
    for (const CookingIngredient& ing : recipe->ingredients) {
        ++entries;
        units += ing.amount;
        if (ing.item_data) material += IngredientFoodEconomy::value_for_ingredient(ing.item_data.get()) * ing.amount;
    }
    // Without material value the result is 0, not the minimum of 8.
    if (material <= 0) return 0;
    // Two wheat (6 each) and one tomato (12) make 24; two entries and three units give 1.12 + 0.1
    // + 0.06 = 1.28, so 31 before any effect premium.
    const double markup = BASE_MARKUP + PER_UNIQUE_INGREDIENT * double(std::max<int64_t>(0, entries - 1)) +
                          PER_EXTRA_UNIT * double(std::max<int64_t>(0, units - entries)) +
                          effect_premium(recipe->result_item.get());
    return std::max<int64_t>(MIN_CRAFTED_VALUE, int64_t(std::round(double(material) * markup)));
}

// A matched recipe decides the price even when it gives 0; the item's own value is not consulted
// then.
int64_t value_for_item(const ItemData* item) {
    if (item == nullptr) return 0;
    const Tables& t = tables();
    if (const std::string& path = item->get_path(); !path.empty())
        if (auto it = t.by_path.find(path); it != t.by_path.end()) return value_for_recipe(it->second);
    if (!item->name.empty())
        if (auto it = t.by_name.find(item->name); it != t.by_name.end()) return value_for_recipe(it->second);
    // Pet food that no recipe makes is priced by the XP it feeds.
    if (const auto* pet_food = dynamic_cast<const ItemDataPetFood*>(item))
        return std::max<int64_t>(MIN_CRAFTED_VALUE,
                                 int64_t(std::round(double(pet_food->xp_per_unit()) * BASIC_PET_FOOD_XP_MULT)));
    return std::max<int64_t>(0, item->value);
}
} // namespace CookingFoodEconomy
