#pragma once

#include "src/resources/items/item_data.hpp"

// Items used up one unit at a time. Inventories and the player manager consult the use contract
// on the item itself before, during and after a use.
class ItemDataConsumable : public ItemData {
    QM_CLASS(ItemDataConsumable, ItemData)
    QM_ITEM_CLONE(ItemDataConsumable)

    int64_t heal_value = 0;
    double use_cooldown_sec = 0.0;

    virtual double get_effective_use_cooldown_sec() const;
    virtual bool is_healing_consumable() const { return heal_value > 0; }
    virtual bool blocks_use_at_full_hp() const { return is_healing_consumable(); }
    virtual bool requires_use_confirmation() const { return false; }
    virtual std::string get_use_confirm_title() const;
    virtual std::string get_use_confirm_message() const;
    // Heals the target; taking the unit and starting the cooldown happen around this call.
    void use(ItemUseTarget* target) override;
    void read_template(const Json& data) override;
};
