/*
 * Supplies the defaults that more specific consumables build on: a fixed heal, a cooldown and the
 * confirmation texts.
 */
#include "src/resources/items/consumables/item_data_consumable.hpp"

#include <algorithm>

#include "src/resources/items/item_services.hpp"
#include "src/resources/services/text_format.hpp"

// A negative loaded cooldown counts as 0.
double ItemDataConsumable::get_effective_use_cooldown_sec() const { return std::max(0.0, use_cooldown_sec); }

std::string ItemDataConsumable::get_use_confirm_title() const { return "确认使用"; }

std::string ItemDataConsumable::get_use_confirm_message() const {
    const ItemGearHooks& gear = ItemServices::gear();
    // The pattern is translated before the name goes in, so one translation key serves every item.
    return TextFormat::fill(gear.translate("确定要使用【%s】吗？"), {gear.get_item_name(*this)});
}

void ItemDataConsumable::use(ItemUseTarget* target) {
    // A zero heal never reaches the target.
    if (heal_value != 0 && target != nullptr) {
        target->heal(heal_value);
    }
}

void ItemDataConsumable::read_template(const Json& data) {
    ItemData::read_template(data);
    heal_value = JsonUtil::get_int(data, "heal_value", heal_value);
    use_cooldown_sec = JsonUtil::get_float(data, "use_cooldown_sec", use_cooldown_sec);
}
