/*
 * Keeps the hook pointers through which item code reaches services installed by other layers, and
 * supplies the default gear rules. Owners hand in a pointer through a setter and item code asks
 * for it at each use. Three of the getters may return null, while the feedback and gear getters
 * fall back to built-in defaults. The default gear rules mostly forward to the display, quench and
 * star helpers, adding their own choice of name and base piece.
 */
#include "src/resources/items/item_services.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_feedback.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/gear_fields.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {
// Raw pointers that own nothing: an installed object must stay alive until its slot is set to null
// or replaced.
PlayerManagerHooks* g_player_manager = nullptr;
PlacedObjectHooks* g_placed_objects = nullptr;
AchievementHooks* g_achievements = nullptr;
InventoryFeedbackHooks* g_feedback = nullptr;
const ItemGearHooks* g_gear = nullptr;
const ItemGearHooks g_default_gear;

} // namespace

std::string ItemGearHooks::translate(const std::string& text) const {
    const LocaleManager* locale = autoload<LocaleManager>();
    return locale != nullptr ? locale->translate(text) : text;
}

std::string ItemGearHooks::get_item_name(const ItemData& item) const {
    const std::string raw = ItemDisplay::get_raw_item_name(&item);
    // The full raw name is looked up first. Text that comes back unchanged counts as having no
    // translation, and localize_name then handles the name instead.
    const std::string whole = translate(raw);
    return whole != raw ? whole : ItemDisplay::localize_name(raw);
}

std::string ItemGearHooks::identity_label(const ItemData& item) const {
    // The base piece's name wins even when the wrapper has a name itself. A wrapper with no base,
    // or a nameless one, falls through to the checks below.
    if (GearFields::is_wrapper(&item)) {
        const ItemData* base = GearFields::wrapper_base(&item);
        if (base != nullptr && !base->name.empty()) {
            return base->name;
        }
    }
    // A refreshed plain piece stores its name with the affix prefix; the key names the piece without
    // it, so a copy refreshed and one not yet refreshed stay the same item.
    if (GearFields::is_gear(&item) && !GearFields::own_affix_id(&item).empty()) {
        return EquipStarUtil::plain_base_name(&item);
    }
    return item.name;
}

void ItemGearHooks::refresh_item_presentation(ItemData& item) const { EquipStarUtil::refresh_item_presentation(&item); }

std::vector<double> ItemGearHooks::resolve_item_quench_bonuses(const ItemData& item) const {
    return ForgeQuality::resolve_item_quench_bonuses(&item);
}

void ItemGearHooks::apply_quench_metadata(ItemData& item, const std::vector<double>& bonuses) const {
    ForgeQuality::apply_quench_metadata(&item, bonuses);
}

const ItemDataEquip* ItemGearHooks::resolve_equip(const ItemData& item) const {
    // The wrapper is tested first so that its base piece is returned. The result is null for a
    // wrapper without a base and for anything that is not equipment, and it is borrowed from the
    // item, so it must not outlive it.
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

// Afterwards feedback() and gear() still answer with their defaults; the other three getters
// return null.
void ItemServices::reset() {
    g_player_manager = nullptr;
    g_placed_objects = nullptr;
    g_achievements = nullptr;
    g_feedback = nullptr;
    g_gear = nullptr;
}
