// The forge over the packaged game data: every recipe's product ships (the bow and the gun among them),
// so the catalog lists all of them and the compendium shows every product; and the fishing rods, forged
// from the catalog or reforged from the ones a player owns, roll the gathering tools' affixes with the
// three hook legendaries at the top, never a weapon's.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "src/resources/compendium/equip_compendium_catalog.hpp"
#include "src/resources/forge/forge_catalog.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {

TEST(ForgePackagedData, EveryRecipeOfTheCatalogIsListedWithItsProduct) {
    const auto recipes = ForgeCatalog::build_recipes();
    ASSERT_EQ(recipes.size(), 28u);
    std::vector<std::string> weapons;
    for (const auto& r : ForgeCatalog::get_recipes_for(ForgeRecipe::WEAPON, ForgeRecipe::IRON))
        weapons.push_back(r->id);
    const std::vector<std::string> expected = {"w_sword",   "w_dagger",  "w_shotgun", "w_bow",     "w_gun",
                                               "w_machete", "w_cleaver", "w_axe",     "w_pickaxe", "w_fishing_rod"};
    EXPECT_EQ(std::set<std::string>(weapons.begin(), weapons.end()),
              std::set<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(weapons.size(), 10u);
    for (const auto& r : recipes) {
        EXPECT_TRUE(r->get_preview_texture()) << r->id << " has no icon";
        EXPECT_TRUE(ItemTemplates::load_item(r->base_item_path, "test")) << r->id << " has no product";
    }
    for (const char* id : {"w_bow", "w_gun"}) {
        const ForgeRecipeRef r = ForgeCatalog::get_recipe_by_id(id);
        ASSERT_NE(r, nullptr) << id;
        EXPECT_FALSE(ForgeQuality::recipe_uses_tool_affixes(r.get())) << id << " is a weapon, not a tool";
    }
    // The compendium lists every forge product beside the boss sets and the unique weapons.
    EXPECT_EQ(EquipCompendiumCatalog::build_entries_uncached().size(), 102u);
}

// The affixes a recipe's top pool ever offers over many strikes (each legendary enters a pool by chance).
std::set<std::string> top_pool_union(const ForgeRecipe& recipe) {
    std::set<std::string> seen;
    for (int i = 0; i < 300; ++i)
        for (const std::string& id : ForgeQuality::build_affix_pool(100, 0, &recipe)) seen.insert(id);
    return seen;
}

TEST(ForgePackagedData, FishingRodsRollTheHookAffixesAndNoWeaponAffix) {
    const std::set<std::string> weapon_only = {"extended", "balanced",    "precise", "heavy", "swift",
                                               "vicious",  "blood_drink", "venom",   "flame", "thunder"};
    const ForgeRecipeRef catalog_rod = ForgeCatalog::get_recipe_by_id("w_fishing_rod");
    ASSERT_NE(catalog_rod, nullptr);
    struct Case {
        const char* what;
        ForgeRecipe recipe;
    };
    std::vector<Case> cases = {{"the forged rod", *catalog_rod}};
    // An owned rod at the forge: the workshop works it as a recipe of the rod's own template.
    for (const char* path : {"res://resources/tools/fishing_rod", "res://resources/tools/fishing/优良鱼竿",
                             "res://resources/tools/fishing/珍贵鱼竿", "res://resources/tools/fishing/史诗鱼竿",
                             "res://resources/tools/fishing/传说鱼竿"}) {
        ForgeRecipe r;
        r.id = "_reforge_";
        r.is_weapon = true;
        r.base_item_path = path;
        cases.push_back({path, r});
    }
    for (const Case& c : cases) {
        EXPECT_TRUE(ForgeQuality::recipe_uses_tool_affixes(&c.recipe)) << c.what;
        const std::set<std::string> seen = top_pool_union(c.recipe);
        for (const char* hook : {"double_hook", "soul_hook", "grappling_hook"})
            EXPECT_TRUE(seen.count(hook)) << c.what << " never offers " << hook;
        for (const std::string& id : seen) {
            EXPECT_FALSE(weapon_only.count(id)) << c.what << " offers the weapon affix " << id;
            EXPECT_NE(id, "fortune") << c.what;
            EXPECT_NE(id, "cleave") << c.what;
        }
    }
    // A rod forged with a hook keeps it on the item it makes.
    auto made = ForgeQuality::build_result_item(catalog_rod.get(), "double_hook");
    ASSERT_NE(made, nullptr);
    const auto* affixed = dynamic_cast<const ItemDataAffixedTool*>(made.get());
    ASSERT_NE(affixed, nullptr);
    EXPECT_EQ(affixed->affix_id, "double_hook");
}

} // namespace
