#include "src/resources/containers/container_handles.hpp"

#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_persistence.hpp"

void ArmorStandContainerHandle::setup_new(const std::string& id) {
	placed_id = id;
	equip_slots.assign(static_cast<size_t>(InventoryDataEquip::SLOT_COUNT), nullptr);
}

void ArmorStandContainerHandle::setup_from_save(const std::string& id, const Json& entry) {
	setup_new(id);
	const Json& saved = JsonUtil::get_array(entry, "equip_slots");
	if (saved.size() >= static_cast<size_t>(InventoryDataEquip::SLOT_COUNT)) {
		for (size_t i = 0; i < equip_slots.size(); ++i) {
			equip_slots[i] = ItemPersistence::deserialize_slot(saved[i]);
		}
		return;
	}
	if (JsonUtil::has(entry, "helmet_slot")) {
		equip_slots[InventoryDataEquip::HELMET] = ItemPersistence::deserialize_slot(entry["helmet_slot"]);
	}
	if (JsonUtil::has(entry, "armor_slot")) {
		equip_slots[InventoryDataEquip::ARMOR] = ItemPersistence::deserialize_slot(entry["armor_slot"]);
	}
}

void WeaponRackContainerHandle::setup_new(const std::string& id) {
	placed_id = id;
	weapon_slots.assign(static_cast<size_t>(WEAPON_SLOT_COUNT), nullptr);
}

void WeaponRackContainerHandle::setup_from_save(const std::string& id, const Json& entry) {
	setup_new(id);
	const Json& saved = JsonUtil::get_array(entry, "weapon_slots");
	if (saved.size() >= static_cast<size_t>(WEAPON_SLOT_COUNT)) {
		for (size_t i = 0; i < weapon_slots.size(); ++i) {
			weapon_slots[i] = ItemPersistence::deserialize_slot(saved[i]);
		}
	}
}

const ItemDataTool* WeaponRackContainerHandle::resolve_rack_tool(const ItemData* item) {
	if (auto tool = dynamic_cast<const ItemDataTool*>(item)) return tool;
	if (auto wrapper = dynamic_cast<const ItemDataAffixedTool*>(item)) return wrapper->base_tool.get();
	return nullptr;
}

bool WeaponRackContainerHandle::is_rack_item(const ItemData* item) {
	const ItemDataTool* tool = resolve_rack_tool(item);
	if (tool == nullptr || !tool->has_tool_scene()) return false;
	const std::string& path = tool->tool_scene_path;
	return path.find("hand_scene") == std::string::npos && path.find("spawn_tool_scene") == std::string::npos;
}
