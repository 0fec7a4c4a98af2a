#pragma once
// GameItemKinds: the one set of answers the item display and the item tooltip get at start-up for the
// item kinds built after them. Fishing answers for fish, bait and rods here; the cooking, pet and sky-realm
// kinds add their answers to these two classes.

#include "src/resources/items/item_display.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip_sources.hpp"

class GameItemDisplayKinds : public ItemDisplayKinds {
public:
    bool is_fish(const ItemData& item) const override;
    int64_t fish_base_value(const ItemData& item) const override;
    std::string fish_rarity_name(const ItemData& item) const override;
    bool is_bait(const ItemData& item) const override;
    bool is_pet_food(const ItemData& item) const override;
    int64_t compute_catch_value(const ItemData& fish, double weight_kg, double length_cm) const override;
    // Cooking: ingredients and seeds by their item path, dishes by their recipe.
    bool is_ingredient(const ItemData& item) const override;
    int64_t value_for_ingredient(const ItemData& item) const override;
    std::string ingredient_type_label(const ItemData& item) const override;
    std::string ingredient_type_detail_label(const ItemData& item) const override;
    int64_t cooking_value_for_item(const ItemData& item) const override;
};

class GameItemTooltipSources : public ItemTooltipSources {
public:
    int64_t rarity_tier(const ItemData& item) const override;
    Color rarity_color(int64_t tier) const override;
    double rod_fishing_speed_mult(int64_t tier) const override;
    std::string rod_speed_bonus_line(int64_t tier) const override;
    std::string rod_catch_bonus_line(int64_t tier) const override;
    std::string rod_star_catch_bonus_line(int64_t star_level) const override;
    std::string rod_star_bite_time_line(int64_t star_level) const override;
    std::string size_grade(const ItemData& fish, double weight_kg, double length_cm) const override;
    std::string bait_rarity_bonus_line(int64_t tier) const override;
    std::string bait_stat_bonus_line(int64_t tier) const override;
    std::string bait_catch_bonus_line(int64_t tier) const override;
};

namespace GameItemKinds {
// Installs both sets (idempotent); start-up calls it before the first screen.
void install();
} // namespace GameItemKinds
