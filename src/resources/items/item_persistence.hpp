#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "src/components/inventory_component/slot_data.hpp"

class ItemData;

// The one place that turns an inventory slot into a saved entry and back. Entries are plain JSON
// values: null (empty), a light entry naming a template by `item_path`, a full entry with `kind`,
// or an older entry with `type` (read, never written).
class ItemPersistence {
public:
    static constexpr const char* KIND_AFFIXED_TOOL = "affixed_tool";
    static constexpr const char* KIND_AFFIXED_EQUIP = "affixed_equip";
    static constexpr const char* KIND_FORGED_TOOL = "forged_tool";
    static constexpr const char* KIND_FORGED_EQUIP = "forged_equip";
    static constexpr const char* KIND_CONSUMABLE = "consumable";
    static constexpr const char* KIND_CONSUMABLE_BUFF = "consumable_buff";
    static constexpr const char* KIND_FOOD = "food";
    static constexpr const char* DALI_PILL_ITEM_PATH = "res://resources/items/food/大力丸";

    // The slot's entry, or null for an empty slot. A slot that keeps an entry this version could
    // not read writes that entry back unchanged.
    static Json serialize_slot(const SlotData* slot);
    static Json serialize_slot(const SlotRef& slot) { return serialize_slot(slot.get()); }
    static Json serialize_slots(const std::vector<SlotRef>& slots);
    // The entry of the item as one unit; an empty object when it cannot be written.
    static Json serialize_item(const std::shared_ptr<ItemData>& item);

    // The slot rebuilt from any saved value; none for an empty slot. An object entry that names
    // something this version cannot read gives a slot without item that keeps the entry.
    static SlotRef deserialize_slot(const Json& value);
    static std::shared_ptr<ItemData> deserialize_item(const Json& value);

    static Json repair_saved_slot_dict(const Json& entry);
    // The entry with every template path of a template that moved since it was written set to where
    // that template is now (ItemTemplates::current_template_path).
    static Json with_current_template_paths(const Json& entry);
    static Json repair_saved_slots_array(const Json& slots);

    static int64_t count_legacy_empty_path_slots(const Json& value);
    static int64_t count_legacy_empty_path_slots_in_profile(const Json& profile);

    // Quench bonus list as one text: shortest decimal texts joined by commas.
    static std::string encode_quench_bonuses(const std::vector<double>& bonuses);
    static std::vector<double> decode_quench_bonuses(const std::string& text);

    // The first of base_path, base_tool_path, base_equip_path, template_item_path, item_path that
    // names an existing packaged item template; empty when none does.
    static std::string resolve_base_path(const Json& entry);

    // Hands the path repair to the profile migrations (idempotent).
    static void install_profile_repairer();
};
