#pragma once
// BossSetEffects: the global service (node "BossSetEffects") that holds the merged boss-set bonus of the
// gear the player wears, so combat and stat code read it without recounting the gear. It only refreshes
// and caches what BossSetCatalog computes; each value has a getter. Before the first refresh every getter
// answers the empty bonus.

#include <string>
#include <vector>

#include "engine/scene/node.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/resources/equip/boss_set_catalog.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/entities/player/player_affix_links.hpp"

class BossSetEffects : public Node, public BossSetBonusSource, public GrantedAffixSource, public PlayerBossSetHooks {
    QM_CLASS(BossSetEffects, Node)
public:
    static constexpr const char* NODE_NAME = "BossSetEffects";

    BossSetEffects();

    // Recomputes the cache from the player manager's active equipment (the passed player's equipment
    // only when there is no player manager).
    void refresh_from_player(Node* player) override;

    int64_t get_max_health_bonus() const { return _bonus.max_health; }
    int64_t get_defence_bonus() const override { return _bonus.defence; }
    double get_damage_reduction() const override { return _bonus.damage_reduction; }
    double get_move_speed_mult() const override { return _bonus.move_speed_mult; }
    double get_attack_speed_mult() const override { return _bonus.attack_speed_mult; }
    double get_health_regen_amount() const { return _bonus.health_regen_amount; }
    double get_lifesteal_percent() const override { return _bonus.lifesteal_percent; }
    bool has_curse_formation_on_hit() const { return _bonus.curse_formation_on_hit; }
    double get_curse_formation_damage_mult() const { return _bonus.curse_formation_damage_mult; }
    const std::vector<BossSetCatalog::GrantedAffix>& get_granted_affix_modifiers() const {
        return _bonus.granted_affixes;
    }
    bool has_granted_affix(const std::string& affix_id) const override;
    double get_granted_affix_power_mult(const std::string& affix_id) const override;
    const BossSetCatalog::Bonus& get_bonus() const { return _bonus; }

private:
    BossSetCatalog::Bonus _bonus;
};
