/*
 * Implements what all items share: copying, reading template fields and the coin test. Duplication
 * runs from duplicate() through duplicate_item() to the virtual clone_fields(), which makes the
 * new object, and then clears its source path. After that get_template_path() answers from
 * `template_item_path`.
 */
#include "src/resources/items/item_data.hpp"
#include <algorithm>

#include "src/resources/items/item_services.hpp"

// The Resource part starts fresh, so nothing the base class holds comes from `other`. The list is
// kept by hand: a field added to the class but not here would fall back to its default in each
// copy.
ItemData::ItemData(const ItemData& other)
    : Resource(), name(other.name), description(other.description), stackable(other.stackable),
      max_stack_size(other.max_stack_size), value(other.value), texture(other.texture),
      template_item_path(other.template_item_path), forged_quench_count(other.forged_quench_count),
      forged_quench_bonuses(other.forged_quench_bonuses), star_level(other.star_level),
      item_category(other.item_category), enhance_level(other.enhance_level) {}

std::string ItemData::get_template_path() const {
    std::string source = get_source_path();
    return source.empty() ? template_item_path : source;
}

// `deep` changes nothing here because these fields are plain values. A derived kind must override
// this step, or its copy would be a bare ItemData.
Ref<ItemData> ItemData::clone_fields(bool) const { return std::make_shared<ItemData>(*this); }

// `template_item_path` is copied as it stands; the path cleared below is not written into it.
Ref<ItemData> ItemData::duplicate_item(bool deep) const {
    Ref<ItemData> copy = clone_fields(deep);
    // A copy is a run-time item: it has no source path of its own.
    copy->set_path("");
    return copy;
}

Ref<Resource> ItemData::duplicate(bool deep) const { return duplicate_item(deep); }

void ItemData::use(ItemUseTarget* target) {
    if (target != nullptr && target->is_player()) {
        target->equip_hand();
    }
}

// Entries that are not numbers are dropped and later ones move up: [1, "x", 2] gives {1, 2}.
static std::vector<double> read_real_list(const Json& data, const char* key) {
    std::vector<double> out;
    Json list = JsonUtil::get_array(data, key);
    if (!list.is_array()) {
        return out;
    }
    for (const Json& v : list) {
        if (v.is_number()) {
            out.push_back(JsonUtil::to_float(v, 0.0));
        }
    }
    return out;
}

// Each scalar passes its current value as the fallback, so an absent key leaves the field alone.
void ItemData::read_template(const Json& data) {
    name = JsonUtil::get_string(data, "name", name);
    description = JsonUtil::get_string(data, "description", description);
    stackable = JsonUtil::get_bool(data, "stackable", stackable);
    // A stack holds at least one: a size of 0 or less would clamp every stack to nothing.
    max_stack_size = std::max<int64_t>(1, JsonUtil::get_int(data, "max_stack_size", max_stack_size));
    value = JsonUtil::get_int(data, "value", value);
    texture = JsonUtil::get_string(data, "texture", texture);
    template_item_path = JsonUtil::get_string(data, "template_item_path", template_item_path);
    item_category = JsonUtil::get_string(data, "item_category", item_category);
    forged_quench_count = JsonUtil::get_int(data, "forged_quench_count", forged_quench_count);
    // The list is replaced outright, so an absent key empties it.
    forged_quench_bonuses = read_real_list(data, "forged_quench_bonuses");
    star_level = JsonUtil::get_int(data, "star_level", star_level);
    enhance_level = JsonUtil::get_int(data, "enhance_level", enhance_level);
}

bool ItemData::is_coin_currency(const ItemData* item) {
    if (item == nullptr) {
        return false;
    }
    // Read in place: the collector asks this of every pickup lying near the player, every scan.
    const std::string& source = item->get_source_path();
    const std::string& path = source.empty() ? item->template_item_path : source;
    // Either match is enough: a run-time copy counts by its template path, and an item with this
    // name counts whatever its path.
    return path == COIN_CURRENCY_PATH || item->name == "金币";
}
