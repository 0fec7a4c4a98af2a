#include "src/resources/items/item_services.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_feedback.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/gear_fields.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {
PlayerManagerHooks* g_player_manager = nullptr;
PlacedObjectHooks* g_placed_objects = nullptr;
AchievementHooks* g_achievements = nullptr;
InventoryFeedbackHooks* g_feedback = nullptr;
const ItemGearHooks* g_gear = nullptr;
const ItemGearHooks g_default_gear;

constexpr double LEGACY_AFFIX_POWER_BONUS_PER_QUENCH = 0.2;
} // namespace

std::string ItemGearHooks::translate(const std::string& text) const {
    const LocaleManager* locale = autoload<LocaleManager>();
    return locale != nullptr ? locale->translate(text) : text;
}

std::string ItemGearHooks::get_item_name(const ItemData& item) const {
    const std::string raw = ItemDisplay::get_raw_item_name(&item);
    const std::string whole = translate(raw);
    return whole != raw ? whole : ItemDisplay::localize_name(raw);
}

std::string ItemGearHooks::identity_label(const ItemData& item) const {
    if (GearFields::is_wrapper(&item)) {
        const ItemData* base = GearFields::wrapper_base(&item);
        if (base != nullptr && !base->name.empty()) {
            return base->name;
        }
    }
    return item.name;
}

void ItemGearHooks::refresh_item_presentation(ItemData& item) const {
    // A wrapper's own name, description, icon and value are copies of what its base and affix give;
    // plain gear computes them on every call and keeps its template's fields.
    if (auto tool = dynamic_cast<ItemDataAffixedTool*>(&item)) {
        if (tool->base_tool == nullptr) return;
        tool->name = tool->get_full_name();
        tool->description = tool->get_tooltip_description();
        tool->texture = tool->get_icon_texture();
        tool->value = tool->get_item_value();
    } else if (auto equip = dynamic_cast<ItemDataAffixedEquip*>(&item)) {
        if (equip->base_equip == nullptr) return;
        equip->name = equip->get_full_name();
        equip->description = equip->get_tooltip_description();
        equip->texture = equip->get_icon_texture();
        equip->value = equip->get_item_value();
    }
}

std::vector<double> ItemGearHooks::resolve_item_quench_bonuses(const ItemData& item) const {
    std::vector<double> bonuses = item.forged_quench_bonuses;
    // No item takes more quenches than the forge allows: a damaged count or power (a save holding a
    // billion quenches) pads at most that many, instead of filling the memory.
    const int64_t count = std::clamp<int64_t>(item.forged_quench_count, 0, ForgeQuality::MAX_QUENCH_COUNT);
    while (static_cast<int64_t>(bonuses.size()) < count) {
        bonuses.push_back(LEGACY_AFFIX_POWER_BONUS_PER_QUENCH);
    }
    if (bonuses.empty()) {
        double power = std::max(1.0, GearFields::own_affix_power(&item));
        if (std::isfinite(power) && power > 1.001) {
            int64_t n = std::llround(std::min((power - 1.0) / LEGACY_AFFIX_POWER_BONUS_PER_QUENCH,
                                              static_cast<double>(ForgeQuality::MAX_QUENCH_COUNT)));
            bonuses.assign(static_cast<size_t>(std::max<int64_t>(1, n)), LEGACY_AFFIX_POWER_BONUS_PER_QUENCH);
        }
    }
    return bonuses;
}

void ItemGearHooks::apply_quench_metadata(ItemData& item, const std::vector<double>& bonuses) const {
    double sum = 0.0;
    for (double b : bonuses) sum += b;
    GearFields::set_own_affix_power(&item, 1.0 + sum);
    item.forged_quench_count = static_cast<int64_t>(bonuses.size());
    item.forged_quench_bonuses = bonuses;
    if (GearFields::is_wrapper(&item)) {
        refresh_item_presentation(item);
    }
}

const ItemDataEquip* ItemGearHooks::resolve_equip(const ItemData& item) const {
    if (auto wrapper = dynamic_cast<const ItemDataAffixedEquip*>(&item)) {
        return wrapper->base_equip.get();
    }
    return dynamic_cast<const ItemDataEquip*>(&item);
}

PlayerManagerHooks* ItemServices::player_manager() { return g_player_manager; }
void ItemServices::set_player_manager(PlayerManagerHooks* hooks) { g_player_manager = hooks; }
PlacedObjectHooks* ItemServices::placed_objects() { return g_placed_objects; }
void ItemServices::set_placed_objects(PlacedObjectHooks* hooks) { g_placed_objects = hooks; }
AchievementHooks* ItemServices::achievements() { return g_achievements; }
void ItemServices::set_achievements(AchievementHooks* hooks) { g_achievements = hooks; }
InventoryFeedbackHooks* ItemServices::feedback() {
    return g_feedback != nullptr ? g_feedback : &InventoryFeedback::get_default();
}
void ItemServices::set_feedback(InventoryFeedbackHooks* hooks) { g_feedback = hooks; }
const ItemGearHooks& ItemServices::gear() { return g_gear != nullptr ? *g_gear : g_default_gear; }
void ItemServices::set_gear(const ItemGearHooks* hooks) { g_gear = hooks; }

void ItemServices::reset() {
    g_player_manager = nullptr;
    g_placed_objects = nullptr;
    g_achievements = nullptr;
    g_feedback = nullptr;
    g_gear = nullptr;
}
