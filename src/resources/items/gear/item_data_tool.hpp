#pragma once

#include "src/resources/items/item_data.hpp"

// A weapon or gathering tool. The gear code adds combat behaviour; these are the fields the item
// model, identity and save format rely on.
class ItemDataTool : public ItemData {
	QM_CLASS(ItemDataTool, ItemData)
	QM_ITEM_CLONE(ItemDataTool)

	std::string tool_scene_path;
	int64_t base_damage = 10;
	double attack_speed = 1.0;
	double range_multiplier = 1.0;
	double efficiency = 0.0;
	std::string affix_id;
	double affix_power_mult = 1.0;
	int64_t runtime_skin_frame = -1;
	int64_t current_level = 1;
	// Packaged paths of the attack sound and the projectile scene, empty for none.
	std::string attack_sfx;
	std::string projectile_scene;

	bool has_tool_scene() const { return !tool_scene_path.empty(); }
	void read_template(const Json& data) override;
};

// A fishing rod; the fishing code adds its behaviour.
class ItemDataFishingRod : public ItemDataTool {
	QM_CLASS(ItemDataFishingRod, ItemDataTool)
	QM_ITEM_CLONE(ItemDataFishingRod)

	int64_t rarity = 0;
	void read_template(const Json& data) override;
};
