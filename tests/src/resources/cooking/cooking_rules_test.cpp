// The recipe list, cooking XP, paying across inventories, the cooking level and its record, and the
// values of ingredients and dishes.
#include <limits>
#include <set>

#include "engine/scene/scene_tree.hpp"
#include "src/resources/cooking/cooking_food_economy.hpp"
#include "src/resources/cooking/ingredient_food_economy.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/items/game_item_kinds.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/pets/item_data_pet_food.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/profile_number_read.hpp"
#include "src/scenes/ui/inventory/inventory_trade_rules.hpp"
#include "src/scenes/ui/item_tooltip/item_tooltip.hpp"
#include "tests/src/resources/cooking/cooking_test_support.hpp"

using namespace cooking_test;

namespace {
// Uses EXPECT because ASSERT cannot be used in a function that returns a value. An unknown id is
// therefore reported here, and the caller still receives null.
CookingRecipeRef recipe(const char* id) {
    CookingRecipeRef r = CookingCatalog::get_recipe_by_id(id);
    EXPECT_NE(r, nullptr) << id;
    return r;
}
} // namespace

// Takes the list twice and compares pointers as well as ids: the order must be the same, but each
// recipe must be a new object, so the two lists share none. Collecting the ids in a set catches
// duplicates, because 36 entries with one repeated id would leave only 35.
TEST_F(KitchenWorld, EveryRecipeYieldsOnePackagedStackableDishAndIsBuiltAfresh) {
    const auto first = CookingCatalog::get_all_recipes();
    const auto second = CookingCatalog::get_all_recipes();
    ASSERT_EQ(first.size(), 36u);
    std::set<std::string> ids;
    for (size_t i = 0; i < first.size(); ++i) {
        const CookingRecipe& r = *first[i];
        ids.insert(r.id);
        ASSERT_NE(r.result_item, nullptr) << r.id;
        EXPECT_TRUE(r.result_item->stackable) << r.id;
        EXPECT_EQ(r.result_amount, 1) << r.id;
        for (const CookingIngredient& ing : r.ingredients) {
            ASSERT_NE(ing.item_data, nullptr) << r.id;
            EXPECT_TRUE(IngredientFoodEconomy::is_ingredient(ing.item_data.get())) << r.id;
        }
        // Every dish but the pet delicacy is a food.
        if (r.id != "pet_delicacy") {
            EXPECT_NE(dynamic_cast<ItemDataFood*>(r.result_item.get()), nullptr) << r.id;
        }
        EXPECT_NE(first[i], second[i]);
        EXPECT_EQ(first[i]->id, second[i]->id);
    }
    EXPECT_EQ(ids.size(), 36u);
}

// XP scales with the number of dishes: 11 for one beef steak, 110 for ten. A zero or negative
// count earns 0 and never a negative amount, and a null recipe earns 0 too.
TEST_F(KitchenWorld, CookXpGrowsWithUnlockLevelEntriesAndExtraUnits) {
    struct Case {
        const char* id;
        int64_t times;
        int64_t xp;
    };
    for (const Case& c : {Case{"beef_steak", 1, 11}, Case{"honey_meat", 1, 23}, Case{"pet_delicacy", 1, 53},
                          Case{"imperial_feast", 1, 344}, Case{"complete_tonic_soup", 1, 539},
                          Case{"beef_steak", 10, 110}, Case{"beef_steak", 0, 0}, Case{"beef_steak", -3, 0}})
        EXPECT_EQ(CookingCatalog::get_recipe_cook_xp(recipe(c.id).get(), c.times), c.xp) << c.id << " x" << c.times;
    EXPECT_EQ(CookingCatalog::get_recipe_cook_xp(nullptr, 1), 0);
}

TEST_F(KitchenWorld, UnlocksFollowTheCookingLevelAndSayWhatIsMissing) {
    // Level 7 lies between the levels these recipes need: the power steak is open, while the
    // spirit surge soup and the feast, which asks for 50, are still closed. The reason text is
    // empty exactly when the recipe is open, and it names both the needed and the current level
    // when it is not.
    cooking()->apply_record(Json{{"level", 7}, {"xp", 0}});
    const auto feast = recipe("imperial_feast");
    EXPECT_FALSE(CookingCatalog::is_recipe_unlocked(feast.get()));
    EXPECT_EQ(CookingCatalog::get_recipe_unlock_block_reason(feast.get()), "需厨艺 Lv.50（当前 Lv.7）");
    EXPECT_TRUE(CookingCatalog::is_recipe_unlocked(recipe("power_steak").get()));
    EXPECT_EQ(CookingCatalog::get_recipe_unlock_block_reason(recipe("power_steak").get()), "");
    EXPECT_FALSE(CookingCatalog::is_recipe_unlocked(recipe("spirit_surge_soup").get()));
    EXPECT_EQ(CookingCatalog::get_recipe_unlock_block_reason(nullptr), "未知菜谱");
    // An id the unlock table does not hold needs level 1.
    CookingRecipe custom;
    custom.id = "not_in_the_table";
    EXPECT_EQ(CookingCatalog::get_recipe_unlock_level(&custom), 1);
}

// One honey meat takes 1 pork and 1 carrot. The two inventories hold 7 pork but only 3 carrots, so
// three dishes can be paid and a fourth fails on the carrots alone. Paying for three empties the
// box of its 2 pork first and takes the third from the bag, leaving 4 there.
TEST_F(KitchenWorld, PayingTakesFromTheFirstSourceBeforeTheNext) {
    auto box = make_inventory(4), bag = make_inventory(4);
    put(box, 0, CookingCatalog::PORK, 2);
    put(bag, 1, CookingCatalog::PORK, 5);
    put(bag, 2, CookingCatalog::CARROT, 3);
    const auto honey = recipe("honey_meat");
    const CookingCatalog::InventoryList sources{box, bag};
    EXPECT_TRUE(CookingCatalog::can_pay_recipe_times_sources(sources, honey.get(), 3));
    EXPECT_FALSE(CookingCatalog::can_pay_recipe_times_sources(sources, honey.get(), 4));
    // The whole cost must be checked before anything is removed. Otherwise the pork would already
    // be gone when the carrots ran out.
    EXPECT_FALSE(CookingCatalog::pay_recipe_times_sources(sources, honey.get(), 4));
    EXPECT_EQ(count(bag, CookingCatalog::PORK), 5) << "a refused pay takes nothing";
    ASSERT_TRUE(CookingCatalog::pay_recipe_times_sources(sources, honey.get(), 3));
    EXPECT_EQ(count(box, CookingCatalog::PORK), 0);
    EXPECT_EQ(count(bag, CookingCatalog::PORK), 4);
    EXPECT_EQ(count(bag, CookingCatalog::CARROT), 0);
    EXPECT_FALSE(CookingCatalog::can_pay_recipe_times_sources({}, honey.get(), 1));
}

// The expected costs fit 160 x (level + 1). From level 1, a grant of 1000 pays 320 and 480 and
// leaves 200 at level 3. From level 5, 5001 pays 960, 1120, 1280 and 1440 and leaves 201 at level
// 9. At level 100 nothing more is gained, and XP stops at 16159, one short of the 16160 the next
// level would cost.
TEST_F(KitchenWorld, GrantsCrossLevelsAndStopAtTheCap) {
    struct Case {
        int64_t level, xp, grant;
        int64_t want_level, want_xp, gained;
    };
    for (const Case& c :
         {Case{1, 0, 1000, 3, 200, 2}, Case{99, 15990, 20, 100, 10, 1}, Case{100, 16150, 100, 100, 16159, 0},
          Case{5, 5000, 1, 9, 201, 4}, Case{3, 40, 0, 3, 40, 0}}) {
        cooking()->apply_record(Json{{"level", c.level}, {"xp", c.xp}});
        int changes = 0;
        cooking()->cooking_changed.connect([&](int64_t, int64_t, int64_t) { ++changes; }, cooking());
        EXPECT_EQ(cooking()->grant_cook_xp(c.grant), c.gained) << c.level << "/" << c.xp << " +" << c.grant;
        EXPECT_EQ(cooking()->get_level(), c.want_level);
        EXPECT_EQ(cooking()->get_xp(), c.want_xp);
        // One signal per grant, however many levels it crosses, and none for a grant of 0.
        EXPECT_EQ(changes, c.grant > 0 ? 1 : 0);
        // The handler refers to this pass's local counter, so it has to go before the counter
        // does.
        cooking()->cooking_changed.disconnect_all();
        if (c.grant > 0) {
            // The grant itself must have written the record to the profile. The default of -1
            // makes a missing key fail the check, as no expected value is negative.
            const Json saved = store()->get_profile()[CookingManager::PROFILE_KEY];
            EXPECT_EQ(saved.value("level", -1), c.want_level);
            EXPECT_EQ(saved.value("xp", -1), c.want_xp);
        }
    }
    // Level 0 costs the same as level 1, so levels below the first are read as the first.
    EXPECT_EQ(cooking()->xp_required_for_next_level(0), 320);
    EXPECT_EQ(cooking()->xp_required_for_next_level(10), 1760);
    EXPECT_EQ(cooking()->xp_required_for_next_level(99), 16000);
}

// Loading corrects the record but grants no levels: 5000 XP at level 5 stays as it is, although
// the next level costs 960, and only a later grant turns it into levels. Levels are held to 1
// through 100, negative XP becomes 0, and XP at the cap is held to 16159. A value of the wrong
// type, a missing key or a record that is no object falls back to level 1 and 0 XP.
TEST_F(KitchenWorld, TheStoredRecordIsReadByItsRulesAndSurvivesARestart) {
    struct Case {
        Json record;
        int64_t level, xp;
    };
    const Case cases[] = {{Json{{"level", 5}, {"xp", 5000}}, 5, 5000},
                          {Json{{"level", 0}, {"xp", -7}}, 1, 0},
                          {Json{{"level", 500}, {"xp", 99999}}, 100, 16159},
                          {Json{{"level", "high"}, {"xp", 1.5e300}}, 1, ProfileNumberRead::MAX_AMOUNT},
                          {Json::array({1, 2}), 1, 0},
                          {Json{{"xp", 12}}, 1, 12}};
    for (const Case& c : cases) {
        cooking()->apply_record(c.record);
        EXPECT_EQ(cooking()->get_level(), c.level) << c.record.dump();
        EXPECT_EQ(cooking()->get_xp(), c.xp) << c.record.dump();
    }
    cooking()->apply_record(Json{{"level", 4}, {"xp", 10}});
    // 10 + 11 stays below the 800 that level 4 costs, so the restart has to restore the XP as well
    // as the level. The grant is what saves the record.
    cooking()->grant_cook_xp(11);
    quit();
    start();
    EXPECT_EQ(cooking()->get_level(), 4);
    EXPECT_EQ(cooking()->get_xp(), 21);
}

// The five rarities are worth 3, 6, 12, 26 and 52. A seed gets its own type label but is valued on
// the same scale. Coal is no ingredient, so both labels are empty, yet it still gets 6, the value
// that an unknown rarity name or tier also falls back to.
TEST(IngredientFoodEconomyTest, TiersLabelsAndValuesGoByTheExactItemPath) {
    struct Case {
        const char* path;
        const char* type;
        const char* detail;
        int64_t value;
    };
    for (const Case& c :
         {Case{CookingCatalog::WHEAT, "食材", "食材 · 普通", 6}, Case{CookingCatalog::ONION, "食材", "食材 · 少见", 12},
          Case{CookingCatalog::LETTUCE, "食材", "食材 · 稀有", 26},
          Case{CookingCatalog::EGG, "食材", "食材 · 极稀有", 52},
          Case{CookingCatalog::RED_MUSHROOM, "食材", "食材 · 遍地", 3},
          Case{"res://resources/items/farm/小麦种子", "种子", "种子 · 遍地", 3},
          Case{"res://resources/items/coal", "", "", 6}}) {
        auto it = item(c.path);
        ASSERT_NE(it, nullptr) << c.path;
        EXPECT_EQ(IngredientFoodEconomy::get_type_label(it.get()), c.type) << c.path;
        EXPECT_EQ(IngredientFoodEconomy::get_type_detail_label(it.get()), c.detail) << c.path;
        EXPECT_EQ(IngredientFoodEconomy::value_for_ingredient(it.get()), c.value) << c.path;
    }
    // A run-time copy without a path matches nothing.
    auto copy = std::make_shared<ItemData>(*item(CookingCatalog::EGG));
    EXPECT_FALSE(IngredientFoodEconomy::is_ingredient(copy.get()));
    EXPECT_EQ(IngredientFoodEconomy::value_for_rarity_name("极稀有"), 52);
    EXPECT_EQ(IngredientFoodEconomy::value_for_rarity_name("传说"), 6);
    EXPECT_EQ(IngredientFoodEconomy::value_for_tier(9), 6);
}

TEST(CookingFoodEconomyTest, DishesAreWorthTheirIngredientsTimesAMarkup) {
    // 烤全鸡 heals 60 flat: 78 x (1.12 + 0.1 + 60/450) = 105.56; 琼浆御汤 heals 50/s for 5 s: 131 x 1.90.
    struct Case {
        const char* path;
        int64_t value;
    };
    for (const Case& c : {Case{"res://resources/items/food/烤全鸡", 106},
                          Case{"res://resources/items/food/琼浆御汤", 249}, Case{"res://resources/items/food/粽子", 5}})
        EXPECT_EQ(CookingFoodEconomy::value_for_item(item(c.path).get()), c.value) << c.path;
    // A pathless copy of a dish is priced by the recipe of its name.
    auto copy = std::make_shared<ItemDataFood>(
        *std::dynamic_pointer_cast<ItemDataFood>(item("res://resources/items/food/烤全鸡")));
    EXPECT_EQ(CookingFoodEconomy::value_for_item(copy.get()), 106);
    EXPECT_EQ(CookingFoodEconomy::value_for_item(nullptr), 0);
    // Two mushrooms (material 6) for a dish of no effect: the floor of 8, not 7.
    CookingRecipe plain;
    plain.ingredients = {{item(CookingCatalog::RED_MUSHROOM), 1}, {item(CookingCatalog::BLUE_MUSHROOM), 1}};
    // Coal is not food, so the result adds no healing share and only the material and the basic
    // markup count.
    plain.result_item = item("res://resources/items/coal");
    EXPECT_EQ(CookingFoodEconomy::value_for_recipe(&plain), 8);
    // 7.9 s of heal over time counts 7 whole seconds; a non-finite share counts nothing.
    ItemDataFood soup;
    soup.heal_per_sec = 50;
    soup.hot_duration_sec = 7.9;
    // 50 x 7 = 350 would be a share of 350/350 = 1.0, so this shows the upper limit of 0.22. The
    // next case, 2 x 7 = 14, stays below the limit and shows the plain division by 350.
    EXPECT_DOUBLE_EQ(CookingFoodEconomy::effect_premium(&soup), 0.22);
    soup.heal_per_sec = 2;
    EXPECT_DOUBLE_EQ(CookingFoodEconomy::effect_premium(&soup), 14.0 / 350.0);
    soup.heal_per_sec = 0;
    // The heal over time is set to 0 first, so the NaN share is the only effect left. If it were
    // added in, the whole price would become NaN.
    soup.heal_percent = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ(CookingFoodEconomy::effect_premium(&soup), 0.0);
}

TEST(CookingFoodEconomyTest, PetFoodIsPricedByTheXpItFeeds) {
    // The recipe of 1 chicken, 1 fish meat, 2 wheat and 1 egg (material 116; markup 1.12 + 0.3 + 0.06) plus
    // the pet food's share xp / 400 held to 0.08 .. 0.35; pet food no recipe makes: xp x 0.75, at least 8.
    const CookingRecipeRef delicacy = CookingCatalog::get_recipe_by_id("pet_delicacy");
    ASSERT_NE(delicacy, nullptr);
    // The item kinds the game installs at start-up, taken out again when the test ends.
    struct GameKinds {
        GameKinds() { GameItemKinds::install(); }
        ~GameKinds() {
            ItemDisplay::set_kinds(nullptr);
            ItemTooltip::set_sources(nullptr);
        }
    } installed;
    auto pet_food = [](int64_t xp) {
        auto food = std::make_shared<ItemDataPetFood>();
        food->pet_xp_amount = xp;
        return food;
    };
    struct Case {
        const char* what;
        std::shared_ptr<ItemData> made_by_the_recipe; // priced as that recipe's result
        std::shared_ptr<ItemData> item;               // priced on its own
        int64_t value;
    };
    // With the recipe, 120 XP adds 120/400 = 0.3, so 116 x 1.78 = 206.48 gives 206. Without one,
    // 50 x 0.75 = 37.5 gives 38, and 4 x 0.75 = 3 is raised to 8. The 212 is the recipe price with
    // the share at its limit: 116 x (1.48 + 0.35) = 212.28.
    const Case cases[] = {
        {"a 120 XP recipe food", pet_food(120), nullptr, 206},
        {"a 50 XP pet food no recipe makes", nullptr, pet_food(50), 38},
        {"a 4 XP pet food no recipe makes", nullptr, pet_food(4), 8},
        {"宠物口粮", nullptr, item("res://resources/items/pets/food/宠物口粮"), 38},
        {"灵宠珍馐", nullptr, item("res://resources/items/pets/food/灵宠珍馐"), 212},
        {"神宠琼筵", nullptr, item("res://resources/items/pets/food/神宠琼筵"), 600},
    };
    for (const Case& c : cases) {
        if (c.made_by_the_recipe) {
            // Works on a copy, so putting in another result leaves the shared recipe as it was for
            // the next case.
            CookingRecipe recipe = *delicacy;
            recipe.result_item = c.made_by_the_recipe;
            EXPECT_EQ(CookingFoodEconomy::value_for_recipe(&recipe), c.value) << c.what;
            continue;
        }
        ASSERT_NE(c.item, nullptr) << c.what;
        EXPECT_EQ(CookingFoodEconomy::value_for_item(c.item.get()), c.value) << c.what;
        // What a shop pays for it and what the elder asks for one.
        EXPECT_EQ(ItemDisplay::get_value(c.item.get()), c.value) << c.what;
        // The slot holds one unit but the price is asked for three, so the amount has to come from
        // the argument: 3 x 38 = 114 for a food worth 38.
        SlotData one(c.item, 1);
        EXPECT_EQ(InventoryTradeRules::trade_line_price(&one, 3), 3 * c.value) << c.what;
    }
}

// The pot's line for a pet food names the experience the food itself gives, in Chinese and in English:
// one source (the food's template) for what the line promises and what feeding gives.
TEST_F(KitchenWorld, APetFoodsLineNamesTheExperienceTheFoodGives) {
    CookingRecipeRef delicacy = recipe("pet_delicacy");
    ASSERT_NE(delicacy, nullptr);
    const auto* food = dynamic_cast<const ItemDataPetFood*>(delicacy->result_item.get());
    ASSERT_NE(food, nullptr);
    // Read from the food instead of written as a number, so the test still holds when the
    // template's XP is changed.
    const std::string xp = std::to_string(food->xp_per_unit());
    EXPECT_NE(delicacy->get_localized_description().find("宠物+" + xp + "经验"), std::string::npos)
        << delicacy->get_localized_description();
    SceneTree tree;
    auto* locale = tree.get_root()->add_child(std::make_unique<LocaleManager>());
    // The Chinese line has to be checked before this switch. The same recipe object is then asked
    // again, so its description must follow the locale at the time of the call and not the one it
    // was built under.
    locale->set_locale("en");
    EXPECT_NE(delicacy->get_localized_description().find("pet +" + xp + " XP"), std::string::npos)
        << delicacy->get_localized_description();
}
