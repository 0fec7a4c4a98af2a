#include "src/scenes/tools/tool_item_stats.hpp"

#include <algorithm>
#include <cmath>

#include "src/components/player_combat_links.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"

namespace {

double positive_or_one(double v) { return std::isfinite(v) && v > 0.0 ? v : 1.0; }

int64_t quench_count(const ItemDataTool& item) { return std::clamp<int64_t>(item.forged_quench_count, 0, 15); }

int64_t scaled_damage(int64_t reference, double ratio) {
    return std::max<int64_t>(1, int64_t(std::llround(double(std::max<int64_t>(1, reference)) * ratio)));
}

} // namespace

namespace ToolItemStats {

int64_t effective_base_damage(const ItemDataTool& item) {
    return std::max<int64_t>(1, CombatGearRules::get().get_effective_base_damage(item));
}

double effective_attack_speed(const ItemDataTool& item) { return positive_or_one(item.attack_speed); }

double effective_range_multiplier(const ItemDataTool& item) { return positive_or_one(item.range_multiplier); }

bool is_electric_pickaxe(const ItemDataTool& item) {
    return item.name == "电动矿镐" || item.template_item_path == "res://resources/tools/unique/电动矿镐";
}

bool has_sword_qi(const ItemDataTool& item) { return item.affix_id == "sword_qi"; }

int64_t sword_qi_damage(const ItemDataTool& item, int64_t reference_damage) {
    if (!has_sword_qi(item)) return 0;
    return scaled_damage(reference_damage, 0.75 * (1.0 + 1.5 * double(quench_count(item)) / 15.0));
}

double sword_qi_travel_distance(const ItemDataTool& item) {
    return 100.0 * (1.0 + 1.5 * double(quench_count(item)) / 15.0);
}

bool has_flying_sword(const ItemDataTool& item) { return item.affix_id == "flying_sword"; }

int64_t flying_sword_damage(const ItemDataTool& item, int64_t reference_damage) {
    if (!has_flying_sword(item)) return 0;
    return scaled_damage(reference_damage, 0.75 * (1.0 + double(quench_count(item)) / 15.0));
}

double flying_sword_speed(const ItemDataTool&) { return 500.0; }
double flying_sword_fallback_travel(const ItemDataTool&) { return 200.0; }
double flying_sword_target_range(const ItemDataTool&) { return 200.0; }

bool has_spear_lunge(const ItemDataTool& item) { return item.affix_id == "spear_lunge"; }

double spear_lunge_dash_px(const ItemDataTool& item) {
    return SPEAR_LUNGE_BASE_DASH_PX * (1.0 + double(quench_count(item)) / 15.0);
}

bool has_spear_blossom(const ItemDataTool& item) { return item.affix_id == "spear_blossom"; }

double spear_blossom_spread_deg(const ItemDataTool&) { return 1.0; }

int64_t spear_blossom_damage(const ItemDataTool&, int64_t reference_damage) {
    return scaled_damage(reference_damage, 0.2);
}

} // namespace ToolItemStats
