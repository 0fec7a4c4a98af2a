/*
 * Fills gear items from the JSON of their templates. Each read_template runs a parent class's
 * reader first, then reads its own stat keys with the field's present value as the default, so a
 * key left out keeps what the field held. The two affixed wrappers read just an affix id and power
 * of their own, and load the plain tool or equipment they wrap through ItemTemplates.
 */
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_templates.hpp"

void ItemDataTool::read_template(const Json& data) {
    ItemData::read_template(data);
    tool_scene_path = JsonUtil::get_string(data, "tool_scene_path", tool_scene_path);
    base_damage = JsonUtil::get_int(data, "base_damage", base_damage);
    attack_speed = JsonUtil::get_float(data, "attack_speed", attack_speed);
    range_multiplier = JsonUtil::get_float(data, "range_multiplier", range_multiplier);
    efficiency = JsonUtil::get_float(data, "efficiency", efficiency);
    affix_id = JsonUtil::get_string(data, "affix_id", affix_id);
    affix_power_mult = JsonUtil::get_float(data, "affix_power_mult", affix_power_mult);
    current_level = JsonUtil::get_int(data, "current_level", current_level);
    attack_sfx = JsonUtil::get_string(data, "attack_sfx", attack_sfx);
    projectile_scene = JsonUtil::get_string(data, "projectile_scene", projectile_scene);
}

void ItemDataFishingRod::read_template(const Json& data) {
    // The tool reader already runs ItemData's, so calling that one here as well would read the
    // common fields twice.
    ItemDataTool::read_template(data);
    rarity = JsonUtil::get_int(data, "rarity", rarity);
}

void ItemDataEquip::read_template(const Json& data) {
    ItemData::read_template(data);
    defence = JsonUtil::get_int(data, "defence", defence);
    equip_scene = JsonUtil::get_string(data, "equip_scene", equip_scene);
    affix_id = JsonUtil::get_string(data, "affix_id", affix_id);
    affix_power_mult = JsonUtil::get_float(data, "affix_power_mult", affix_power_mult);
    range_multiplier = JsonUtil::get_float(data, "range_multiplier", range_multiplier);
}

void ItemDataAffixedTool::read_template(const Json& data) {
    ItemData::read_template(data);
    affix_id = JsonUtil::get_string(data, "affix_id", affix_id);
    affix_power_mult = JsonUtil::get_float(data, "affix_power_mult", affix_power_mult);
    // The empty default marks a missing key: base_tool then keeps its value and nothing is loaded.
    // The wrapper reads no damage or speed keys itself; those belong to the template of the tool
    // it loads.
    std::string base = JsonUtil::get_string(data, "base_tool", "");
    if (!base.empty()) {
        base_tool = ItemTemplates::load_as<ItemDataTool>(base, "ItemDataAffixedTool");
    }
}

void ItemDataAffixedEquip::read_template(const Json& data) {
    ItemData::read_template(data);
    affix_id = JsonUtil::get_string(data, "affix_id", affix_id);
    affix_power_mult = JsonUtil::get_float(data, "affix_power_mult", affix_power_mult);
    std::string base = JsonUtil::get_string(data, "base_equip", "");
    if (!base.empty()) {
        base_equip = ItemTemplates::load_as<ItemDataEquip>(base, "ItemDataAffixedEquip");
    }
}
