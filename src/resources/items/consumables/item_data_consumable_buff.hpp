#pragma once

#include "src/resources/items/consumables/consumable_tier.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"

// A consumable that also gives the player a timed buff.
class ItemDataConsumableBuff : public ItemDataConsumable {
	QM_CLASS(ItemDataConsumableBuff, ItemDataConsumable)
	QM_ITEM_CLONE(ItemDataConsumableBuff)

	std::string buff_id;
	ConsumableTier::Tier tier = ConsumableTier::COMMON;
	double duration_sec = 60.0;
	int64_t attack_damage_flat = 0;
	double attack_damage_percent = 0.0;
	double attack_speed_mult = 1.0;
	double move_speed_mult = 1.0;
	double roll_reload_mult = 1.0;
	double damage_reduction_percent = 0.0;
	double skill_cooldown_mult = 1.0;
	double lifesteal_percent = 0.0;
	double crit_chance = 0.0;
	int64_t defence_bonus = 0;
	std::string cooldown_group;

	// The larger of the own cooldown and the buff's duration (0 without a buff id).
	double get_effective_use_cooldown_sec() const override;
	std::string get_tier_display_name() const;
	// Heals, then starts or merges the buff on a player target.
	void use(ItemUseTarget* target) override;
	void read_template(const Json& data) override;
};
