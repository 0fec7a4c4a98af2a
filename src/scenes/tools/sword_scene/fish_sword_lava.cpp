/*
 * Marks the blade's hit area as a burn source when the sword enters the tree, then turns a
 * reported hit into a burn on the struck node. apply_lava_burn_to_enemy checks the target and the
 * exported values, and takes the tick from burn_tick_for.
 */
#include "src/scenes/tools/sword_scene/fish_sword_lava.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_registry.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/effects/burn/lava_sword_weapon_burn.hpp"
#include "src/scenes/tools/tool_item_stats.hpp"

QM_REGISTER_SCENE(FishSwordLava::SCENE_PATH, FishSwordLava)

FishSwordLava::FishSwordLava() : KatanaSword(TEXTURE) { set_name("FishSwordLava"); }

void FishSwordLava::_enter_tree() {
    KatanaSword::_enter_tree();
    if (_hit_area != nullptr)
        _hit_area->set_meta(HitArea2D::PLAYER_WEAPON_BURN_SOURCE_META, Variant(get_instance_id()));
}

int64_t FishSwordLava::burn_tick_for(int64_t hit_damage) const {
    int64_t base = hit_damage;
    // Each fallback runs only while the base is still 0 or less: a hit of 0 without an item uses
    // 80, so 80 x 0.18 = 14.4 goes to tick_from.
    if (base <= 0) base = current_tool_data ? ToolItemStats::effective_base_damage(*current_tool_data) : 0;
    if (base <= 0) base = FALLBACK_BURN_BASE;
    const double ratio = std::isfinite(lava_burn_damage_ratio) ? lava_burn_damage_ratio : DEFAULT_BURN_RATIO;
    return LavaSwordWeaponBurn::tick_from(double(base) * ratio);
}

void FishSwordLava::apply_lava_burn_to_enemy(Node* enemy, int64_t hit_damage) {
    // Nodes that are not a CombatDamageTarget are left alone.
    if (enemy == nullptr || !is_instance_valid(enemy) || dynamic_cast<CombatDamageTarget*>(enemy) == nullptr) return;
    const double duration = std::isfinite(lava_burn_duration) ? lava_burn_duration : DEFAULT_BURN_DURATION;
    // The finite test must come before the clamp, because std::clamp passes NaN through.
    const double chance = std::isfinite(lava_burn_apply_chance) ? std::clamp(lava_burn_apply_chance, 0.0, 1.0) : 1.0;
    LavaSwordWeaponBurn::apply_to(enemy, double(burn_tick_for(hit_damage)), duration, chance);
}
