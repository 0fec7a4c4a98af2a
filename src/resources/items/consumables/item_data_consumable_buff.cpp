/*
 * Adds a timed buff to the basic consumable by extending its loading, cooldown and use.
 */
#include "src/resources/items/consumables/item_data_consumable_buff.hpp"

#include <algorithm>

#include "src/resources/items/item_services.hpp"

double ItemDataConsumableBuff::get_effective_use_cooldown_sec() const {
    double buff_duration = buff_id.empty() ? 0.0 : duration_sec;
    // With a cooldown of 10 and a duration of 60 the result is 60; without a buff id it is 10.
    return std::max({0.0, use_cooldown_sec, buff_duration});
}

std::string ItemDataConsumableBuff::get_tier_display_name() const { return ConsumableTier::display_name(tier); }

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
    // A separate copy of the modifiers, so the values handed to read_json do not change while it
    // writes to this object.
    const StatModifiers current = *this;
    read_json(data, current);
    cooldown_group = JsonUtil::get_string(data, "cooldown_group", cooldown_group);
}
