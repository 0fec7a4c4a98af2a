#pragma once

#include <memory>

#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"

// The inventory item that stands for a weapon or tool template carrying one affix. It is never
// wielded itself: `resolve_tool` builds a fresh stamped copy of the pristine base on every call.
// Stats and texts come from the pristine base (the template at `template_item_path`, else the
// embedded `base_tool`); the wrapper's own name, value and icon are fallbacks.
class ItemDataAffixedTool : public ItemData {
    QM_CLASS(ItemDataAffixedTool, ItemData)
    QM_ITEM_CLONE(ItemDataAffixedTool)

public:
    std::shared_ptr<ItemDataTool> base_tool;
    std::string affix_id;
    double affix_power_mult = 1.0;
    int64_t runtime_skin_frame = -1;

    void read_template(const Json& data) override;
    // For the player: wields the resolved copy and remembers the wrapper as its source.
    void use(ItemUseTarget* target) override;

    // The template at `template_item_path` as a tool, else `base_tool`; none without either.
    std::shared_ptr<ItemDataTool> get_pristine_base() const;
    // A new copy on every call; none (with an error line) without `base_tool`.
    std::shared_ptr<ItemDataTool> resolve_tool() const;
    std::string get_full_name() const;
    int64_t get_item_value() const;
    // Packaged path of the icon: the base tool's, else the wrapper's own.
    std::string get_icon_texture() const;
    std::string get_tooltip_description() const;

private:
    std::string _full_name(const std::shared_ptr<ItemDataTool>& pristine) const;
    int64_t _item_value(const std::shared_ptr<ItemDataTool>& pristine) const;
    std::string _tooltip_description(const std::shared_ptr<ItemDataTool>& pristine) const;
};

// The armour twin of the affixed tool wrapper.
class ItemDataAffixedEquip : public ItemData {
    QM_CLASS(ItemDataAffixedEquip, ItemData)
    QM_ITEM_CLONE(ItemDataAffixedEquip)

public:
    std::shared_ptr<ItemDataEquip> base_equip;
    std::string affix_id;
    double affix_power_mult = 1.0;
    int64_t runtime_skin_frame = -1;

    void read_template(const Json& data) override;

    std::shared_ptr<ItemDataEquip> get_pristine_base() const;
    std::shared_ptr<ItemDataEquip> resolve_equip() const;
    std::string get_full_name() const;
    int64_t get_item_value() const;
    std::string get_icon_texture() const;
    std::string get_tooltip_description() const;

private:
    std::string _full_name(const std::shared_ptr<ItemDataEquip>& pristine) const;
    int64_t _item_value(const std::shared_ptr<ItemDataEquip>& pristine) const;
    std::string _tooltip_description(const std::shared_ptr<ItemDataEquip>& pristine) const;
};
