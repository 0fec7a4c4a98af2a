/*
 * Turns a recipe's stored numbers and paths into what a player reads and sees: Chinese names for
 * category and tier, the translated product name and the product's icon. The static name functions
 * do the mapping, and the member getters pass in the recipe's own fields.
 */
#include "src/resources/items/gear/forge_recipe.hpp"

#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"

// Takes a plain int, so a number outside the enum, such as 7, gets the default text.
std::string ForgeRecipe::category_name(int category) {
    switch (category) {
    case WEAPON: return "武器";
    case ARMOR: return "护甲";
    case HELMET: return "头盔";
    case GLOVES: return "手套";
    case PANTS: return "护腿";
    case SHOES: return "鞋子";
    case NECKLACE: return "项链";
    default: return "装备";
    }
}

std::string ForgeRecipe::tier_name(int tier) {
    switch (tier) {
    case IRON: return "铁质";
    case SILVER: return "银质";
    case GOLD: return "金质";
    default: return "未知";
    }
}

std::string ForgeRecipe::get_category_name() const { return category_name(category); }

std::string ForgeRecipe::get_tier_name() const { return tier_name(tier); }

Ref<Texture2D> ForgeRecipe::get_preview_texture() const {
    // The existence check comes before the load, so an empty or unknown path gives no texture
    // without a load being tried.
    if (base_item_path.empty() || !ItemTemplates::template_exists(base_item_path)) return nullptr;
    std::shared_ptr<ItemData> item = ItemTemplates::load_item(base_item_path, "ForgeRecipe");
    return item ? ItemDisplay::get_texture(item.get()) : nullptr;
}

std::string ForgeRecipe::get_localized_display_name() const { return GearText::tr(display_name); }
