#pragma once
// The Vastrel cave scroll: a consumable that sends the player into the Vastrel cave, after its own question.

#include <string>

#include "src/resources/items/consumables/item_data_consumable.hpp"

class ItemDataVastrelCaveScroll : public ItemDataConsumable {
    QM_CLASS(ItemDataVastrelCaveScroll, ItemDataConsumable)
    QM_ITEM_CLONE(ItemDataVastrelCaveScroll)

public:
    bool requires_use_confirmation() const override { return true; }
    std::string get_use_confirm_title() const override { return "使用Vastrel洞窟传送卷轴"; }
    std::string get_use_confirm_message() const override;
    void use(ItemUseTarget* target) override;
};
