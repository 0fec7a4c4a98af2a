/*
 * Finds the worn equipment, has BossSetCatalog merge its set bonuses into _bonus, and answers
 * affix queries from that cache by linear search.
 */
#include "src/resources/services/boss_set_effects.hpp"

#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/item_services.hpp"

BossSetEffects::BossSetEffects() { set_name(NODE_NAME); }

void BossSetEffects::refresh_from_player(Node* player) {
    // Stays null when neither source applies. A player manager that returns no inventory still
    // decides alone; the passed player is not tried then.
    std::shared_ptr<InventoryDataEquip> equip;
    if (auto* pm = ItemServices::player_manager())
        equip = pm->get_active_equip_inventory();
    else if (auto* holder = dynamic_cast<PlayerInventoryHolder*>(player))
        equip = holder->get_equip_inventory_data();
    _bonus = BossSetCatalog::get_merged_active_bonuses_from_inventory(equip.get());
}

bool BossSetEffects::has_granted_affix(const std::string& affix_id) const {
    for (const auto& g : _bonus.granted_affixes)
        if (g.affix_id == affix_id) return true;
    return false;
}

double BossSetEffects::get_granted_affix_power_mult(const std::string& affix_id) const {
    for (const auto& g : _bonus.granted_affixes)
        if (g.affix_id == affix_id) return g.power_mult;
    // 1.0 is the neutral multiplier, so has_granted_affix is needed to tell "not granted" from
    // "granted at 1.0".
    return 1.0;
}
