#pragma once
// ForgeCatalog: the forge's recipes, read from the packaged table res://resources/forge/forge_recipes
// (the weapon and tool rows, then each armour slot in the iron, silver and gold tier). A recipe is
// listed only when its product is packaged and loads as its kind (a tool for weapons, armour for the
// rest), so the forge never offers a recipe that takes the materials and makes nothing. Every call
// builds new records.

#include <string>
#include <vector>

#include "src/resources/items/gear/forge_recipe.hpp"
#include "src/resources/ui/option_popup_util.hpp"

class ForgeCatalog : public ForgeRecipePreviewSource {
public:
    static constexpr const char* TABLE_PATH = "res://resources/forge/forge_recipes";
    static constexpr const char* IRON = "res://resources/items/iron";
    static constexpr const char* SILVER = "res://resources/items/silver";
    static constexpr const char* GOLD = "res://resources/items/gold";
    static constexpr const char* DIAMOND = "res://resources/items/diamond";
    static constexpr int MAX_RECIPES = 28;

    // Catalog order: weapons and tools, then armour by slot, iron, silver, gold within a slot.
    static std::vector<ForgeRecipeRef> build_recipes();
    static std::vector<ForgeRecipeRef> get_recipes_for(int category, int tier);
    // None for an empty id or one the catalog does not hold.
    static ForgeRecipeRef get_recipe_by_id(const std::string& recipe_id);

    // The option lists' view of the catalog.
    std::vector<Ref<Texture2D>> get_recipe_previews(int category, int tier) const override;
    static const ForgeCatalog& preview_source();
};
