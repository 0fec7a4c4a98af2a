#include "src/resources/items/consumables/item_data_food.hpp"

void ItemDataFood::read_template(const Json& data) {
	ItemDataConsumableBuff::read_template(data);
	heal_percent = JsonUtil::get_float(data, "heal_percent", heal_percent);
	heal_per_sec = JsonUtil::get_int(data, "heal_per_sec", heal_per_sec);
	hot_duration_sec = JsonUtil::get_float(data, "hot_duration_sec", hot_duration_sec);
	permanent_attack_flat = JsonUtil::get_int(data, "permanent_attack_flat", permanent_attack_flat);
	permanent_attack_bonus = JsonUtil::get_float(data, "permanent_attack_bonus", permanent_attack_bonus);
	permanent_max_health_flat = JsonUtil::get_int(data, "permanent_max_health_flat", permanent_max_health_flat);
}
