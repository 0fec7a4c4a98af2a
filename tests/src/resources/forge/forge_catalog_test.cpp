// The forge catalog over a packaged folder that holds every product (28 recipes), one that lacks some
// or holds the wrong kind, a damaged table; and strike prices by value tier and boss-only products.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/forge/enhance_service.hpp"
#include "src/resources/forge/forge_catalog.hpp"
#include "src/resources/forge/forge_economy.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/gear/enhance_economy.hpp"
#include "src/resources/items/item_test_fixture.hpp"
#include "src/scenes/entities/enemies/enemy_loot_links.hpp"

namespace {

using namespace item_test;

// The paths have to match those in the packaged recipe table, because a weapon recipe is listed
// only if its product loads.
const char* const WEAPON_PRODUCTS[] = {"res://resources/tools/weapons/sword",
                                       "res://resources/tools/weapons/sword/匕首",
                                       "res://resources/tools/weapons/sword/柴刀",
                                       "res://resources/tools/weapons/sword/斩骨刀",
                                       "res://resources/tools/weapons/bow",
                                       "res://resources/tools/weapons/gun",
                                       "res://resources/tools/weapons/gun/shotgun",
                                       "res://resources/tools/axe",
                                       "res://resources/tools/pickaxe",
                                       "res://resources/tools/fishing_rod"};

// Fills a temporary resource folder with a product for every packaged recipe: ten weapons, and six
// armour folders with three tiers each, 10 + 18 = 28. Tests then remove or overwrite single files
// to see what drops out.
class ForgeCatalogTest : public ItemTest {
protected:
    // The base set-up runs first because the helpers below write into the resource folder it
    // provides.
    void SetUp() override {
        ItemTest::SetUp();
        // The real table is copied in, so the costs and the order checked below are the packaged
        // ones and change with that file.
        copy_packaged("resources/forge/forge_recipes.json");
        // A value of 60 is the top of value tier 1, which the strike price test relies on for its
        // tier-one sword.
        for (const char* path : WEAPON_PRODUCTS) write(path, item("ItemDataTool", "武器", {{"value", 60}}));
        for (const char* folder : {"armor", "helmet", "gloves", "pants", "shoes", "necklace"}) {
            for (const char* tier : {"铁", "银", "金"}) {
                // The suffix follows from the folder, so helmet with 银 gives "helmet/银盔". The
                // chain ends in the necklace's suffix, which a folder added to the list without
                // its own branch would also get.
                const std::string suffix = std::string(folder) == "armor"    ? "甲"
                                           : std::string(folder) == "helmet" ? "盔"
                                           : std::string(folder) == "gloves" ? "手套"
                                           : std::string(folder) == "pants"  ? "裤"
                                           : std::string(folder) == "shoes"  ? "鞋"
                                                                             : "项链";
                // One equipment class serves all six folders. That is enough for the catalog,
                // which lists these products in all six categories.
                write(std::string("res://resources/equip/") + folder + "/" + tier + suffix,
                      item("ItemDataEquipHelmet", "护具", {{"value", 100}}));
            }
        }
        for (const char* m : {"silver", "gold", "diamond", "wood"})
            write(std::string("res://resources/items/") + m, item("ItemData", m, {{"stackable", true}}));
    }
    // Copies a file to the same relative path in the temporary folder. The parent folders are made
    // first because opening an output stream does not create them. The stream is a temporary, so
    // the file is closed and complete when the statement ends.
    void copy_packaged(const std::string& rel) {
        std::ifstream in(std::filesystem::path(saved_res_root) / rel);
        const std::filesystem::path out = std::filesystem::path(res_dir) / rel;
        std::filesystem::create_directories(out.parent_path());
        std::ofstream(out) << in.rdbuf();
    }
    void remove(const std::string& res_path) {
        std::filesystem::remove(std::filesystem::path(res_dir) / (res_path.substr(6) + ".json"));
        ResourceLoader::clear_cache();
    }
};

TEST_F(ForgeCatalogTest, EveryProductPresentGivesTwentyEightRecipesInCatalogOrder) {
    const auto recipes = ForgeCatalog::build_recipes();
    // Asserted because the lines below index up to 27. Weapons take 0 to 9, then each armour
    // folder takes three places in the order iron, silver, gold, which puts the gold necklace
    // last.
    ASSERT_EQ(recipes.size(), 28u);
    EXPECT_EQ(recipes[0]->id, "w_sword");
    EXPECT_EQ(recipes[9]->id, "w_fishing_rod");
    EXPECT_EQ(recipes[10]->id, "e_iron_armor");
    EXPECT_EQ(recipes[10]->display_name, "铁甲");
    EXPECT_EQ(recipes[27]->id, "e_gold_necklace");
    EXPECT_EQ(recipes[27]->base_item_path, "res://resources/equip/necklace/金项链");
    // Fresh records on every call.
    recipes[0]->coal_cost = 999;
    // The first record's coal was just set to 999. A second build must show 5 again, so callers
    // may change what they receive without affecting others.
    EXPECT_EQ(ForgeCatalog::build_recipes()[0]->coal_cost, 5);

    // All ten weapons are of the iron tier, so the other two tiers give an empty list, not an
    // error.
    EXPECT_EQ(ForgeCatalog::get_recipes_for(ForgeRecipe::WEAPON, ForgeRecipe::IRON).size(), 10u);
    EXPECT_TRUE(ForgeCatalog::get_recipes_for(ForgeRecipe::WEAPON, ForgeRecipe::SILVER).empty());
    EXPECT_TRUE(ForgeCatalog::get_recipes_for(ForgeRecipe::WEAPON, ForgeRecipe::GOLD).empty());
    EXPECT_EQ(ForgeCatalog::get_recipes_for(ForgeRecipe::GLOVES, ForgeRecipe::SILVER).front()->id, "e_silver_gloves");
    // An empty id and an unknown one both give null, so callers have to test the result.
    EXPECT_EQ(ForgeCatalog::get_recipe_by_id(""), nullptr);
    EXPECT_EQ(ForgeCatalog::get_recipe_by_id("w_nothing"), nullptr);
}

TEST_F(ForgeCatalogTest, HelmetCostsByTier) {
    struct Case {
        const char* id;
        int64_t coal, wood, extra;
        const char* extra_path;
        int64_t gold, diamond;
    };
    // The iron and silver helmets pay their own metal as the extra material. The gold one pays 2
    // iron there, and its 5 gold and 1 diamond go into the separate bonus and diamond costs.
    const Case cases[] = {
        {"e_iron_helmet", 4, 10, 7, ForgeCatalog::IRON, 0, 0},
        {"e_silver_helmet", 4, 12, 5, ForgeCatalog::SILVER, 0, 0},
        {"e_gold_helmet", 5, 14, 2, ForgeCatalog::IRON, 5, 1},
    };
    for (const Case& c : cases) {
        // Looked up by id and asserted, since the checks below dereference it.
        const auto r = ForgeCatalog::get_recipe_by_id(c.id);
        ASSERT_NE(r, nullptr) << c.id;
        EXPECT_EQ(r->coal_cost, c.coal) << c.id;
        EXPECT_EQ(r->wood_cost, c.wood) << c.id;
        EXPECT_EQ(r->extra_material_cost, c.extra) << c.id;
        EXPECT_EQ(r->extra_material_path, c.extra_path) << c.id;
        EXPECT_EQ(r->bonus_material_cost, c.gold) << c.id;
        EXPECT_EQ(r->diamond_material_cost, c.diamond) << c.id;
        // The bonus path and its cost go together: the path is empty exactly when the cost is 0.
        EXPECT_EQ(r->bonus_material_path.empty(), c.gold == 0) << c.id;
        EXPECT_EQ(r->get_category_name(), "头盔");
    }
    const auto weapon = ForgeCatalog::get_recipe_by_id("w_dagger");
    ASSERT_NE(weapon, nullptr);
    // A weapon has no bonus or diamond cost, and no entry appears for either.
    EXPECT_EQ(ForgeInventoryUtil::get_recipe_cost_entries(weapon.get()).size(), 3u); // coal, wood, iron
    EXPECT_EQ(weapon->get_tier_name(), "铁质");
}

TEST_F(ForgeCatalogTest, ARecipeIsListedOnlyWhenItsProductLoadsAsItsKind) {
    remove("res://resources/tools/weapons/bow");
    // The file exists and loads, but as equipment where a tool is needed, so its presence alone
    // does not list the recipe. The remove on the next line clears the cache for this write too.
    write("res://resources/tools/pickaxe", item("ItemDataEquipHelmet", "不是镐"));
    remove("res://resources/equip/helmet/银盔");
    const auto recipes = ForgeCatalog::build_recipes();
    // A missing weapon, a weapon of the wrong class and a missing helmet leave 28 - 3 = 25. The
    // iron and gold helmets stay, so one missing tier does not drop its category.
    EXPECT_EQ(recipes.size(), 25u);
    for (const auto& r : recipes) {
        EXPECT_NE(r->id, "w_bow");
        EXPECT_NE(r->id, "w_pickaxe");
        EXPECT_NE(r->id, "e_silver_helmet");
    }
    EXPECT_EQ(ForgeCatalog::get_recipe_by_id("w_bow"), nullptr);
}

TEST_F(ForgeCatalogTest, MalformedRowsAreLeftOut) {
    // Only the sword row and the iron helmet are sound. The dagger has text for coal and no path,
    // one row is a bare string, and the axe's path climbs out of the resource folder with "..".
    // The armour triples are coal, metal and wood, so the silver one asks for -5 silver. The gold
    // one gives no gold or diamond amounts.
    Json table = {{"weapons", Json::array({Json{{"key", "sword"},
                                                {"display_name", "长剑"},
                                                {"base_item_path", "res://resources/tools/weapons/sword"},
                                                {"coal", 5},
                                                {"iron", 12},
                                                {"wood", 18}},
                                           Json{{"key", "dagger"}, {"coal", "many"}}, Json("not a row"),
                                           Json{{"key", "axe"},
                                                {"display_name", "斧头"},
                                                {"base_item_path", "res://../outside"},
                                                {"coal", 1},
                                                {"iron", 1},
                                                {"wood", 1}}})},
                  {"armour", Json::array({Json{{"category", "HELMET"},
                                               {"folder", "helmet"},
                                               {"suffix", "盔"},
                                               {"iron", {4, 7, 10}},
                                               {"silver", {4, -5, 12}},
                                               {"gold", {5, 2, 14}}}})}};
    // Replaces the packaged table that the set-up copied in. The cache is cleared afterwards so
    // that the new table is read.
    write(ForgeCatalog::TABLE_PATH, table);
    ResourceLoader::clear_cache();
    const auto recipes = ForgeCatalog::build_recipes();
    ASSERT_EQ(recipes.size(), 2u);
    EXPECT_EQ(recipes[0]->id, "w_sword");
    // The iron tier survives although silver and gold of the same row are rejected, so armour is
    // judged tier by tier, not row by row.
    EXPECT_EQ(recipes[1]->id, "e_iron_helmet");
}

TEST_F(ForgeCatalogTest, AnEnhanceTargetWithoutASoundRowCannotBeReached) {
    // Four rows for three targets: +1 is sound, +2 has text for coins, +3 has a success rate of
    // 1.7, above certainty, and the last repeats +1 at no cost.
    Json rows = Json::array();
    rows.push_back({{"target", 1},
                    {"magic_cores", 1},
                    {"coins", 10000},
                    {"success_rate", 1.0},
                    {"failure_level_drop", 0},
                    {"break_rate", 0.0}});
    rows.push_back({{"target", 2},
                    {"magic_cores", 2},
                    {"coins", "many"},
                    {"success_rate", 1.0},
                    {"failure_level_drop", 0},
                    {"break_rate", 0.0}});
    rows.push_back({{"target", 3},
                    {"magic_cores", 3},
                    {"coins", 40000},
                    {"success_rate", 1.7},
                    {"failure_level_drop", 0},
                    {"break_rate", 0.0}});
    rows.push_back({{"target", 1},
                    {"magic_cores", 0},
                    {"coins", 0},
                    {"success_rate", 1.0},
                    {"failure_level_drop", 0},
                    {"break_rate", 0.0}}); // a second row for +1
    // Written before the economy is first asked in this test, with the cache cleared after it, so
    // the checks below see these rows.
    write(EnhanceEconomy::TABLE_PATH, Json{{"levels", rows}});
    ResourceLoader::clear_cache();
    EXPECT_TRUE(EnhanceEconomy::has_level(1));
    EXPECT_EQ(EnhanceEconomy::get_gold_cost(1), 10000); // the first row of a target holds
    // Targets 2 and 3 have a rejected row and 4 has none, and they must behave alike.
    for (int64_t target : {2, 3, 4}) {
        EXPECT_FALSE(EnhanceEconomy::has_level(target)) << target;
        // Preview and attempt take the level the item stands at, so reaching +3 is asked for as 2.
        EXPECT_FALSE(EnhanceService::get_level_preview(target - 1).can_enhance) << target;
        // No free attempt: nothing is drawn and the level stays.
        const auto a = EnhanceService::try_enhance_from(target - 1);
        // FAIL_DROP also serves as the answer for an attempt that cannot be made. The level tells
        // the cases apart: for target 3 it stays at 2 instead of falling.
        EXPECT_EQ(a.result, EnhanceService::Result::FAIL_DROP) << target;
        EXPECT_EQ(a.new_level, target - 1) << target;
    }
    EXPECT_FALSE(EnhanceService::can_afford({}, 2));
}

// Both a node, so that it can sit in the scene tree, and a loot roller, so that it can say what is
// boss equipment. Pricing needs only that question, so the two rolls return null. An item is
// recognised by its template path, and a null item is not boss equipment.
struct FakeExclusiveLoot : Node, ExclusiveLootRoller {
    std::string boss_path;
    std::shared_ptr<ItemData> try_roll_for_enemy(Enemy*, double) override { return nullptr; }
    bool is_boss_equipment_item(const ItemData* item) const override {
        return item != nullptr && item->get_template_path() == boss_path;
    }
    std::shared_ptr<ItemData> roll_guaranteed_boss_equipment(Enemy*) override { return nullptr; }
};

TEST_F(ForgeCatalogTest, StrikePricesFollowValueTierAndBossProducts) {
    struct Value {
        int64_t value;
        int tier;
    };
    // The values lie on both sides of each tier limit: 60 and 61, 150 and 151, 350 and 351. The
    // upper limits therefore belong to the lower tier.
    const Value values[] = {{0, 1}, {60, 1}, {61, 2}, {150, 2}, {151, 3}, {350, 3}, {351, 4}};
    for (const Value& v : values) {
        // The same path is rewritten for every value, so the cache has to be cleared each time or
        // the first value could be read again.
        write("res://resources/tools/priced", item("ItemDataTool", "价", {{"value", v.value}}));
        ResourceLoader::clear_cache();
        const ForgeRecipe r{"w_priced", "res://resources/tools/priced", true};
        EXPECT_EQ(ForgeEconomy::get_recipe_value_tier(&r), v.tier) << v.value;
    }
    // A value of 200 falls within 151 to 350, tier 3. The boss product's 999 is tier 4, and `gone`
    // names a product that is deliberately not written.
    write("res://resources/tools/tier3", item("ItemDataTool", "三", {{"value", 200}}));
    write("res://resources/tools/boss", item("ItemDataTool", "王", {{"value", 999}}));
    const ForgeRecipe tier3{"w_t3", "res://resources/tools/tier3", true};
    const ForgeRecipe tier1{"w_t1", "res://resources/tools/weapons/sword", true};
    const ForgeRecipe boss{"w_boss", "res://resources/tools/boss", true};
    const ForgeRecipe gone{"w_gone", "res://resources/tools/gone", true};

    SceneTree tree;
    auto loot = std::make_unique<FakeExclusiveLoot>();
    // The name and the boss path are set while `loot` still owns the node. After the move into the
    // tree the pointer is null and must not be used.
    loot->set_name("ExclusiveLootTables");
    loot->boss_path = "res://resources/tools/boss";
    tree.get_root()->add_child(std::move(loot));

    struct Price {
        int64_t quenches;
        const ForgeRecipe* recipe;
        int64_t coins;
    };
    // Without quenches the prices are 8 per tier: 8, 24 and 32. With quenches they are 25 per tier
    // and quench, so tier 3 at 2 quenches is 25 * 3 * 2 = 150. The boss product costs more, 2250 /
    // 15 = 150 a quench instead of 100. A negative count is priced as 0, and a missing product or
    // recipe as tier 1.
    const Price prices[] = {{0, &tier3, 24}, {2, &tier3, 150},  {-3, &tier3, 24}, {0, &tier1, 8},
                            {1, &tier1, 25}, {15, &tier1, 375}, {0, &boss, 32},   {15, &boss, 2250},
                            {0, &gone, 8},   {0, nullptr, 8},   {4, nullptr, 100}};
    for (const Price& p : prices)
        EXPECT_EQ(ForgeEconomy::get_strike_coin_cost(p.quenches, p.recipe), p.coins)
            << p.quenches << " " << (p.recipe ? p.recipe->id : "none");
    // The answer comes from the fake loot node in the tree. A null recipe is simply not exclusive,
    // so callers may ask before one is chosen.
    EXPECT_TRUE(ForgeEconomy::is_boss_exclusive_recipe(&boss));
    EXPECT_FALSE(ForgeEconomy::is_boss_exclusive_recipe(&tier3));
    EXPECT_FALSE(ForgeEconomy::is_boss_exclusive_recipe(nullptr));
}

} // namespace
