#pragma once

#include "src/resources/items/item_data.hpp"

// An armour piece; one subclass per equipment slot.
class ItemDataEquip : public ItemData {
	QM_CLASS(ItemDataEquip, ItemData)
	QM_ITEM_CLONE(ItemDataEquip)

	int64_t defence = 0;
	std::string equip_scene;
	std::string affix_id;
	double affix_power_mult = 1.0;
	int64_t runtime_skin_frame = -1;
	double range_multiplier = 1.0;

	void read_template(const Json& data) override;
};

#define QM_EQUIP_KIND(Kind)                 \
	class Kind : public ItemDataEquip {     \
		QM_CLASS(Kind, ItemDataEquip)       \
		QM_ITEM_CLONE(Kind)                 \
	};

QM_EQUIP_KIND(ItemDataEquipHelmet)
QM_EQUIP_KIND(ItemDataEquipArmor)
QM_EQUIP_KIND(ItemDataEquipNecklace)
QM_EQUIP_KIND(ItemDataEquipGloves)
QM_EQUIP_KIND(ItemDataEquipPants)
QM_EQUIP_KIND(ItemDataEquipShoes)

#undef QM_EQUIP_KIND
