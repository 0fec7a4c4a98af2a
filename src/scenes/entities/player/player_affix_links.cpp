/*
 * Free functions through which the player's body reaches the armour affix and boss set services,
 * plus the lifesteal share of a wielded weapon. The forwarders fetch their service through a
 * cached lookup on each call and, when it is null, do nothing or return a neutral value. The
 * lifesteal share asks no service; it is computed from the weapon item alone.
 */
#include "src/scenes/entities/player/player_affix_links.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/cached_autoload.hpp"

namespace PlayerAffixLinks {

// Asked every frame (the light's scale, poise on each swing): kept rather than looked up by name.
PlayerArmourAffixHooks* armour_affixes() {
    static const CachedAutoload<PlayerArmourAffixHooks> hooks(PlayerArmourAffixHooks::NODE_NAME);
    return hooks.get();
}

PlayerBossSetHooks* boss_sets() {
    static const CachedAutoload<PlayerBossSetHooks> hooks(PlayerBossSetHooks::NODE_NAME);
    return hooks.get();
}

void refresh_affixes(Node* player) {
    if (auto* a = armour_affixes()) a->refresh_from_player(player);
}

void refresh_boss_sets(Node* player) {
    if (auto* b = boss_sets()) b->refresh_from_player(player);
}

bool has_active_poise() {
    auto* a = armour_affixes();
    return a != nullptr && a->has_active_poise();
}

void try_trigger_poise_on_attack() {
    if (auto* a = armour_affixes()) a->try_trigger_poise_on_attack();
}

double equipment_light_mult(Node* player) {
    auto* a = armour_affixes();
    return a != nullptr ? a->get_equipment_light_scale_mult(player) : 1.0;
}

} // namespace PlayerAffixLinks

namespace PlayerToolAffixes {

double blood_drink_ratio(const ItemData* weapon) {
    const auto* tool = dynamic_cast<const ItemDataTool*>(weapon);
    // A null weapon ends here too, since dynamic_cast of a null pointer gives null.
    if (tool == nullptr || tool->affix_id != "blood_drink") return 0.0;
    double power = tool->affix_power_mult;
    if (!(power >= 1.0)) power = 1.0; // also NaN
    // Power 2 gives 0.30; the cap takes over at a power of about 6.7.
    return std::clamp(BLOOD_DRINK_RATIO * power, 0.0, BLOOD_DRINK_MAX_RATIO);
}

} // namespace PlayerToolAffixes
