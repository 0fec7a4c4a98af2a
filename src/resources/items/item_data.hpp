#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/resource.hpp"

class ItemUseTarget;

// Every thing the player can hold. A template is loaded once per packaged path and shared; a
// run-time copy has no source path of its own and names its template in `template_item_path`.
class ItemData : public Resource {
    QM_CLASS(ItemData, Resource)

public:
    // The coin template (res://resources/items/coin).
    static constexpr const char* COIN_CURRENCY_PATH = "res://resources/items/coin";

    std::string name;
    std::string description;
    bool stackable = false;
    int64_t max_stack_size = 99;
    int64_t value = 0;
    // Packaged path of the icon (res://assets/Icons/...), empty for none.
    std::string texture;
    std::string template_item_path;
    int64_t forged_quench_count = 0;
    std::vector<double> forged_quench_bonuses;
    int64_t star_level = 0;
    std::string item_category;
    int64_t enhance_level = 0;

    ItemData() = default;
    ItemData(const ItemData& other);
    ItemData& operator=(const ItemData&) = delete;
    ~ItemData() override = default;

    // The packaged path this item was loaded from; empty for a run-time item.
    const std::string& get_source_path() const { return get_path(); }
    // Source path, else `template_item_path`.
    std::string get_template_path() const;
    bool is_template() const { return !get_source_path().empty(); }

    // A copy with an empty source path. Nested run-time data is copied when `deep`; nested
    // templates stay shared.
    Ref<Resource> duplicate(bool deep = false) const override;
    Ref<ItemData> duplicate_item(bool deep = true) const;

    // The one operation item kinds redefine. The base makes the target player put its tool away.
    virtual void use(ItemUseTarget* target);
    // Whether a click in the world while this item is the hot bar's pick uses it again, as picking it did
    // (the phone opens once more). Default false: the click belongs to the tool in the player's hand.
    virtual bool is_used_by_click_in_hand() const { return false; }

    // Reads this kind's template fields from a packaged item file; unknown or mistyped fields keep
    // their defaults.
    virtual void read_template(const Json& data);

    static bool is_coin_currency(const ItemData* item);
    static bool is_coin_currency(const Ref<ItemData>& item) { return is_coin_currency(item.get()); }

protected:
    // Makes a fresh object of the same kind holding a copy of every field.
    virtual Ref<ItemData> clone_fields(bool deep) const;
};

// Defines the copy step of a kind that only adds plain fields.
#define QM_ITEM_CLONE(Kind)                                                                                            \
protected:                                                                                                             \
    Ref<ItemData> clone_fields(bool) const override { return std::make_shared<Kind>(*this); }                          \
                                                                                                                       \
public:
