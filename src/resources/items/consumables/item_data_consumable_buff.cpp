#include "src/resources/items/consumables/item_data_consumable_buff.hpp"

#include <algorithm>

#include "src/resources/items/item_services.hpp"

double ItemDataConsumableBuff::get_effective_use_cooldown_sec() const {
	double buff_duration = buff_id.empty() ? 0.0 : duration_sec;
	return std::max({0.0, use_cooldown_sec, buff_duration});
}

std::string ItemDataConsumableBuff::get_tier_display_name() const {
	return ConsumableTier::display_name(tier);
}

void ItemDataConsumableBuff::use(ItemUseTarget* target) {
	ItemDataConsumable::use(target);
	if (target != nullptr && target->is_player() && !buff_id.empty()) {
		target->apply_consumable_buff(*this);
	}
}

void ItemDataConsumableBuff::read_template(const Json& data) {
	ItemDataConsumable::read_template(data);
	buff_id = JsonUtil::get_string(data, "buff_id", buff_id);
	tier = ConsumableTier::from_int(JsonUtil::get_int(data, "tier", tier));
	duration_sec = JsonUtil::get_float(data, "duration_sec", duration_sec);
	attack_damage_flat = JsonUtil::get_int(data, "attack_damage_flat", attack_damage_flat);
	attack_damage_percent = JsonUtil::get_float(data, "attack_damage_percent", attack_damage_percent);
	attack_speed_mult = JsonUtil::get_float(data, "attack_speed_mult", attack_speed_mult);
	move_speed_mult = JsonUtil::get_float(data, "move_speed_mult", move_speed_mult);
	roll_reload_mult = JsonUtil::get_float(data, "roll_reload_mult", roll_reload_mult);
	damage_reduction_percent = JsonUtil::get_float(data, "damage_reduction_percent", damage_reduction_percent);
	skill_cooldown_mult = JsonUtil::get_float(data, "skill_cooldown_mult", skill_cooldown_mult);
	lifesteal_percent = JsonUtil::get_float(data, "lifesteal_percent", lifesteal_percent);
	crit_chance = JsonUtil::get_float(data, "crit_chance", crit_chance);
	defence_bonus = JsonUtil::get_int(data, "defence_bonus", defence_bonus);
	cooldown_group = JsonUtil::get_string(data, "cooldown_group", cooldown_group);
}
