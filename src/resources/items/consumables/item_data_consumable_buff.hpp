#pragma once

#include "src/resources/buffs/stat_modifiers.hpp"
#include "src/resources/items/consumables/consumable_tier.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"

// A consumable that also gives the player a timed buff: its StatModifiers are what the buff changes.
class ItemDataConsumableBuff : public ItemDataConsumable, public StatModifiers {
    QM_CLASS(ItemDataConsumableBuff, ItemDataConsumable)
    QM_ITEM_CLONE(ItemDataConsumableBuff)

    std::string buff_id;
    ConsumableTier::Tier tier = ConsumableTier::COMMON;
    double duration_sec = 60.0;
    std::string cooldown_group;

    // The larger of the own cooldown and the buff's duration (0 without a buff id).
    double get_effective_use_cooldown_sec() const override;
    std::string get_tier_display_name() const;
    // Heals, then starts or merges the buff on a player target.
    void use(ItemUseTarget* target) override;
    void read_template(const Json& data) override;
};
