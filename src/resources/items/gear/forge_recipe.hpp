#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/texture.hpp"

// One forge recipe: what it makes (the packaged item at `base_item_path`), its category and material
// tier, and its material costs in units. A cost of 0 means the material is not needed and its path
// is then empty; coal and wood are always the packaged coal and wood. The forge catalog builds fresh
// records on every call, so a caller may change its own.
struct ForgeRecipe {
    enum Category : int { WEAPON = 0, ARMOR, HELMET, GLOVES, PANTS, SHOES, NECKLACE };
    enum MaterialTier : int { IRON = 0, SILVER, GOLD };

    // "w_<key>" for weapons and tools, "e_<tier>_<slot folder>" for armour.
    std::string id{};
    std::string base_item_path{};
    // True for weapons and gathering tools, false for armour.
    bool is_weapon = false;
    // The product's name in Chinese, also its translation key.
    std::string display_name{};
    Category category = WEAPON;
    MaterialTier tier = IRON;
    int64_t coal_cost = 0;
    int64_t wood_cost = 0;
    // The recipe's metal (iron or silver).
    std::string extra_material_path{};
    int64_t extra_material_cost = 0;
    // Gold and diamond, gold-tier armour only.
    std::string bonus_material_path{};
    int64_t bonus_material_cost = 0;
    std::string diamond_material_path{};
    int64_t diamond_material_cost = 0;

    // "武器", "护甲", "头盔", "手套", "护腿", "鞋子", "项链", else "装备" (translation keys).
    std::string get_category_name() const;
    // "铁质", "银质", "金质", else "未知".
    std::string get_tier_name() const;
    static std::string category_name(int category);
    static std::string tier_name(int tier);
    // The product's icon; none without a packaged item there.
    Ref<Texture2D> get_preview_texture() const;
    std::string get_localized_display_name() const;
};

using ForgeRecipeRef = std::shared_ptr<ForgeRecipe>;
