#pragma once
// The mysterious cave scroll: a consumable that sends the player into the mysterious cave, after its own question.

#include <string>

#include "src/resources/items/consumables/item_data_consumable.hpp"

class ItemDataMysteriousCaveScroll : public ItemDataConsumable {
    QM_CLASS(ItemDataMysteriousCaveScroll, ItemDataConsumable)
    QM_ITEM_CLONE(ItemDataMysteriousCaveScroll)

public:
    bool requires_use_confirmation() const override { return true; }
    std::string get_use_confirm_title() const override { return "使用神秘洞窟传送卷轴"; }
    std::string get_use_confirm_message() const override;
    void use(ItemUseTarget* target) override;
};
