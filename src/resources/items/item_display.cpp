/*
 * Turns an item or an inventory slot into the name, icon, value and type labels the player sees.
 * For names and values the affixed wrappers are asked first, then plain gear, then the more
 * special kinds, and the item's own fields come last. Questions about fish, bait, pet food and
 * ingredients go through one shared pointer that set_kinds replaces and kinds() reads. Slot calls
 * look at what the slot itself holds, a custom name or a measured catch, before they fall back to
 * the item calls. The functions at the end unwrap affixed gear and read the strength of single
 * tool affixes.
 */
#include "src/resources/items/item_display.hpp"

#include <algorithm>
#include <unordered_map>

#include "engine/core/files.hpp"

#include "engine/scene/sprite_2d.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_data_placeable.hpp"
#include "src/resources/items/material_economy.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {

const ItemDisplayKinds g_plain_kinds;
// Not owned: nothing here deletes the installed object, so it must outlive every later call. Null
// stands for g_plain_kinds.
const ItemDisplayKinds* g_kinds = nullptr;

constexpr const char* SEPARATOR = " · ";

bool starts_with(const std::string& text, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && text.compare(0, n, prefix) == 0;
}

bool is_fishing_rod(const ItemData* item) { return dynamic_cast<const ItemDataFishingRod*>(item) != nullptr; }

// The rarity is expected to be translated already; only the kind label is translated here.
std::string rarity_detail(const std::string& rarity, const char* kind_label) {
    return rarity + SEPARATOR + GearText::tr(kind_label);
}

} // namespace

// A negative value counts as 0, so -5 gives 0. The explicit int64_t lets the int literal and the
// field share one type in std::max.
int64_t ItemDisplayKinds::value_for_ingredient(const ItemData& item) const { return std::max<int64_t>(0, item.value); }
int64_t ItemDisplayKinds::cooking_value_for_item(const ItemData& item) const {
    return std::max<int64_t>(0, item.value);
}
// Only a rod carries a rarity at this level. Fish and bait get an empty name until installed kinds
// override this.
std::string ItemDisplayKinds::fish_rarity_name(const ItemData& item) const {
    const auto* rod = dynamic_cast<const ItemDataFishingRod*>(&item);
    if (rod == nullptr) return "";
    static const char* const NAMES[] = {"普通", "优良", "珍贵", "史诗", "传说"};
    // The range test must come before the array is indexed: rarity 2 reads "珍贵", while -1 and 5
    // both read "未知".
    const bool known = rod->rarity >= 0 && rod->rarity < 5;
    return GearText::tr(known ? NAMES[rod->rarity] : "未知");
}

// The default ignores weight and length; only an override can price a catch by its size.
int64_t ItemDisplayKinds::compute_catch_value(const ItemData& fish, double, double) const {
    return std::max<int64_t>(0, fish.value);
}

// The pointer is read on each call, so newly installed kinds count from the next question on.
const ItemDisplayKinds& ItemDisplay::kinds() { return g_kinds != nullptr ? *g_kinds : g_plain_kinds; }
// Passing null brings the plain answers back.
void ItemDisplay::set_kinds(const ItemDisplayKinds* kinds) { g_kinds = kinds; }

// ---- names --------------------------------------------------------------------------------------------

std::string ItemDisplay::get_raw_item_name(const ItemData* item) {
    if (item == nullptr) return "";
    // Each branch returns at once, so the first type that fits decides. An item that is neither
    // wrapper nor gear falls through to its name field.
    if (auto t = dynamic_cast<const ItemDataAffixedTool*>(item)) return t->get_full_name();
    if (auto e = dynamic_cast<const ItemDataAffixedEquip*>(item)) return e->get_full_name();
    if (auto t = dynamic_cast<const ItemDataTool*>(item)) return t->get_display_name();
    if (auto e = dynamic_cast<const ItemDataEquip*>(item)) return e->get_display_name();
    return item->name;
}

// Tries the whole name first, so a translation made for the full text wins over one put together
// from prefix and base. Without a locale, or when nothing fits, the raw name comes back unchanged.
std::string ItemDisplay::localize_name(const std::string& raw) {
    if (raw.empty()) return raw;
    const LocaleManager* locale = GearText::locale();
    if (locale == nullptr) return raw;
    const std::string whole = locale->translate(raw);
    // An unchanged result is taken to mean that no translation exists for the whole text, and only
    // then is the name split.
    if (whole != raw) return whole;
    // The first prefix that fits settles the matter, since both paths below return.
    for (const char* prefix : AFFIX_PREFIXES) {
        if (!starts_with(raw, prefix)) continue;
        const std::string base = raw.substr(std::char_traits<char>::length(prefix));
        // A name that is nothing but a prefix has no base to translate, and a prefix unknown to
        // the locale would leave a half-translated name, so both stay raw.
        if (base.empty() || !locale->is_known_key(prefix)) return raw;
        // English needs a space between the two parts: prefix P and base B become "P B" there and
        // "PB" in other locales.
        const char* separator = locale->get_current_locale() == "en" ? " " : "";
        return locale->translate(prefix) + separator + locale->translate(base);
    }
    return raw;
}

std::string ItemDisplay::get_item_name(const ItemData* item) {
    if (item == nullptr) return "";
    return localize_name(get_raw_item_name(item));
}

std::string ItemDisplay::get_slot_display_name(const SlotData* slot) {
    if (slot == nullptr) return "";
    // A custom name is shown exactly as stored and never goes through translation. An empty one
    // means that the item's own name counts.
    if (!slot->custom_name.empty()) return slot->custom_name;
    return get_item_name(slot->get_item_data().get());
}

// ---- icons --------------------------------------------------------------------------------------------

std::string ItemDisplay::get_texture_path(const ItemData* item) {
    if (item == nullptr) return "";
    // Only the wrappers choose an icon of their own; plain gear uses the texture field like other
    // items.
    if (auto t = dynamic_cast<const ItemDataAffixedTool*>(item)) return t->get_icon_texture();
    if (auto e = dynamic_cast<const ItemDataAffixedEquip*>(item)) return e->get_icon_texture();
    return item->texture;
}

Ref<Texture2D> ItemDisplay::get_texture(const ItemData* item) {
    const std::string path = get_texture_path(item);
    if (path.empty()) return nullptr;
    // Whether a packaged icon is there, asked of the disk once per folder and path: inventories ask
    // for every slot's icon every time they draw.
    static std::unordered_map<std::string, bool> present;
    // The resource root is part of the key, so after a switch to another packaged folder the same
    // path is looked up afresh.
    const std::string key = FileAccess::get_res_root() + '|' + path;
    auto it = present.find(key);
    // A missing icon is remembered too. A file that turns up later under the same root and path is
    // therefore not noticed for the rest of the run.
    if (it == present.end()) it = present.emplace(key, TextureLoader::exists(path)).first;
    return it->second ? TextureLoader::load(path) : nullptr;
}

// Scales the longer side to WORLD_PICKUP_ICON_PX and uses one factor for both axes, so proportions
// stay. A 32x64 icon gets 16 / 64 = 0.25; an 8x8 icon gets 2 and is enlarged.
Vector2 ItemDisplay::get_world_pickup_scale(const Texture2D* texture) {
    if (texture == nullptr) return Vector2(1, 1);
    double m = std::max(texture->get_width(), texture->get_height());
    // Falls back to the pixel data when the texture reports no size. If that is empty as well, the
    // neutral scale below avoids a division by zero.
    if (m <= 0.0) m = std::max(texture->get_pixels().get_width(), texture->get_pixels().get_height());
    if (m <= 0.0) return Vector2(1, 1);
    const float s = static_cast<float>(WORLD_PICKUP_ICON_PX / m);
    return Vector2(s, s);
}

Vector2 ItemDisplay::get_world_pickup_scale_for_item(const ItemData* item) {
    // The local reference keeps the texture alive while its bare pointer is in use. A missing icon
    // arrives as null and yields scale 1.
    Ref<Texture2D> texture = get_texture(item);
    return get_world_pickup_scale(texture.get());
}

void ItemDisplay::apply_sprite_world_pickup_scale(Sprite2D* sprite, const Texture2D* texture) {
    if (sprite == nullptr) return;
    // The scale is replaced, not multiplied, so calling this again with the same texture changes
    // nothing.
    sprite->set_scale(get_world_pickup_scale(texture));
}

// ---- values -------------------------------------------------------------------------------------------

int64_t ItemDisplay::get_value(const ItemData* item) {
    if (item == nullptr) return 0;
    if (auto t = dynamic_cast<const ItemDataAffixedTool*>(item)) return t->get_item_value();
    if (auto e = dynamic_cast<const ItemDataAffixedEquip*>(item)) return e->get_item_value();
    if (auto t = dynamic_cast<const ItemDataTool*>(item)) return t->get_effective_value();
    if (auto e = dynamic_cast<const ItemDataEquip*>(item)) return e->get_effective_value();
    const ItemDisplayKinds& k = kinds();
    // From here on the order decides for an item that fits several kinds: an ingredient that is
    // also a mineral gets the ingredient value.
    if (k.is_ingredient(*item)) return k.value_for_ingredient(*item);
    if (MineralEconomy::is_mineral(item)) return MineralEconomy::value_for_mineral(item);
    if (RareMaterialEconomy::is_rare_material(item)) return RareMaterialEconomy::value_for_item(item);
    if (CollectibleEconomy::is_collectible(item)) return CollectibleEconomy::value_for_item(item);
    if (dynamic_cast<const ItemDataFood*>(item) != nullptr || k.is_pet_food(*item))
        return k.cooking_value_for_item(*item);
    if (k.is_fish(*item)) return std::max<int64_t>(0, k.fish_base_value(*item));
    // The last resort returns the field as it is, without the floor at 0 that the fish branch
    // applies.
    return item->value;
}

// The result is for one unit; the slot's quantity is not multiplied in.
int64_t ItemDisplay::get_slot_value(const SlotData* slot) {
    if (slot == nullptr || !slot->has_item()) return 0;
    const ItemData* item = slot->get_item_data().get();
    // Only a fish with recorded stats is priced by weight and length. One without them goes
    // through get_value and gets its base value.
    if (slot->has_fish_stats() && kinds().is_fish(*item)) {
        return kinds().compute_catch_value(*item, slot->fish_weight_kg, slot->fish_length_cm);
    }
    return get_value(item);
}

// ---- type labels --------------------------------------------------------------------------------------

bool ItemDisplay::is_plain_item(const ItemData* item) {
    if (item == nullptr) return false;
    if (is_equip_item(item) || is_tool_item(item)) return false;
    if (dynamic_cast<const ItemDataConsumable*>(item) != nullptr) return false;
    if (dynamic_cast<const ItemDataPlaceable*>(item) != nullptr) return false;
    const ItemDisplayKinds& k = kinds();
    // Ingredients, minerals, rare materials and collectibles are not excluded here, which is why
    // the label functions ask about those before they come to this test.
    return !k.is_pet_food(*item) && !k.is_fish(*item) && !k.is_bait(*item);
}

std::string ItemDisplay::get_type_label(const ItemData* item) {
    if (item == nullptr) return "";
    const std::string ingredient = kinds().ingredient_type_label(*item);
    if (!ingredient.empty()) return GearText::tr(ingredient);
    if (MineralEconomy::is_mineral(item)) return GearText::tr(MineralEconomy::TYPE_LABEL);
    if (RareMaterialEconomy::is_rare_material(item)) return GearText::tr(RareMaterialEconomy::TYPE_LABEL);
    if (CollectibleEconomy::is_collectible(item)) return GearText::tr(CollectibleEconomy::TYPE_LABEL);
    if (dynamic_cast<const ItemDataPlaceable*>(item) != nullptr) return GearText::tr("放置物");
    if (is_plain_item(item)) return GearText::tr("材料");
    // Reached by gear, consumables, fish, bait and pet food that no earlier test claimed; callers
    // must cope with an empty label.
    return "";
}

std::string ItemDisplay::get_type_detail_label(const ItemData* item) {
    if (item == nullptr) return "";
    const ItemDisplayKinds& k = kinds();
    const std::string ingredient = k.ingredient_type_detail_label(*item);
    if (!ingredient.empty()) return ingredient;
    if (MineralEconomy::is_mineral(item)) return MineralEconomy::get_type_detail_label(item);
    if (RareMaterialEconomy::is_rare_material(item)) return RareMaterialEconomy::get_type_detail_label(item);
    if (CollectibleEconomy::is_collectible(item)) return CollectibleEconomy::get_type_detail_label(item);
    // Fish, bait and rods put their rarity first. With the plain kinds, a rod of rarity 3 reads
    // "史诗 · 鱼竿" before translation.
    if (k.is_fish(*item)) return rarity_detail(k.fish_rarity_name(*item), "鱼类");
    if (k.is_bait(*item)) return rarity_detail(k.fish_rarity_name(*item), "鱼饵");
    if (is_fishing_rod(item)) return rarity_detail(k.fish_rarity_name(*item), "鱼竿");
    if (dynamic_cast<const ItemDataPlaceable*>(item) != nullptr) return GearText::tr("放置物");
    // The item's own category wins over the generic material label, but not over the kinds tested
    // above.
    if (!item->item_category.empty()) return GearText::tr(item->item_category);
    if (is_plain_item(item)) return GearText::tr("材料");
    return "";
}

// ---- kinds and unwrapping -----------------------------------------------------------------------------

bool ItemDisplay::is_equip_item(const ItemData* item) {
    return dynamic_cast<const ItemDataEquip*>(item) != nullptr ||
           dynamic_cast<const ItemDataAffixedEquip*>(item) != nullptr;
}

bool ItemDisplay::is_tool_item(const ItemData* item) {
    return dynamic_cast<const ItemDataTool*>(item) != nullptr ||
           dynamic_cast<const ItemDataAffixedTool*>(item) != nullptr;
}

std::shared_ptr<ItemDataEquip> ItemDisplay::resolve_equip(const std::shared_ptr<ItemData>& item) {
    // The wrapper builds a copy, so changes to the result do not reach the wrapped item, whereas a
    // plain piece is shared with the caller. A null item passes both casts and comes back null.
    if (auto wrapper = std::dynamic_pointer_cast<ItemDataAffixedEquip>(item)) return wrapper->resolve_equip();
    return std::dynamic_pointer_cast<ItemDataEquip>(item);
}

std::shared_ptr<ItemDataTool> ItemDisplay::resolve_tool_for_equip(const std::shared_ptr<ItemData>& item) {
    if (auto wrapper = std::dynamic_pointer_cast<ItemDataAffixedTool>(item)) return wrapper->resolve_tool();
    return std::dynamic_pointer_cast<ItemDataTool>(item);
}

// ---- gathering and fishing affixes ----------------------------------------------------------------------

namespace {

// Reads one affix from either form of a tool. A wrapper stores an id and a power multiplier, so
// its strength is computed by by_power; a plain tool answers through the two member pointers. Zero
// means that the affix is absent.
template <class R>
R held_affix_value(const ItemData* item, const char* affix, R (*by_power)(double), bool (ItemDataTool::*has)() const,
                   R (ItemDataTool::*get)() const) {
    if (item == nullptr) return R(0);
    if (auto wrapper = dynamic_cast<const ItemDataAffixedTool*>(item)) {
        // A wrapper is judged by its single affix_id: asked for "cleave", one that holds "fortune"
        // gives 0.
        if (wrapper->affix_id != affix) return R(0);
        return by_power(wrapper->affix_power_mult);
    }
    if (auto tool = dynamic_cast<const ItemDataTool*>(item)) {
        return (tool->*has)() ? (tool->*get)() : R(0);
    }
    return R(0);
}

} // namespace

double ItemDisplay::get_fortune_drop_chance(const ItemData* item) {
    // The id must match the wrapper's affix_id letter for letter. A changed spelling would
    // silently give 0 for wrappers, while plain tools, which do not use the text, would go on
    // working.
    return held_affix_value<double>(item, "fortune", &ToolAffix::get_legendary_fortune_chance,
                                    &ItemDataTool::has_legendary_fortune, &ItemDataTool::get_legendary_fortune_chance);
}

double ItemDisplay::get_cleave_chance(const ItemData* item) {
    return held_affix_value<double>(item, "cleave", &ToolAffix::get_legendary_cleave_chance,
                                    &ItemDataTool::has_legendary_cleave, &ItemDataTool::get_legendary_cleave_chance);
}

double ItemDisplay::get_double_hook_chance(const ItemData* item) {
    return held_affix_value<double>(item, "double_hook", &ToolAffix::get_legendary_double_hook_chance,
                                    &ItemDataTool::has_legendary_double_hook,
                                    &ItemDataTool::get_legendary_double_hook_chance);
}

int64_t ItemDisplay::get_soul_hook_damage(const ItemData* item) {
    // This affix yields whole damage points instead of a chance, hence the int64_t form of the
    // shared helper.
    return held_affix_value<int64_t>(item, "soul_hook", &ToolAffix::get_legendary_soul_hook_damage,
                                     &ItemDataTool::has_legendary_soul_hook,
                                     &ItemDataTool::get_legendary_soul_hook_damage);
}
