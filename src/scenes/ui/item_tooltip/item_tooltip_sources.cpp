/*
 * Gives the default answers an item tooltip uses for rods, fish, bait, the peek eye and sky-realm
 * buildings. Items are sorted by class name, template path, cast or the shared kind tests, while
 * rod lines come from two tables indexed by tier or from a star count. Tiers and stars are clamped
 * before they reach the arithmetic, so the rod lines accept any number. The class holds no data of
 * its own; the building level comes from an autoloaded manager that may be absent.
 */
#include "src/scenes/ui/item_tooltip/item_tooltip_sources.hpp"

#include "engine/scene/autoload.hpp"
#include "src/resources/placement/heaven_building_manager.hpp"

#include <cmath>
#include <cstdio>

#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_display.hpp"

namespace {
// Whole percent, halves away from zero.
std::string pct(double fraction) { return GearText::int_text(int64_t(std::llround(fraction * 100.0))); }
// The tier indexes the five-entry tables below, so a value outside 0 to 4 must be pulled in first:
// -2 becomes 0 and 9 becomes 4.
int64_t clamp_tier(int64_t tier) { return tier < 0 ? 0 : (tier > 4 ? 4 : tier); }
int64_t clamp_star(int64_t star) { return star < 0 ? 0 : (star > 3 ? 3 : star); }
constexpr double SPEED_BONUS[5] = {0.0, 0.125, 0.25, 0.375, 0.5};
// Equal to the speed table up to tier 3, then 1.0: a tier 4 rod shows +100% here but +50% for
// speed.
constexpr double CATCH_BONUS[5] = {0.0, 0.125, 0.25, 0.375, 1.0};
} // namespace

bool ItemTooltipSources::is_peek_eye(const ItemData& item) const {
    return item.get_class() == "ItemDataPeekEye" || item.get_template_path() == PEEK_EYE_PATH;
}

double ItemTooltipSources::peek_eye_cooldown_sec(const ItemData& item) const {
    const auto* consumable = dynamic_cast<const ItemDataConsumable*>(&item);
    return consumable != nullptr ? consumable->use_cooldown_sec : 0.0;
}

bool ItemTooltipSources::is_fish(const ItemData& item) const { return ItemDisplay::kinds().is_fish(item); }

bool ItemTooltipSources::is_bait(const ItemData& item) const { return ItemDisplay::kinds().is_bait(item); }

// Only rods carry a tier here, and it is passed on unclamped: a tier of 7 gets white from
// rarity_color but the tier 4 bonuses from the tables.
int64_t ItemTooltipSources::rarity_tier(const ItemData& item) const {
    if (const auto* rod = dynamic_cast<const ItemDataFishingRod*>(&item)) return rod->rarity;
    return 0;
}

Color ItemTooltipSources::rarity_color(int64_t tier) const {
    switch (tier) {
    case 0: return {0.82f, 0.82f, 0.82f, 1.0f};
    case 1: return {0.55f, 0.92f, 0.55f, 1.0f};
    case 2: return {0.45f, 0.72f, 1.0f, 1.0f};
    case 3: return {0.78f, 0.48f, 1.0f, 1.0f};
    case 4: return {1.0f, 0.82f, 0.28f, 1.0f};
    default: return {1, 1, 1, 1};
    }
}

double ItemTooltipSources::rod_fishing_speed_mult(int64_t tier) const { return 1.0 + SPEED_BONUS[clamp_tier(tier)]; }

// The shown percent is rounded: tier 1 holds 0.125, which is 12.5 and reads +13%, and tier 3 reads
// +38%.
std::string ItemTooltipSources::rod_speed_bonus_line(int64_t tier) const {
    const double bonus = SPEED_BONUS[clamp_tier(tier)];
    if (bonus <= 0.0) return GearText::tr("钓鱼速度：标准");
    return GearText::tr_fmt("钓鱼速度：+%d%%", {pct(bonus)});
}

std::string ItemTooltipSources::rod_catch_bonus_line(int64_t tier) const {
    const double bonus = CATCH_BONUS[clamp_tier(tier)];
    if (bonus <= 0.0) return GearText::tr("起鱼概率：标准");
    return GearText::tr_fmt("起鱼概率：+%d%%", {pct(bonus)});
}

// Each star is worth a third, so 1, 2 and 3 stars read +33%, +67% and +100%.
std::string ItemTooltipSources::rod_star_catch_bonus_line(int64_t star_level) const {
    const int64_t s = clamp_star(star_level);
    if (s == 0) return "";
    return GearText::tr_fmt("升星起鱼概率：+%d%%", {pct(double(s) / 3.0)});
}

// Three stars reach one half, so 1, 2 and 3 stars read 17%, 33% and 50%.
std::string ItemTooltipSources::rod_star_bite_time_line(int64_t star_level) const {
    const int64_t s = clamp_star(star_level);
    if (s == 0) return "";
    // Not translated: a number line.
    return "升星咬钩时间：- " + pct(double(s) * 0.5 / 3.0) + "%";
}

std::string ItemTooltipSources::format_weight_kg(double weight_kg) const {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f kg", std::isfinite(weight_kg) ? weight_kg : 0.0);
    return text;
}

std::string ItemTooltipSources::format_length_cm(double length_cm) const {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f cm", std::isfinite(length_cm) ? length_cm : 0.0);
    return text;
}

std::string ItemTooltipSources::size_grade(const ItemData& fish, double weight_kg, double length_cm) const {
    (void)fish, (void)weight_kg, (void)length_cm;
    // Without the fish catalogue every recorded fish counts as a middle-sized one.
    return GearText::tr("中型");
}

int64_t ItemTooltipSources::building_level(const std::string& placeable_id) const {
    auto* buildings = autoload<HeavenBuildingManager>();
    return buildings != nullptr ? buildings->get_level(placeable_id) : 1;
}

std::vector<std::pair<std::string, double>> ItemTooltipSources::building_stats(const std::string& placeable_id,
                                                                               int64_t level) const {
    std::vector<std::pair<std::string, double>> out;
    const Json stats = HeavenBuildingManager::get_building_stats(placeable_id, level);
    // This list fixes the order of the result; a key the building lacks is left out, not listed as
    // 0.
    for (const char* key : {"max_health", "damage", "attack_range", "attack_cooldown", "heal_per_sec", "heal_range"})
        if (stats.contains(key)) out.emplace_back(key, stats[key].get<double>());
    return out;
}
