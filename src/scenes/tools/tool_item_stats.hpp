#pragma once
// ToolItemStats: what the tool scenes read of their item, in one place, with the bad-input rules the
// scenes need: an attack speed or range multiplier that is not a finite positive number counts as 1.0,
// a damage below 1 as 1. Every value is the item's own effective value (affix, stars, enhance, quench
// counts through `ItemDataTool` and `ToolAffix`), computed on each call and never stored by a tool.

#include <cstdint>

class ItemDataTool;

namespace ToolItemStats {

int64_t effective_base_damage(const ItemDataTool& item);
double effective_attack_speed(const ItemDataTool& item);
double effective_range_multiplier(const ItemDataTool& item);
bool is_electric_pickaxe(const ItemDataTool& item);

// Sword qi (legendary `sword_qi`).
bool has_sword_qi(const ItemDataTool& item);
int64_t sword_qi_damage(const ItemDataTool& item, int64_t reference_damage);
double sword_qi_travel_distance(const ItemDataTool& item);

// Flying sword (legendary `flying_sword`).
bool has_flying_sword(const ItemDataTool& item);
int64_t flying_sword_damage(const ItemDataTool& item, int64_t reference_damage);
double flying_sword_speed(const ItemDataTool& item);
double flying_sword_fallback_travel(const ItemDataTool& item);
double flying_sword_target_range(const ItemDataTool& item);

// Spear lunge and blossom.
bool has_spear_lunge(const ItemDataTool& item);
double spear_lunge_dash_px(const ItemDataTool& item);
bool has_spear_blossom(const ItemDataTool& item);
double spear_blossom_spread_deg(const ItemDataTool& item);
int64_t spear_blossom_damage(const ItemDataTool& item, int64_t reference_damage);

} // namespace ToolItemStats
