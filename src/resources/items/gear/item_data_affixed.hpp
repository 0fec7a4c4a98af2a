#pragma once

#include <memory>

#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"

// A tool wrapper carrying an affix over a shared base tool template.
class ItemDataAffixedTool : public ItemData {
	QM_CLASS(ItemDataAffixedTool, ItemData)
	QM_ITEM_CLONE(ItemDataAffixedTool)

	std::shared_ptr<ItemDataTool> base_tool;
	std::string affix_id;
	double affix_power_mult = 1.0;
	int64_t runtime_skin_frame = -1;

	void read_template(const Json& data) override;
};

// An equipment wrapper carrying an affix over a shared base equipment template.
class ItemDataAffixedEquip : public ItemData {
	QM_CLASS(ItemDataAffixedEquip, ItemData)
	QM_ITEM_CLONE(ItemDataAffixedEquip)

	std::shared_ptr<ItemDataEquip> base_equip;
	std::string affix_id;
	double affix_power_mult = 1.0;
	int64_t runtime_skin_frame = -1;

	void read_template(const Json& data) override;
};
