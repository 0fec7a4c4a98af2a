#pragma once
// PlayerAffixLinks: the body's calls into the armour affix service (node "EquipAffixEffects") and the
// boss set service (node "BossSetEffects"). Each service implements its interface below; a missing
// service answers as gear without legendary affixes or sets would: damage passes unchanged, no shield,
// no poise, no revive, no thorns, the light at its plain size.

#include <cstdint>

#include "src/scenes/entities/player/player_manager_links.hpp"

class ItemData;
class Node;

// The armour affix service as the player's intake, attacks and light use it.
class PlayerArmourAffixHooks : public PlayerEquipmentObserver {
public:
    static constexpr const char* NODE_NAME = "EquipAffixEffects";
    // The damage that gets through the aegis shield (0 when the shield took it).
    virtual int64_t process_incoming_damage(Node* player, int64_t amount) = 0;
    // Whether the last `process_incoming_damage` was absorbed; clears that.
    virtual bool consume_shield_block() = 0;
    virtual bool has_active_poise() const = 0;
    virtual void try_trigger_poise_on_attack() = 0;
    // Revives the player instead of a lethal hit; true when it did.
    virtual bool try_holy_revive(Node* player) = 0;
    // Thorns: the player lost `damage_dealt` to `attacker` (none for damage over time).
    virtual void on_player_damaged(Node* player, int64_t damage_dealt, Node* attacker) = 0;
    // The light radius factor of the worn helmet's and the sets' "bright" affix (1 without).
    virtual double get_equipment_light_scale_mult(Node* player) = 0;
};

// The boss set service as the body uses it.
class PlayerBossSetHooks : public PlayerEquipmentObserver {
public:
    static constexpr const char* NODE_NAME = "BossSetEffects";
};

namespace PlayerAffixLinks {
PlayerArmourAffixHooks* armour_affixes();
PlayerBossSetHooks* boss_sets();
void refresh_affixes(Node* player);
void refresh_boss_sets(Node* player);
bool has_active_poise();
void try_trigger_poise_on_attack();
double equipment_light_mult(Node* player);
} // namespace PlayerAffixLinks

// The wielded weapon's legendary blood-drink share of lifesteal: 0.15 x max(1, power), at most 1.
namespace PlayerToolAffixes {
inline constexpr double BLOOD_DRINK_RATIO = 0.15;
inline constexpr double BLOOD_DRINK_MAX_RATIO = 1.0;
double blood_drink_ratio(const ItemData* weapon);
} // namespace PlayerToolAffixes
