/*
 * Works out an armour piece's name, value, defence and bonuses from its stored numbers and its
 * affix, stars and enhance level. The getters change nothing, and the affix rules receive their
 * power through get_affix_power, so a NaN in affix_power_mult does not reach them. Using a helmet
 * or body armour hands the piece itself, not a copy, to the target.
 */
#include "src/resources/items/gear/item_data_equip.hpp"

#include "engine/core/log.hpp"
#include "src/resources/items/gear/enhance_economy.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/item_services.hpp"

double ItemDataEquip::get_affix_power() const { return GearMath::finite_power(affix_power_mult); }

std::string ItemDataEquip::get_display_name() const {
    if (presentation_stamped) return name;
    // A refreshed copy stores its name with the prefix already (EquipStarUtil::refresh_item_presentation).
    const std::string prefix = EquipAffix::get_prefix(affix_id);
    // An empty prefix would match any name, hence the first test. A name that is nothing but the
    // prefix still gets formatted.
    if (!prefix.empty() && name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) return name;
    return EquipAffix::format_item_name(name, affix_id);
}

int64_t ItemDataEquip::get_effective_defence() const {
    // Each step works on the whole number left by the one before, so a change of order can change
    // the result.
    int64_t d = EquipAffix::modify_defence(defence, affix_id, get_affix_power());
    d = EquipStarUtil::apply_star_to_int(d, star_level);
    return EnhanceEconomy::apply_enhance_to_int(d, enhance_level, false);
}

int64_t ItemDataEquip::get_effective_value() const {
    if (presentation_stamped) return value;
    return EquipStarUtil::apply_star_to_int(EquipAffix::get_modified_value(value, affix_id, get_affix_power()),
                                            star_level);
}

double ItemDataEquip::get_equip_damage_reduction() const {
    return EquipAffix::get_damage_reduction(affix_id, get_affix_power());
}

double ItemDataEquip::get_equip_move_speed_mult() const {
    return EquipAffix::get_move_speed_mult(affix_id, get_affix_power());
}

int64_t ItemDataEquip::get_equip_max_health_bonus() const {
    return EquipAffix::get_max_health_bonus(affix_id, get_affix_power());
}

namespace {
// Prints the stored defence, not the effective one.
void log_defence(const ItemDataEquip& piece) { print_line("防御 : " + std::to_string(piece.defence)); }
} // namespace

void ItemDataEquipHelmet::use(ItemUseTarget* target) {
    if (target == nullptr) return;
    // The piece must already be owned by a shared_ptr for shared_from_this to work.
    target->equip_helmet(std::static_pointer_cast<ItemDataEquip>(shared_from_this()));
    log_defence(*this);
}

void ItemDataEquipArmor::use(ItemUseTarget* target) {
    if (target == nullptr) return;
    target->equip_armor(std::static_pointer_cast<ItemDataEquip>(shared_from_this()));
    log_defence(*this);
}
