#pragma once
// What the player's buff and stats components ask of the global services whose standing bonuses they fold
// in (the body and its tool are PlayerBody and ToolScene). Each service is a node under the root, found
// with autoload<T>() by the name given here; a missing one adds nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/json.hpp"

class ItemData;
class ItemDataEquip;
class ItemDataTool;
class Node;

// A component that rebuilds the player's numbers on request (the stats component).
class StatsRefreshable {
public:
    virtual ~StatsRefreshable() = default;
    virtual void refresh() = 0;
};

// The skill tree (node "SkillTreeManager"). Kinds are the skill tree's weapon kinds; 0 is general.
class SkillTreeBonusSource {
public:
    static constexpr const char* NODE_NAME = "SkillTreeManager";
    static constexpr int64_t GENERAL = 0;
    virtual ~SkillTreeBonusSource() = default;
    virtual int64_t weapon_kind_from_player(Node* player) const = 0;
    virtual double get_attack_flat_bonus(int64_t kind) const = 0;
    virtual double get_attack_percent_bonus(int64_t kind) const = 0;
    virtual double get_lifesteal_percent_bonus(int64_t kind) const = 0;
    virtual double get_skill_cooldown_reduction_percent_bonus(int64_t kind) const = 0;
    virtual int64_t get_defence_bonus() const = 0;
    virtual double get_move_speed_percent_bonus() const = 0;
    virtual double get_damage_reduction_percent_bonus() const = 0;
};

// The active pets (node "PetManager"): "attack_flat", "attack_percent", "lifesteal", "crit_chance",
// "defence" and "damage_reduction", summed over the active pets.
class PetBonusSource {
public:
    static constexpr const char* NODE_NAME = "PetManager";
    virtual ~PetBonusSource() = default;
    // The totals, valid until the active pets change.
    virtual const Json& get_combined_bonuses() const = 0;
};

// Today's attack bonus from the advert reward (node "DailyAdManager"), a fraction.
class DailyAttackBonusSource {
public:
    static constexpr const char* NODE_NAME = "DailyAdManager";
    virtual ~DailyAttackBonusSource() = default;
    virtual double get_daily_random_attack_percent_bonus() const = 0;
};

// The cached boss-set bonuses of the worn gear (node "BossSetEffects").
class BossSetBonusSource {
public:
    static constexpr const char* NODE_NAME = "BossSetEffects";
    virtual ~BossSetBonusSource() = default;
    virtual double get_lifesteal_percent() const { return 0.0; }
    virtual int64_t get_defence_bonus() const { return 0; }
    virtual double get_damage_reduction() const { return 0.0; }
    virtual double get_move_speed_mult() const { return 1.0; }
    virtual double get_attack_speed_mult() const { return 1.0; }
};

// The permanent upgrades kept in the profile. The player manager answers them; a node named
// "PlayerManager" that offers this interface answers instead (tests).
class PermanentUpgradeSource {
public:
    virtual ~PermanentUpgradeSource() = default;
    virtual double get_permanent_attack_total() = 0;
    virtual double get_permanent_attack_percent_bonus() = 0;
    virtual int64_t get_permanent_attack_flat() = 0;
    virtual double get_permanent_attack_bonus() = 0;
    virtual int64_t get_permanent_max_health_flat() = 0;
};

// The gear rules the combat numbers use: the gear's own rules (affix, stars and enhancement of a piece or a
// weapon, the limited bonuses of the gatling and the electric pickaxe), the same that the item tooltip shows,
// so the stats panel and the tooltip never disagree.
class CombatGearRules {
public:
    // The gatling gun and the electric pickaxe (an affixed wrapper of either too): their combat bonuses are
    // halved or capped (ItemDataTool's limited-weapon rules).
    bool has_limited_combat_bonus_efficiency(const ItemData& item) const;
    int64_t get_effective_base_damage(const ItemDataTool& tool) const;
    int64_t get_effective_defence(const ItemDataEquip& equip) const;
    double get_equip_damage_reduction(const ItemDataEquip& equip) const;
    double get_equip_move_speed_mult(const ItemDataEquip& equip) const;
    // The armour piece an inventory item stands for as it is worn: a plain piece itself, an affixed
    // wrapper's copy stamped with its affix, stars and enhancement; none for other items.
    std::shared_ptr<const ItemDataEquip> resolve_equip(const std::shared_ptr<ItemData>& item) const;
    // The translated display name with its affix.
    std::string get_item_name(const ItemData& item) const;

    static const CombatGearRules& get();
};

// The services above are reached with autoload<T>() (each interface names its service node).
namespace PlayerCombatServices {
// The permanent upgrades: the player manager, or a node "PlayerManager" offering the interface.
PermanentUpgradeSource* permanent_upgrades(const Node* from);
} // namespace PlayerCombatServices
