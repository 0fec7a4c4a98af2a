#include "src/resources/items/consumables/item_data_food.hpp"

#include <algorithm>

void ItemDataFood::read_template(const Json& data) {
    ItemDataConsumableBuff::read_template(data);
    heal_percent = JsonUtil::get_float(data, "heal_percent", heal_percent);
    heal_per_sec = JsonUtil::get_int(data, "heal_per_sec", heal_per_sec);
    hot_duration_sec = JsonUtil::get_float(data, "hot_duration_sec", hot_duration_sec);
    permanent_attack_flat = JsonUtil::get_int(data, "permanent_attack_flat", permanent_attack_flat);
    permanent_attack_bonus = JsonUtil::get_float(data, "permanent_attack_bonus", permanent_attack_bonus);
    permanent_max_health_flat = JsonUtil::get_int(data, "permanent_max_health_flat", permanent_max_health_flat);
}

bool ItemDataFood::has_permanent_gain() const {
    return permanent_attack_flat != 0 || permanent_attack_bonus != 0.0 || permanent_max_health_flat != 0;
}

bool ItemDataFood::is_healing_consumable() const {
    return heal_value > 0 || heal_percent > 0.0 || (heal_per_sec > 0 && hot_duration_sec > 0.0);
}

bool ItemDataFood::blocks_use_at_full_hp() const {
    if (has_permanent_gain() || !buff_id.empty()) return false;
    return is_healing_consumable();
}

double ItemDataFood::get_effective_use_cooldown_sec() const {
    const double hot = (heal_per_sec > 0 && hot_duration_sec > 0.0) ? hot_duration_sec : 0.0;
    return std::max(ItemDataConsumableBuff::get_effective_use_cooldown_sec(), hot);
}
