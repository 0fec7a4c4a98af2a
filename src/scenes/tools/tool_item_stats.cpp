/*
 * Turns an item's raw and effective values into numbers a tool can use directly, by forwarding to
 * the item or, for quench-dependent distances and speeds, to the affix rules. The functions hold
 * no state, so a change to the item shows at the next call. Damages are floored at 1, and speed
 * and range are checked before and after the item scales them; the other values pass through
 * unclamped.
 */
#include "src/scenes/tools/tool_item_stats.hpp"

#include <algorithm>
#include <cmath>

#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/gear/tool_affix.hpp"

namespace {

// NaN, infinity, 0 and negatives all give 1.0, while a small positive value such as 0.25 passes
// unchanged.
double positive_or_one(double v) { return std::isfinite(v) && v > 0.0 ? v : 1.0; }

} // namespace

namespace ToolItemStats {

int64_t effective_base_damage(const ItemDataTool& item) {
    return std::max<int64_t>(1, item.get_effective_base_damage());
}

double effective_attack_speed(const ItemDataTool& item) {
    // A broken base speed stands for 1.0 before the affix and stars scale it.
    if (!(std::isfinite(item.attack_speed) && item.attack_speed > 0.0)) return 1.0;
    return positive_or_one(item.get_effective_attack_speed());
}

double effective_range_multiplier(const ItemDataTool& item) {
    // Tests the raw multiplier first: with a raw value of 0 the result is exactly 1.0, whatever
    // the item would scale it by. The second check below catches a sound base whose scaled result
    // is not.
    if (!(std::isfinite(item.range_multiplier) && item.range_multiplier > 0.0)) return 1.0;
    return positive_or_one(item.get_effective_range_multiplier());
}

bool is_electric_pickaxe(const ItemDataTool& item) { return item.is_electric_pickaxe(); }

bool has_sword_qi(const ItemDataTool& item) { return item.has_legendary_sword_qi(); }

int64_t sword_qi_damage(const ItemDataTool& item, int64_t reference_damage) {
    // Clamped on both sides: a reference of -5 enters the item's formula as 1, and a result of 0
    // leaves as 1. The flying sword and blossom damages follow the same pattern.
    return std::max<int64_t>(1, item.get_legendary_sword_qi_damage(std::max<int64_t>(1, reference_damage)));
}

double sword_qi_travel_distance(const ItemDataTool& item) {
    // The item supplies only its quench count; the distance for that count comes from the affix
    // rules.
    return ToolAffix::get_legendary_sword_qi_travel_distance(item.get_legendary_sword_qi_quench_count());
}

bool has_flying_sword(const ItemDataTool& item) { return item.has_legendary_flying_sword(); }

int64_t flying_sword_damage(const ItemDataTool& item, int64_t reference_damage) {
    return std::max<int64_t>(1, item.get_legendary_flying_sword_damage(std::max<int64_t>(1, reference_damage)));
}

double flying_sword_speed(const ItemDataTool& item) {
    return ToolAffix::get_legendary_flying_sword_speed(item.get_legendary_flying_sword_quench_count());
}

double flying_sword_fallback_travel(const ItemDataTool& item) {
    return ToolAffix::get_legendary_flying_sword_fallback_travel(item.get_legendary_flying_sword_quench_count());
}

double flying_sword_target_range(const ItemDataTool& item) {
    return ToolAffix::get_legendary_flying_sword_target_range(item.get_legendary_flying_sword_quench_count());
}

bool has_spear_lunge(const ItemDataTool& item) { return item.has_legendary_spear_lunge(); }

double spear_lunge_dash_px(const ItemDataTool& item) { return item.get_legendary_spear_lunge_dash_px(); }

bool has_spear_blossom(const ItemDataTool& item) { return item.has_legendary_spear_blossom(); }

double spear_blossom_spread_deg(const ItemDataTool& item) { return item.get_legendary_spear_blossom_spread_deg(); }

int64_t spear_blossom_damage(const ItemDataTool& item, int64_t reference_damage) {
    return std::max<int64_t>(1, item.get_legendary_spear_blossom_damage(std::max<int64_t>(1, reference_damage)));
}

} // namespace ToolItemStats
