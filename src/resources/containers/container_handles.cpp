#include "src/resources/containers/container_handles.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_persistence.hpp"

namespace {
// Reads the saved slots into `slots` (already its full count of empties). A shorter list keeps what it
// holds and the rest stays empty, so the next sync never writes empties over stored gear; an entry that is
// neither empty nor an object stays empty with a warning; entries past the count are logged and left out.
void read_slot_list(const Json& saved, std::vector<SlotRef>& slots, const char* who) {
    for (size_t i = 0; i < saved.size(); ++i) {
        if (i >= slots.size()) {
            push_warning(std::string(who) + ": " + std::to_string(saved.size() - slots.size()) +
                         " saved slots past the last were left out");
            break;
        }
        if (!saved[i].is_null() && !saved[i].is_object()) {
            push_warning(std::string(who) + ": saved slot " + std::to_string(i) + " is not an object; it stays empty");
            continue;
        }
        slots[i] = ItemPersistence::deserialize_slot(saved[i]);
    }
}
} // namespace

void ArmorStandContainerHandle::setup_new(const std::string& id) {
    placed_id = id;
    equip_slots.assign(static_cast<size_t>(InventoryDataEquip::SLOT_COUNT), nullptr);
}

void ArmorStandContainerHandle::setup_from_save(const std::string& id, const Json& entry) {
    setup_new(id);
    read_slot_list(JsonUtil::get_array(entry, "equip_slots"), equip_slots, "ArmorStandContainerHandle");
    // Older stands saved only the helmet and the armour; they fill those slots when the list left them empty.
    if (JsonUtil::has(entry, "helmet_slot") && !equip_slots[InventoryDataEquip::HELMET]) {
        equip_slots[InventoryDataEquip::HELMET] = ItemPersistence::deserialize_slot(entry["helmet_slot"]);
    }
    if (JsonUtil::has(entry, "armor_slot") && !equip_slots[InventoryDataEquip::ARMOR]) {
        equip_slots[InventoryDataEquip::ARMOR] = ItemPersistence::deserialize_slot(entry["armor_slot"]);
    }
}

void WeaponRackContainerHandle::setup_new(const std::string& id) {
    placed_id = id;
    weapon_slots.assign(static_cast<size_t>(WEAPON_SLOT_COUNT), nullptr);
}

void WeaponRackContainerHandle::setup_from_save(const std::string& id, const Json& entry) {
    setup_new(id);
    read_slot_list(JsonUtil::get_array(entry, "weapon_slots"), weapon_slots, "WeaponRackContainerHandle");
}

std::shared_ptr<const ItemDataTool> WeaponRackContainerHandle::resolve_rack_tool(const ItemData* item) {
    if (item == nullptr) return nullptr;
    if (auto tool = dynamic_cast<const ItemDataTool*>(item)) {
        // The tool itself: shared with its owner when it has one, else only lent for the call.
        if (std::shared_ptr<const Resource> owned = tool->weak_from_this().lock())
            return std::static_pointer_cast<const ItemDataTool>(owned);
        return std::shared_ptr<const ItemDataTool>(std::shared_ptr<const ItemDataTool>(), tool);
    }
    if (auto wrapper = dynamic_cast<const ItemDataAffixedTool*>(item))
        return wrapper->base_tool ? wrapper->base_tool : wrapper->resolve_tool();
    return nullptr;
}

bool WeaponRackContainerHandle::is_rack_item(const ItemData* item) {
    const std::shared_ptr<const ItemDataTool> tool = resolve_rack_tool(item);
    if (tool == nullptr || !tool->has_tool_scene()) return false;
    // The scene's own path, the one it loads from; a path that loads nothing gives no source path.
    const std::string& path = tool->tool_scene_path;
    if (!SceneRegistry::has(path)) return true;
    return path.find("hand_scene") == std::string::npos && path.find("spawn_tool_scene") == std::string::npos;
}
