#pragma once
// The terror cave scroll: a consumable that sends the player into the terror cave, after its own question.

#include <string>

#include "src/resources/items/consumables/item_data_consumable.hpp"

class ItemDataTerrorCaveScroll : public ItemDataConsumable {
    QM_CLASS(ItemDataTerrorCaveScroll, ItemDataConsumable)
    QM_ITEM_CLONE(ItemDataTerrorCaveScroll)

public:
    bool requires_use_confirmation() const override { return true; }
    std::string get_use_confirm_title() const override { return "使用恐怖洞窟传送卷轴"; }
    std::string get_use_confirm_message() const override;
    void use(ItemUseTarget* target) override;
};
