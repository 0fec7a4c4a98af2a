/*
 * Turns inventory slots into JSON for the save and rebuilds them from it. Saving picks the
 * smallest form that holds the item: a light entry with a template path and a few numbers, or a
 * fuller entry tagged with `kind`. Loading first repairs the paths in an entry, then picks a
 * reader by whether it has `type`, `kind` or neither, and wraps the resulting item in a new slot.
 * Writers return JSON null and readers a null pointer when they cannot do their part; a non-empty
 * entry that yields no item is kept inside its slot and written back on the next save. A key added
 * to a writer needs its match in the reader for the same form, and the GearFields and ItemServices
 * calls must come after the saved fields are set.
 */
#include "src/resources/items/item_persistence.hpp"

#include <charconv>
#include <cmath>
#include <type_traits>
#include <typeinfo>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/items/gear/gear_fields.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_data_placeable.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_migrations.hpp"

namespace {

// Prefixes the warnings logged here and is passed to the template loader as the name of the
// caller.
constexpr const char* WHO = "ItemPersistence";

// ---- writer -------------------------------------------------------------------------------

std::string saved_path_of(const ItemData& item) {
    // The remembered template path wins over the item's own source path. The readers set it on the
    // copies and wrappers they build, so an item that came from a save can be saved again under
    // the same template.
    return !item.template_item_path.empty() ? item.template_item_path : item.get_source_path();
}

// The cast also matches subclasses, so a type derived from ItemDataTool counts as a tool here; the
// same goes for equipment below.
bool is_tool(const ItemData& item) { return dynamic_cast<const ItemDataTool*>(&item) != nullptr; }
bool is_equip(const ItemData& item) { return dynamic_cast<const ItemDataEquip*>(&item) != nullptr; }

// True when stars are the one thing that sets this gear apart from its template, apart from an
// enhance level. For example, a tool with star_level 3, no quench, no affix and a known path
// qualifies, and is saved as a light entry with "star_level": 3.
bool is_starred_plain_gear(const ItemData& item) {
    return item.star_level > 0 && item.forged_quench_count <= 0 && item.forged_quench_bonuses.empty() &&
           (is_tool(item) || is_equip(item)) && GearFields::own_affix_id(&item).empty() && !saved_path_of(item).empty();
}

// Decides whether a light entry would lose data. An enhance level alone does not force the full
// form, because light_entry writes it too. Any quench data does, as do a wrapper and gear with an
// affix id of its own. Add a test here for each new per-item field that light_entry cannot hold.
bool needs_full_form(const ItemData& item) {
    if (item.forged_quench_count > 0) return true;
    if (!item.forged_quench_bonuses.empty()) return true;
    // Stars belong to tools and armour; on anything else they are not saved and need no full form.
    if (item.star_level > 0 && (is_tool(item) || is_equip(item)) && !is_starred_plain_gear(item)) return true;
    if (GearFields::is_wrapper(&item)) return true;
    if (is_tool(item) || is_equip(item)) return !GearFields::own_affix_id(&item).empty();
    return false;
}

// Zero levels are left out, and read_light takes a missing level as 0, so both sides agree. The
// `kind` key must stay absent: its absence is what sends the entry to read_light.
Json light_entry(const std::string& path, int64_t quantity, const ItemData& item) {
    Json entry = Json::object();
    entry["item_path"] = path;
    entry["quantity"] = quantity;
    if (item.star_level > 0 && (is_tool(item) || is_equip(item))) entry["star_level"] = item.star_level;
    if (item.enhance_level > 0) entry["enhance_level"] = item.enhance_level;
    return entry;
}

// Shared by the wrapper and forged forms. read_gear_fields and read_quench_and_levels take these
// keys back, apart from the quantity, which build_slot reads.
void put_gear_common(Json& entry, const ItemData& item, int64_t quantity) {
    entry["runtime_skin_frame"] = GearFields::own_runtime_skin_frame(&item);
    entry["quantity"] = quantity;
    entry["forged_quench_count"] = item.forged_quench_count;
    entry["forged_quench_bonuses"] = ItemPersistence::encode_quench_bonuses(item.forged_quench_bonuses);
    entry["star_level"] = item.star_level;
    entry["enhance_level"] = item.enhance_level;
}

// For gear made of an affix around a base item. With no template path it falls back to the source
// path of the wrapped item; if that is empty too, it returns JSON null and serialize_slot reports
// the loss.
Json wrapper_entry(const ItemData& item, const char* kind, int64_t quantity) {
    std::string base_path = item.template_item_path;
    if (base_path.empty()) {
        const ItemData* base = GearFields::wrapper_base(&item);
        if (base != nullptr) base_path = base->get_source_path();
    }
    if (base_path.empty()) return nullptr;
    Json entry = Json::object();
    entry["kind"] = kind;
    entry["base_path"] = base_path;
    // The resolved affix values are written here, and read_gear_fields stores them as the
    // wrapper's own, so a reloaded wrapper carries them itself.
    entry["affix_id"] = GearFields::resolve_affix_id(&item);
    entry["affix_power_mult"] = GearFields::resolve_affix_power_mult(&item);
    put_gear_common(entry, item, quantity);
    return entry;
}

// For tools and equipment that are not wrappers but cannot use the light form. The path is
// required, since read_gear starts from a copy of that template and lays the saved fields over it.
Json forged_entry(const ItemData& item, int64_t quantity) {
    std::string base_path = saved_path_of(item);
    if (base_path.empty()) return nullptr;
    Json entry = Json::object();
    // Null for equipment. The same pointer chooses the kind and decides whether the fields that
    // belong to tools alone are written at the end.
    const auto* tool = dynamic_cast<const ItemDataTool*>(&item);
    entry["kind"] = tool != nullptr ? ItemPersistence::KIND_FORGED_TOOL : ItemPersistence::KIND_FORGED_EQUIP;
    entry["base_path"] = base_path;
    entry["affix_id"] = GearFields::own_affix_id(&item);
    entry["affix_power_mult"] = GearFields::own_affix_power(&item);
    put_gear_common(entry, item, quantity);
    if (tool != nullptr) {
        entry["current_level"] = tool->current_level;
        entry["attack_sfx_path"] = tool->attack_sfx;
        entry["projectile_scene_path"] = tool->projectile_scene;
    }
    return entry;
}

// write_json adds the buff's own keys straight into this entry, beside the ones set here.
// read_buff_fields is the counterpart and must accept the same set.
void put_buff_fields(Json& entry, const ItemDataConsumableBuff& buff) {
    entry["buff_id"] = buff.buff_id;
    entry["tier"] = static_cast<int64_t>(buff.tier);
    entry["duration_sec"] = buff.duration_sec;
    buff.write_json(entry);
    entry["cooldown_group"] = buff.cooldown_group;
}

// With a known path, just the path and quantity are stored and the template supplies the rest;
// such an entry has no `kind`, so read_light handles it. Without a path, the consumable is written
// out field by field and rebuilt from those values.
Json consumable_entry(const ItemDataConsumable& item, int64_t quantity) {
    std::string path = saved_path_of(item);
    if (!path.empty()) {
        Json entry = Json::object();
        entry["item_path"] = path;
        entry["quantity"] = quantity;
        return entry;
    }
    const auto* food = dynamic_cast<const ItemDataFood*>(&item);
    const auto* buff = dynamic_cast<const ItemDataConsumableBuff*>(&item);
    Json entry = Json::object();
    // Food is tested first because it is also a buff: its reader passes it to read_buff_fields.
    // Testing for a buff first would label food as a plain buff, and its healing and permanent
    // bonuses would not be read back.
    entry["kind"] = food != nullptr   ? ItemPersistence::KIND_FOOD
                    : buff != nullptr ? ItemPersistence::KIND_CONSUMABLE_BUFF
                                      : ItemPersistence::KIND_CONSUMABLE;
    entry["heal_value"] = item.heal_value;
    entry["use_cooldown_sec"] = item.use_cooldown_sec;
    entry["name"] = item.name;
    entry["description"] = item.description;
    entry["stackable"] = item.stackable;
    entry["max_stack_size"] = item.max_stack_size;
    entry["value"] = item.value;
    entry["texture_path"] = item.texture;
    if (buff != nullptr) put_buff_fields(entry, *buff);
    if (food != nullptr) {
        entry["heal_percent"] = food->heal_percent;
        entry["heal_per_sec"] = food->heal_per_sec;
        entry["hot_duration_sec"] = food->hot_duration_sec;
        entry["permanent_attack_flat"] = food->permanent_attack_flat;
        entry["permanent_attack_bonus"] = food->permanent_attack_bonus;
        entry["permanent_max_health_flat"] = food->permanent_max_health_flat;
    }
    entry["quantity"] = quantity;
    return entry;
}

// A plain item has no field-by-field form, so without a path there is nothing to rebuild it from.
Json plain_entry(const ItemData& item, int64_t quantity) {
    std::string path = saved_path_of(item);
    if (path.empty()) {
        push_warning(std::string(WHO) + ": plain item '" + item.name +
                     "' missing item_path – slot will be empty after reload.");
        return nullptr;
    }
    return light_entry(path, quantity, item);
}

// These belong to the slot and not the item, so they are added after any item form. Each is
// written only when set, and build_slot treats a missing key as unset. Both fish measurements are
// written together.
void append_slot_fields(Json& entry, const SlotData& slot) {
    if (slot.is_locked) entry["is_locked"] = true;
    if (slot.has_fish_stats()) {
        entry["fish_weight_kg"] = slot.fish_weight_kg;
        entry["fish_length_cm"] = slot.fish_length_cm;
    }
    if (!slot.custom_name.empty()) entry["custom_name"] = slot.custom_name;
}

// ---- reader -------------------------------------------------------------------------------

// A path from a saved entry that may be loaded: a packaged item template that exists. Anything
// that is not a packaged item template path is refused with a log line.
bool template_path_usable(const std::string& path) {
    // An empty path is the normal result of a missing key, so it is turned down without a log
    // line; resolve_base_path probes several keys and would otherwise fill the log.
    if (path.empty()) return false;
    if (!ItemTemplates::is_item_template_path(path)) {
        push_warning(std::string(WHO) + ": refused saved item path '" + path + "' (not a packaged item template)");
        return false;
    }
    return ItemTemplates::template_exists(path);
}

std::string trim(const std::string& text) {
    auto is_space = [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_space(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && is_space(static_cast<unsigned char>(text[end - 1]))) --end;
    // Text made only of whitespace leaves begin equal to end, which gives an empty string. Callers
    // rely on that to skip blank numbers and blank custom names.
    return text.substr(begin, end - begin);
}

// A missing affix power means 1.0 and a missing skin frame means -1. Works on wrappers as well as
// forged copies, because GearFields takes any ItemData.
void read_gear_fields(ItemData& item, const Json& entry) {
    GearFields::set_own_affix_id(&item, JsonUtil::get_string(entry, "affix_id", ""));
    GearFields::set_own_affix_power(&item, JsonUtil::get_float(entry, "affix_power_mult", 1.0));
    GearFields::set_own_runtime_skin_frame(&item, JsonUtil::get_int(entry, "runtime_skin_frame", -1));
}

void read_quench_and_levels(ItemData& item, const Json& entry) {
    // A negative count from a damaged save counts as no quench.
    item.forged_quench_count = std::max<int64_t>(0, JsonUtil::get_int(entry, "forged_quench_count", 0));
    // The bonuses are stored as one comma-separated string, not a JSON array, so they go through
    // the decoder.
    item.forged_quench_bonuses =
        ItemPersistence::decode_quench_bonuses(JsonUtil::get_string(entry, "forged_quench_bonuses", ""));
    item.star_level = JsonUtil::get_int(entry, "star_level", 0);
    item.enhance_level = JsonUtil::get_int(entry, "enhance_level", 0);
}

// Must run after the quench count, bonuses and affix have been read, since the gear hooks work
// from the item as it stands. An empty answer leaves the item's quench fields as loaded.
void reconcile_quench(ItemData& item) {
    const ItemGearHooks& gear = ItemServices::gear();
    std::vector<double> bonuses = gear.resolve_item_quench_bonuses(item);
    if (!bonuses.empty()) {
        gear.apply_quench_metadata(item, bonuses);
    }
}

std::shared_ptr<ItemData> read_light(const Json& entry) {
    std::string path = JsonUtil::get_string(entry, "item_path", "");
    // Entries without an item_path may still name their template under another key, so the same
    // search as for gear is tried before giving up.
    if (path.empty()) path = ItemPersistence::resolve_base_path(entry);
    if (!template_path_usable(path)) return nullptr;
    std::shared_ptr<ItemData> base = ItemTemplates::load_item(path, WHO);
    if (!base) return nullptr;
    // Levels are set on a copy, so the object returned by the loader keeps its template values.
    std::shared_ptr<ItemData> item = base->duplicate_item(true);
    // Without this the next save would depend on the copy's source path; saved_path_of looks here
    // first.
    item->template_item_path = path;
    // Only gear has stars: a star level on any other light entry (an old file, a cloud import) is not
    // read, so the item stays one that the light form can write back.
    const bool gear = is_tool(*item) || is_equip(*item);
    item->star_level = gear ? JsonUtil::get_int(entry, "star_level", 0) : 0;
    item->enhance_level = JsonUtil::get_int(entry, "enhance_level", 0);
    // The refresh must follow the star level being set, as it works from the item's current
    // values.
    if (gear && item->star_level > 0) {
        ItemServices::gear().refresh_item_presentation(*item);
    }
    return item;
}

// A packaged sound: a recording (.ogg, .wav) or a synthesis preset (.json) under the audio folder.
bool sound_path_usable(const std::string& path) {
    if (path.empty() || !ItemTemplates::is_res_path_under(path, "res://assets/Audio/")) return false;
    for (const char* ext : {".ogg", ".wav", ".json"}) {
        if (FileAccess::exists(path + ext)) return true;
    }
    return false;
}

// A scene registered under its packaged path.
bool scene_path_usable(const std::string& path) {
    return !path.empty() && ItemTemplates::is_res_path_under(path, "res://scenes/") && SceneRegistry::has(path);
}

// A copy of a packaged affixed template remembers that template in `template_item_path`, which
// the writer saves as the base path: such a path names the wrapper template, whose own base is the
// tool or equipment to build on.
template <class Wrapper>
auto affixed_template_base(const std::string& path) {
    // The two wrapper types name their base differently, so `if constexpr` keeps only the branch
    // that compiles for the given type, and the return type follows from it. The result is null
    // when the path does not load as that wrapper.
    auto wrapper = ItemTemplates::load_as<Wrapper>(path, WHO);
    if constexpr (std::is_same_v<Wrapper, ItemDataAffixedTool>) {
        return wrapper ? wrapper->base_tool : nullptr;
    } else {
        return wrapper ? wrapper->base_equip : nullptr;
    }
}

// Rebuilds the four gear kinds. Affixed kinds get a new wrapper that points at the loaded base;
// forged kinds get a copy of the base. Saved fields go on next, then the quench data is
// reconciled, and last the presentation is refreshed. Keep that order, because the later steps
// work from the values set by the earlier ones. Returns null when no usable base is found.
std::shared_ptr<ItemData> read_gear(const Json& entry, const std::string& kind) {
    std::string base_path = ItemPersistence::resolve_base_path(entry);
    if (base_path.empty()) return nullptr;
    bool tool_form = kind == ItemPersistence::KIND_AFFIXED_TOOL || kind == ItemPersistence::KIND_FORGED_TOOL;
    std::shared_ptr<ItemData> item;
    if (tool_form) {
        auto base = ItemTemplates::load_as<ItemDataTool>(base_path, WHO);
        // Only affixed kinds try the path again as a wrapper template. For a forged kind, a path
        // that does not load as the plain type ends the read.
        if (!base && kind == ItemPersistence::KIND_AFFIXED_TOOL)
            base = affixed_template_base<ItemDataAffixedTool>(base_path);
        if (!base) return nullptr;
        if (kind == ItemPersistence::KIND_AFFIXED_TOOL) {
            auto wrapper = std::make_shared<ItemDataAffixedTool>();
            // The base is shared, not copied: the saved affix, quench and level values are set on
            // the wrapper, so the base is not changed here.
            wrapper->base_tool = base;
            item = wrapper;
        } else {
            item = base->duplicate_item(true);
        }
    } else {
        auto base = ItemTemplates::load_as<ItemDataEquip>(base_path, WHO);
        if (!base && kind == ItemPersistence::KIND_AFFIXED_EQUIP)
            base = affixed_template_base<ItemDataAffixedEquip>(base_path);
        if (!base) return nullptr;
        if (kind == ItemPersistence::KIND_AFFIXED_EQUIP) {
            auto wrapper = std::make_shared<ItemDataAffixedEquip>();
            wrapper->base_equip = base;
            item = wrapper;
        } else {
            item = base->duplicate_item(true);
        }
    }
    // Holds the path as saved, even when it named a wrapper template and the base came from inside
    // it. The next save therefore writes the same base_path and takes the same route on load.
    item->template_item_path = base_path;
    read_gear_fields(*item, entry);
    read_quench_and_levels(*item, entry);
    if (kind == ItemPersistence::KIND_FORGED_TOOL) {
        // The cast holds because this kind took the tool branch above, where the item was copied
        // from an ItemDataTool.
        auto* tool = static_cast<ItemDataTool*>(item.get());
        tool->current_level = std::max<int64_t>(1, JsonUtil::get_int(entry, "current_level", 1));
        std::string sfx = JsonUtil::get_string(entry, "attack_sfx_path", "");
        // A path that is not accepted leaves the sound copied from the template in place. The
        // projectile scene below works the same way.
        if (sound_path_usable(sfx)) {
            tool->attack_sfx = sfx;
        } else if (!sfx.empty()) {
            push_warning(std::string(WHO) + ": ignored saved attack sound '" + sfx + "'");
        }
        std::string projectile = JsonUtil::get_string(entry, "projectile_scene_path", "");
        if (scene_path_usable(projectile)) {
            tool->projectile_scene = projectile;
        } else if (!projectile.empty()) {
            push_warning(std::string(WHO) + ": ignored saved projectile scene '" + projectile + "'");
        }
    }
    reconcile_quench(*item);
    // Wrappers are refreshed even without stars, since they were built empty and have no
    // presentation copied from a template. A forged copy starts with its template's, so it needs
    // this only when starred.
    if (GearFields::is_wrapper(item.get()) || item->star_level > 0) {
        ItemServices::gear().refresh_item_presentation(*item);
    }
    return item;
}

// Fills the fields shared by the consumable kinds; default_name is used when the entry has no
// name. A missing max_stack_size gives 99, while a saved 0 becomes 1.
void read_consumable_fields(ItemDataConsumable& item, const Json& entry, const char* default_name) {
    item.heal_value = JsonUtil::get_int(entry, "heal_value", 0);
    item.use_cooldown_sec = JsonUtil::get_float(entry, "use_cooldown_sec", 0.0);
    item.name = JsonUtil::get_string(entry, "name", default_name);
    item.description = JsonUtil::get_string(entry, "description", "");
    item.stackable = JsonUtil::get_bool(entry, "stackable", false);
    // A saved stack size below 1 would make every unit of the stack count as spent.
    item.max_stack_size = std::max<int64_t>(1, JsonUtil::get_int(entry, "max_stack_size", 99));
    item.value = JsonUtil::get_int(entry, "value", 0);
    std::string texture = JsonUtil::get_string(entry, "texture_path", "");
    if (!texture.empty()) {
        if (ItemTemplates::is_res_path_under(texture, "res://assets/Icons/")) {
            // Loaded only when a packaged icon is there; a missing one means no icon.
            if (FileAccess::exists(texture + ".svg") || FileAccess::exists(texture + ".png")) item.texture = texture;
        } else {
            push_warning(std::string(WHO) + ": refused saved icon path '" + texture + "'");
        }
    }
}

// Also used for food, which is a buff too. A missing duration means 60 seconds and a missing tier
// is read as 0.
void read_buff_fields(ItemDataConsumableBuff& item, const Json& entry) {
    item.buff_id = JsonUtil::get_string(entry, "buff_id", "");
    item.tier = ConsumableTier::from_int(JsonUtil::get_int(entry, "tier", 0));
    item.duration_sec = JsonUtil::get_float(entry, "duration_sec", 60.0);
    item.read_json(entry, StatModifiers{});
    item.cooldown_group = JsonUtil::get_string(entry, "cooldown_group", "");
}

// A usable template takes precedence over the fields in the entry. The fields are used only when
// no path is given, it cannot be used, or it loads as the wrong type.
std::shared_ptr<ItemData> read_consumable(const Json& entry, const std::string& kind) {
    if (kind == ItemPersistence::KIND_CONSUMABLE) {
        std::string path = JsonUtil::get_string(entry, "item_path", "");
        if (template_path_usable(path)) {
            if (auto templ = ItemTemplates::load_as<ItemDataConsumable>(path, WHO)) return templ;
        }
        auto item = std::make_shared<ItemDataConsumable>();
        read_consumable_fields(*item, entry, "消耗品");
        return item;
    }
    std::string path = JsonUtil::get_string(entry, "item_path", "");
    // This one item is recognised by its saved name when the entry has no path, and is then loaded
    // from its template instead of being rebuilt from fields.
    if (path.empty() && JsonUtil::get_string(entry, "name", "") == "大力丸") {
        path = ItemPersistence::DALI_PILL_ITEM_PATH;
    }
    if (template_path_usable(path)) {
        // Food is tried for both remaining kinds, so an entry tagged as a buff whose template is a
        // food becomes that food. A food entry whose template is not a food falls through to the
        // field-by-field rebuild.
        if (auto food = ItemTemplates::load_as<ItemDataFood>(path, WHO)) return food;
        if (kind == ItemPersistence::KIND_CONSUMABLE_BUFF) {
            if (auto buff = ItemTemplates::load_as<ItemDataConsumableBuff>(path, WHO)) return buff;
        }
    }
    if (kind == ItemPersistence::KIND_FOOD) {
        auto food = std::make_shared<ItemDataFood>();
        read_consumable_fields(*food, entry, "食物");
        read_buff_fields(*food, entry);
        food->heal_percent = JsonUtil::get_float(entry, "heal_percent", 0.0);
        food->heal_per_sec = JsonUtil::get_int(entry, "heal_per_sec", 0);
        food->hot_duration_sec = JsonUtil::get_float(entry, "hot_duration_sec", 0.0);
        food->permanent_attack_flat = JsonUtil::get_int(entry, "permanent_attack_flat", 0);
        food->permanent_attack_bonus = JsonUtil::get_float(entry, "permanent_attack_bonus", 0.0);
        food->permanent_max_health_flat = JsonUtil::get_int(entry, "permanent_max_health_flat", 0);
        return food;
    }
    auto buff = std::make_shared<ItemDataConsumableBuff>();
    read_consumable_fields(*buff, entry, "增益物品");
    read_buff_fields(*buff, entry);
    return buff;
}

// Reads entries that name their class in `type`. Affixed classes become a wrapper around a base,
// plain tools and equipment a copy of their template, and any other type gives null. The gear
// fields use the same keys as the current form, so the same readers serve both.
std::shared_ptr<ItemData> read_legacy(const Json& entry) {
    std::string type = JsonUtil::get_string(entry, "type", "");
    std::string templ = JsonUtil::get_string(entry, "template_item_path", "");
    std::shared_ptr<ItemData> item;
    if (type == "ItemDataAffixedTool" || type == "ItemDataAffixedEquip") {
        bool tool = type == "ItemDataAffixedTool";
        std::string base_path = JsonUtil::get_string(entry, tool ? "base_tool_path" : "base_equip_path", "");
        // When the class-specific base key is empty, the template path stands in as the base. From
        // there on, base_path must load as the plain tool or equipment type.
        if (base_path.empty()) base_path = templ;
        if (!template_path_usable(base_path)) return nullptr;
        // The entry's own template path is kept only when it names a packaged template: a stale one
        // would be saved as the base path next time and the item could not be read again.
        std::string own_template =
            JsonUtil::has(entry, "template_item_path") && template_path_usable(templ) ? templ : base_path;
        if (tool) {
            auto base = ItemTemplates::load_as<ItemDataTool>(base_path, WHO);
            if (!base) return nullptr;
            auto wrapper = std::make_shared<ItemDataAffixedTool>();
            wrapper->base_tool = base;
            item = wrapper;
        } else {
            auto base = ItemTemplates::load_as<ItemDataEquip>(base_path, WHO);
            if (!base) return nullptr;
            auto wrapper = std::make_shared<ItemDataAffixedEquip>();
            wrapper->base_equip = base;
            item = wrapper;
        }
        item->template_item_path = own_template;
    } else if (type == "ItemDataTool" || type == "ItemDataEquip") {
        if (!template_path_usable(templ)) return nullptr;
        std::shared_ptr<ItemData> base;
        if (type == "ItemDataTool") {
            base = ItemTemplates::load_as<ItemDataTool>(templ, WHO);
        } else {
            base = ItemTemplates::load_as<ItemDataEquip>(templ, WHO);
        }
        if (!base) return nullptr;
        item = base->duplicate_item(true);
        item->template_item_path = templ;
    } else {
        return nullptr;
    }
    read_gear_fields(*item, entry);
    read_quench_and_levels(*item, entry);
    reconcile_quench(*item);
    if (item->star_level > 0) {
        ItemServices::gear().refresh_item_presentation(*item);
    }
    return item;
}

SlotRef build_slot(const std::shared_ptr<ItemData>& item, const Json& entry) {
    auto slot = std::make_shared<SlotData>();
    slot->set_item_data(item);
    // A missing, zero or negative quantity becomes 1, so a slot with a readable item holds at
    // least one.
    slot->set_quantity(std::max<int64_t>(1, JsonUtil::get_int(entry, "quantity", 1)));
    slot->is_locked = JsonUtil::get_bool(entry, "is_locked", false);
    // Tested for presence so that an entry without fish data leaves the slot's own defaults alone,
    // which has_fish_stats depends on.
    if (JsonUtil::has(entry, "fish_weight_kg"))
        slot->fish_weight_kg = JsonUtil::get_float(entry, "fish_weight_kg", 0.0);
    if (JsonUtil::has(entry, "fish_length_cm"))
        slot->fish_length_cm = JsonUtil::get_float(entry, "fish_length_cm", 0.0);
    std::string custom = trim(JsonUtil::get_string(entry, "custom_name", ""));
    if (!custom.empty()) slot->custom_name = custom;
    return slot;
}

// `type` is tested first, so an entry that has both keys goes to read_legacy. An entry with
// neither is a light one. Expects paths already brought up to date by repair_saved_slot_dict.
std::shared_ptr<ItemData> read_item(const Json& repaired) {
    if (JsonUtil::has(repaired, "type")) return read_legacy(repaired);
    if (!JsonUtil::has(repaired, "kind")) return read_light(repaired);
    std::string kind = JsonUtil::get_string(repaired, "kind", "");
    if (kind == ItemPersistence::KIND_AFFIXED_TOOL || kind == ItemPersistence::KIND_AFFIXED_EQUIP ||
        kind == ItemPersistence::KIND_FORGED_TOOL || kind == ItemPersistence::KIND_FORGED_EQUIP) {
        return read_gear(repaired, kind);
    }
    if (kind == ItemPersistence::KIND_CONSUMABLE || kind == ItemPersistence::KIND_CONSUMABLE_BUFF ||
        kind == ItemPersistence::KIND_FOOD) {
        return read_consumable(repaired, kind);
    }
    // `kind` may hold something other than a string, such as a number; its JSON text is shown
    // then, so the log still tells what was found.
    std::string shown = repaired["kind"].is_string() ? kind : JsonUtil::stringify(repaired["kind"]);
    push_warning(std::string(WHO) + ": unknown item kind '" + shown + "' – slot will be empty.");
    return nullptr;
}

} // namespace

// ---- public -------------------------------------------------------------------------------

std::string ItemPersistence::encode_quench_bonuses(const std::vector<double>& bonuses) {
    std::string out;
    for (size_t i = 0; i < bonuses.size(); ++i) {
        if (i > 0) out += ",";
        // JSON text and the decoder both need finite numbers. Writing 0 instead of skipping the
        // value keeps the later ones in position: {0.1, infinity, 2} becomes "0.1,0,2".
        double v = std::isfinite(bonuses[i]) ? bonuses[i] : 0.0;
        char buffer[64];
        // Without a precision argument, to_chars writes the shortest text that reads back as
        // exactly the same double, with no effect from the locale. That takes far fewer than 64
        // characters, so the error code is not checked.
        auto result = std::to_chars(buffer, buffer + sizeof(buffer), v);
        out.append(buffer, result.ptr);
    }
    return out;
}

std::vector<double> ItemPersistence::decode_quench_bonuses(const std::string& text) {
    std::vector<double> out;
    size_t start = 0;
    // `<=` allows one pass with start at the very end, for empty text or a trailing comma; that
    // piece is blank and is skipped. The step past the comma then ends the loop.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string piece = trim(text.substr(start, comma - start));
        if (!piece.empty()) {
            double v = 0.0;
            auto result = std::from_chars(piece.data(), piece.data() + piece.size(), v);
            // The whole piece must parse, so "1.5abc" is dropped, not read as 1.5. For "0.5, x, 2"
            // the result is {0.5, 2}: a dropped piece leaves no gap, and later values move up.
            if (result.ec == std::errc() && result.ptr == piece.data() + piece.size() && std::isfinite(v)) {
                out.push_back(v);
            }
        }
        start = comma + 1;
    }
    return out;
}

// Returns JSON null for an empty slot, the kept entry for one that could not be read, and an
// object otherwise. The light form is tried first; the type tests below are reached only by items
// that have no path or need more than it can hold.
Json ItemPersistence::serialize_slot(const SlotData* slot) {
    if (slot == nullptr) return nullptr;
    if (!slot->has_item()) {
        return slot->holds_unreadable_entry() ? slot->get_unreadable_entry() : Json(nullptr);
    }
    const ItemData& item = *slot->get_item_data();
    int64_t quantity = std::max<int64_t>(1, slot->get_quantity());
    std::string path = saved_path_of(item);
    Json entry;
    if (!path.empty() && !needs_full_form(item)) {
        entry = light_entry(path, quantity, item);
    } else {
        if (dynamic_cast<const ItemDataAffixedTool*>(&item) != nullptr) {
            entry = wrapper_entry(item, KIND_AFFIXED_TOOL, quantity);
        } else if (dynamic_cast<const ItemDataAffixedEquip*>(&item) != nullptr) {
            entry = wrapper_entry(item, KIND_AFFIXED_EQUIP, quantity);
        } else if (is_tool(item) || is_equip(item)) {
            entry = forged_entry(item, quantity);
        } else if (auto consumable = dynamic_cast<const ItemDataConsumable*>(&item)) {
            // typeid matches ItemData itself and not its subclasses. A subclass not listed here
            // thus reaches the warning below instead of being written as a plain item without its
            // own fields.
            entry = consumable_entry(*consumable, quantity);
        } else if (dynamic_cast<const ItemDataPlaceable*>(&item) != nullptr || typeid(item) == typeid(ItemData)) {
            entry = plain_entry(item, quantity);
        } else {
            push_warning(std::string(WHO) + ": unsupported item type " + item.get_class() + " (" + item.name +
                         ") – slot will be empty after reload.");
            return nullptr;
        }
        // Each writer above returns null when it has no template path to store, so this single
        // test covers them all.
        if (entry.is_null()) {
            push_warning(std::string(WHO) + ": failed to serialize '" + item.name +
                         "' – slot will be empty after reload.");
            return nullptr;
        }
    }
    append_slot_fields(entry, *slot);
    return entry;
}

// Empty slots are written as null, not skipped, so an element's index stays the slot's index.
Json ItemPersistence::serialize_slots(const std::vector<SlotRef>& slots) {
    Json out = Json::array();
    for (const SlotRef& slot : slots) {
        out.push_back(serialize_slot(slot.get()));
    }
    return out;
}

// Borrows the slot writer through a temporary slot of quantity 1. The result is an object in every
// case: a null item, or one that cannot be saved, gives {}.
Json ItemPersistence::serialize_item(const std::shared_ptr<ItemData>& item) {
    if (!item) return Json::object();
    SlotData slot;
    slot.set_item_data(item);
    slot.set_quantity(1);
    Json entry = serialize_slot(&slot);
    return entry.is_object() ? entry : Json::object();
}

SlotRef ItemPersistence::deserialize_slot(const Json& value) {
    if (!value.is_object() || value.empty()) return nullptr;
    // The reader works on the repaired copy, while the entry as it arrived is what gets kept if
    // reading fails.
    Json repaired = repair_saved_slot_dict(value);
    std::shared_ptr<ItemData> item = read_item(repaired);
    if (!item) {
        // Keep what could not be read exactly as it was, so that it is written back unchanged.
        auto kept = std::make_shared<SlotData>();
        kept->set_unreadable_entry(value);
        return kept;
    }
    return build_slot(item, repaired);
}

std::shared_ptr<ItemData> ItemPersistence::deserialize_item(const Json& value) {
    // Entries with `type` go straight to their reader, so no slot is built. They still need the
    // path update that deserialize_slot would have done through the repair step.
    if (value.is_object() && JsonUtil::has(value, "type")) {
        return read_legacy(with_current_template_paths(value));
    }
    SlotRef slot = deserialize_slot(value);
    return slot ? slot->get_item_data() : nullptr;
}

// Works on a copy and touches only string values under these keys, so the caller's entry and any
// oddly typed value stay as they were.
Json ItemPersistence::with_current_template_paths(const Json& entry) {
    if (!entry.is_object()) return entry;
    Json copy = entry;
    for (const char* key : {"base_path", "base_tool_path", "base_equip_path", "template_item_path", "item_path"}) {
        auto it = copy.find(key);
        if (it != copy.end() && it->is_string()) *it = ItemTemplates::current_template_path(it->get<std::string>());
    }
    return copy;
}

// Returns the first usable path in this fixed order. If base_path names a template that does not
// exist but template_item_path names one that does, the second is returned. Empty means that none
// of the five keys helped.
std::string ItemPersistence::resolve_base_path(const Json& entry) {
    for (const char* key : {"base_path", "base_tool_path", "base_equip_path", "template_item_path", "item_path"}) {
        std::string path = JsonUtil::get_string(entry, key, "");
        if (template_path_usable(path)) return path;
    }
    return "";
}

// Fills in the key that the matching reader looks at: base_path for `kind` entries and item_path
// for light ones. When nothing usable is found the entry keeps what it had. `type` entries get
// only the path update, because read_legacy chooses between its own keys.
Json ItemPersistence::repair_saved_slot_dict(const Json& entry) {
    Json copy = with_current_template_paths(entry);
    if (!copy.is_object()) return copy;
    if (JsonUtil::has(copy, "kind")) {
        std::string path = resolve_base_path(copy);
        if (!path.empty()) copy["base_path"] = path;
        return copy;
    }
    if (JsonUtil::has(copy, "type")) return copy;
    // Only an empty item_path is filled in. One that is present but unusable is left alone, so the
    // entry fails to read and is kept for the next save.
    if (JsonUtil::get_string(copy, "item_path", "").empty()) {
        std::string path = resolve_base_path(copy);
        if (!path.empty()) copy["item_path"] = path;
    }
    return copy;
}

// Elements that are not objects, such as null for an empty slot, are copied as they are, so the
// length and the positions do not change.
Json ItemPersistence::repair_saved_slots_array(const Json& slots) {
    if (!slots.is_array()) return slots;
    Json out = Json::array();
    for (const Json& element : slots) {
        out.push_back(element.is_object() ? repair_saved_slot_dict(element) : element);
    }
    return out;
}

// Counts light entries that claim a quantity but name no template. For [null, {"quantity": 3},
// {"quantity": 0}] the answer is 1; a missing quantity counts as 0.
int64_t ItemPersistence::count_legacy_empty_path_slots(const Json& value) {
    if (!value.is_array()) return 0;
    int64_t count = 0;
    for (const Json& element : value) {
        // Entries with `kind` are rebuilt from their fields and older `type` entries from their
        // template paths, so neither counts as broken.
        if (!element.is_object() || JsonUtil::has(element, "kind") || JsonUtil::has(element, "type")) continue;
        if (!JsonUtil::get_string(element, "item_path", "").empty()) continue;
        if (std::max<int64_t>(0, JsonUtil::get_int(element, "quantity", 0)) > 0) ++count;
    }
    return count;
}

int64_t ItemPersistence::count_legacy_empty_path_slots_in_profile(const Json& profile) {
    int64_t total = 0;
    // These keys name the slot arrays in a profile that are checked; a new slot container must be
    // added here to be counted.
    for (const char* key : {"inventory_slots", "equip_slots", "warehouse_slots", "planting_box_slots"}) {
        total += count_legacy_empty_path_slots(JsonUtil::get_array(profile, key));
    }
    return total;
}

void ItemPersistence::install_profile_repairer() {
    // The lambda captures nothing, so the stored callback does not depend on the lifetime of any
    // object.
    ProfileMigrations::set_saved_slots_repairer([](const Json& slots) { return repair_saved_slots_array(slots); });
}
