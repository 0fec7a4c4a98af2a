/*
 * Answers the questions that the item display and the tooltip ask about fish, bait, rods, pet food
 * and cooking items. Both classes are stateless adapters: they find the item's kind by a cast or a
 * helper's test, then read a field or forward to the fishing, bait or cooking code. `install`
 * hands one object of each class to the two consumers, which reach these answers through the base
 * interfaces.
 */
#include "src/resources/items/game_item_kinds.hpp"

#include <algorithm>

#include "src/resources/cooking/cooking_food_economy.hpp"
#include "src/resources/cooking/ingredient_food_economy.hpp"
#include "src/resources/fishing/fish_catalog.hpp"
#include "src/resources/fishing/fish_rarity.hpp"
#include "src/resources/items/bait/bait_effects.hpp"
#include "src/resources/items/bait/item_data_bait.hpp"
#include "src/resources/items/fish/item_data_fish.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/pets/item_data_pet_food.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"

bool GameItemDisplayKinds::is_fish(const ItemData& item) const { return ItemDataFish::is_fish_item(&item); }

// The floor depends on the kind: a fish is worth at least 1 even when its template says 0, while
// another item uses its plain `value`, held to 0 or more.
int64_t GameItemDisplayKinds::fish_base_value(const ItemData& item) const {
    const auto* fish = dynamic_cast<const ItemDataFish*>(&item);
    return fish != nullptr ? std::max<int64_t>(1, fish->base_value) : std::max<int64_t>(0, item.value);
}

// Fish, bait and rods share one rarity scale, so one name function serves all three. The empty
// string means that the item has no fishing rarity.
std::string GameItemDisplayKinds::fish_rarity_name(const ItemData& item) const {
    if (const auto* fish = dynamic_cast<const ItemDataFish*>(&item)) return FishRarity::display_name(fish->rarity);
    if (const auto* bait = dynamic_cast<const ItemDataBait*>(&item)) return FishRarity::display_name(bait->rarity);
    if (ItemDataFishingRod::is_fishing_rod(&item))
        return FishRarity::display_name(ItemDataFishingRod::get_rod_rarity(&item));
    return "";
}

bool GameItemDisplayKinds::is_bait(const ItemData& item) const { return ItemDataBait::is_bait_item(&item); }

bool GameItemDisplayKinds::is_pet_food(const ItemData& item) const {
    return dynamic_cast<const ItemDataPetFood*>(&item) != nullptr;
}

// The helpers take pointers and these methods take references, so the address passed on here and
// below is never null.
int64_t GameItemDisplayKinds::compute_catch_value(const ItemData& fish, double weight_kg, double length_cm) const {
    return FishEconomy::compute_catch_value(&fish, weight_kg, length_cm);
}

bool GameItemDisplayKinds::is_ingredient(const ItemData& item) const {
    return IngredientFoodEconomy::is_ingredient(&item);
}
int64_t GameItemDisplayKinds::value_for_ingredient(const ItemData& item) const {
    return IngredientFoodEconomy::value_for_ingredient(&item);
}
std::string GameItemDisplayKinds::ingredient_type_label(const ItemData& item) const {
    return IngredientFoodEconomy::get_type_label(&item);
}
std::string GameItemDisplayKinds::ingredient_type_detail_label(const ItemData& item) const {
    return IngredientFoodEconomy::get_type_detail_label(&item);
}
int64_t GameItemDisplayKinds::cooking_value_for_item(const ItemData& item) const {
    return CookingFoodEconomy::value_for_item(&item);
}

// Unlike `fish_rarity_name`, this makes no rod test: an item that is neither fish nor bait gets
// whatever `get_rod_rarity` answers for it.
int64_t GameItemTooltipSources::rarity_tier(const ItemData& item) const {
    if (const auto* fish = dynamic_cast<const ItemDataFish*>(&item)) return fish->rarity;
    if (const auto* bait = dynamic_cast<const ItemDataBait*>(&item)) return bait->rarity;
    return ItemDataFishingRod::get_rod_rarity(&item);
}

Color GameItemTooltipSources::rarity_color(int64_t tier) const { return FishRarity::get_display_color(tier); }

// The bonus is a fraction added to the normal speed: a bonus of 0.25 gives a factor of 1.25.
double GameItemTooltipSources::rod_fishing_speed_mult(int64_t tier) const {
    return 1.0 + ItemDataFishingRod::get_fishing_speed_bonus(tier);
}

std::string GameItemTooltipSources::rod_speed_bonus_line(int64_t tier) const {
    return ItemDataFishingRod::format_speed_bonus_line(tier);
}

std::string GameItemTooltipSources::rod_catch_bonus_line(int64_t tier) const {
    return ItemDataFishingRod::format_catch_bonus_line(tier);
}

// This line and the next depend on the rod's star level, not on its rarity tier; both are plain
// integers, so the compiler won't catch a mix-up.
std::string GameItemTooltipSources::rod_star_catch_bonus_line(int64_t star_level) const {
    return ItemDataFishingRod::format_star_catch_bonus_line(star_level);
}

std::string GameItemTooltipSources::rod_star_bite_time_line(int64_t star_level) const {
    return ItemDataFishingRod::format_star_bite_time_line(star_level);
}

// Works in two steps: weight and length become a score for this fish, and the score becomes the
// grade text.
std::string GameItemTooltipSources::size_grade(const ItemData& fish, double weight_kg, double length_cm) const {
    return FishEconomy::format_size_grade(FishEconomy::compute_size_score(&fish, weight_kg, length_cm));
}

// The three bait lines depend on the tier alone, so two baits of equal rarity show the same texts.
std::string GameItemTooltipSources::bait_rarity_bonus_line(int64_t tier) const {
    return BaitEffects::format_rarity_bonus_line(tier);
}

std::string GameItemTooltipSources::bait_stat_bonus_line(int64_t tier) const {
    return BaitEffects::format_stat_bonus_line(tier);
}

std::string GameItemTooltipSources::bait_catch_bonus_line(int64_t tier) const {
    return BaitEffects::format_catch_bonus_line(tier);
}

// The consumers are given bare addresses, so the objects are function statics that live until the
// program ends. A repeated call passes the same two addresses again.
void GameItemKinds::install() {
    static const GameItemDisplayKinds kinds;
    static const GameItemTooltipSources sources;
    ItemDisplay::set_kinds(&kinds);
    ItemTooltip::set_sources(&sources);
}
