/*
 * Defines the cooking recipes and the rules for unlocking them, paying for them and earning
 * experience from them. Constant rows hold ids, texts, resource paths and amounts;
 * get_all_recipes() turns them into new recipe objects with loaded items, and the lookup by id
 * searches that result. Unlock levels sit in a second table, joined to the rows by recipe id. The
 * payment functions for a single inventory forward to the versions that take several sources,
 * where the full check runs before anything is consumed. Payment does not look at the cooking
 * level, so a caller must test the unlock separately.
 */
#include "src/resources/cooking/cooking_catalog.hpp"

#include <algorithm>
#include <map>

#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/cooking/cooking_manager.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/pets/item_data_pet_food.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

// A recipe without a result item yields an empty texture reference, so a caller must allow for a
// missing picture.
Ref<Texture2D> CookingRecipe::get_preview_texture() const {
    return result_item ? ItemDisplay::get_texture(result_item.get()) : Ref<Texture2D>();
}
// The stored name is itself the key handed to the translation lookup, so renaming a dish in the
// table also changes the key its translations must use.
std::string CookingRecipe::get_localized_display_name() const { return LocaleManager::tr(display_name); }
// A pet food's line names the experience it gives from the food's own template ("{0}"), so the pot never
// promises another amount than feeding gives.
std::string CookingRecipe::get_localized_description() const {
    // A dynamic_cast of a null pointer gives null, so a recipe without a result item takes the
    // plain translation below, as does a result that is not pet food.
    if (const auto* food = dynamic_cast<const ItemDataPetFood*>(result_item.get()))
        return LocaleManager::tr_fmt(description, {std::to_string(food->xp_per_unit())});
    return LocaleManager::tr(description);
}

namespace CookingCatalog {
namespace {
// One ingredient of a row: the item's resource path and the units needed for a single dish.
// Batches multiply the amount later.
struct Need {
    const char* path;
    int64_t amount;
};
// Holds only text, paths and numbers, so building the table loads no items. That work waits until
// get_all_recipes() walks the rows.
struct RecipeRow {
    const char* id;
    const char* name;
    std::vector<Need> needs;
    const char* result;
    const char* description;
};

// The table is a function-local static, built on the first call and shared afterwards, which
// avoids depending on the initialisation order of globals in other source files. Row order is the
// order in which get_all_recipes() returns the recipes.
const std::vector<RecipeRow>& rows() {
    // Amounts appear twice in a row: as numbers in the needs, which payment and experience use,
    // and as words in the description, which is only shown. Change both together, and keep ids
    // stable because the unlock table refers to them. For instance, royal_broth asks for 2 BEEF in
    // its needs and names the same 2 in its text.
    static const std::vector<RecipeRow> table = {
        {"beef_steak",
         "烤牛排",
         {{BEEF, 1}},
         "res://resources/items/food/烤牛排",
         "1份牛肉 → 1份烤牛排（恢复50生命值）"},
        {"pork_chop",
         "烤猪排",
         {{PORK, 1}},
         "res://resources/items/food/烤猪排",
         "1份猪肉 → 1份烤猪排（恢复50生命值）"},
        {"mutton_chop",
         "烤羊排",
         {{MUTTON, 1}},
         "res://resources/items/food/烤羊排",
         "1份羊肉 → 1份烤羊排（恢复50生命值）"},
        {"mystery_meat_grill",
         "怪肉排",
         {{UNKNOWN_MEAT, 1}},
         "res://resources/items/food/怪肉排",
         "1份未知的肉块 → 1份怪肉排（恢复45生命值）"},
        {"grilled_fish", "烤鱼", {{FISH, 1}}, "res://resources/items/food/烤鱼", "1份鱼肉 → 1份烤鱼（恢复55生命值）"},
        {"roast_chicken",
         "烤全鸡",
         {{CHICKEN, 1}, {EGG, 1}},
         "res://resources/items/food/烤全鸡",
         "1份鸡肉 + 1颗鸡蛋 → 1份烤全鸡（恢复60生命值）"},
        {"honey_meat",
         "蜜汁烤肉",
         {{PORK, 1}, {CARROT, 1}},
         "res://resources/items/food/蜜汁烤肉",
         "1份猪肉 + 1根胡萝卜 → 1份蜜汁烤肉（恢复+敏捷）"},
        {"red_soup",
         "红蘑菇猪肉汤",
         {{PORK, 1}, {RED_MUSHROOM, 1}},
         "res://resources/items/food/红蘑菇猪肉汤",
         "1份猪肉 + 1份红色蘑菇 → 1份红蘑菇猪肉汤（持续恢复）"},
        {"blue_soup",
         "蓝蘑菇猪肉汤",
         {{PORK, 1}, {BLUE_MUSHROOM, 1}},
         "res://resources/items/food/蓝蘑菇猪肉汤",
         "1份猪肉 + 1份蓝色蘑菇 → 1份蓝蘑菇猪肉汤（持续恢复）"},
        {"veggie_soup",
         "蔬菜浓汤",
         {{CARROT, 1}, {POTATO, 1}},
         "res://resources/items/food/蔬菜浓汤",
         "1根胡萝卜 + 1颗土豆 → 1份蔬菜浓汤（持续恢复）"},
        {"mushroom_soup",
         "蘑菇浓汤",
         {{RED_MUSHROOM, 1}, {BLUE_MUSHROOM, 1}},
         "res://resources/items/food/蘑菇浓汤",
         "1份红色蘑菇 + 1份蓝色蘑菇 → 1份蘑菇浓汤（持续恢复）"},
        {"power_steak",
         "力量战斧牛排",
         {{BEEF, 1}, {ONION, 1}},
         "res://resources/items/food/力量战斧牛排",
         "1份牛肉 + 1颗洋葱 → 力量战斧牛排（攻击力提升）"},
        {"agility_salad",
         "敏捷田园沙拉",
         {{LETTUCE, 1}, {TOMATO, 1}, {EGG, 1}},
         "res://resources/items/food/敏捷田园沙拉",
         "1份生菜 + 1颗番茄 + 1颗鸡蛋 → 敏捷田园沙拉（移速提升）"},
        {"toughness_stew",
         "坚韧炖牛肉",
         {{BEEF, 1}, {ONION, 1}, {TOMATO, 1}},
         "res://resources/items/food/坚韧炖牛肉",
         "1份牛肉 + 1颗洋葱 + 1颗番茄 → 坚韧炖牛肉（减免伤害）"},
        {"spirit_surge_soup",
         "灵涌鱼汤",
         {{FISH, 1}, {LETTUCE, 1}, {ONION, 1}, {RED_MUSHROOM, 1}},
         "res://resources/items/food/灵涌鱼汤",
         "1份鱼肉 + 1份生菜 + 1颗洋葱 + 1份红色蘑菇 → 灵涌鱼汤（技能冷却缩短）"},
        {"sacred_feast",
         "神圣盛宴",
         {{BEEF, 1}, {PORK, 1}, {LETTUCE, 1}, {TOMATO, 1}, {EGG, 1}},
         "res://resources/items/food/神圣盛宴",
         "1份牛肉 + 1份猪肉 + 1份生菜 + 1颗番茄 + 1颗鸡蛋 → 神圣盛宴（全面强化）"},
        {"royal_broth",
         "琼浆御汤",
         {{BEEF, 2}, {MUTTON, 1}, {LETTUCE, 1}, {TOMATO, 1}, {ONION, 1}, {RED_MUSHROOM, 1}},
         "res://resources/items/food/琼浆御汤",
         "2份牛肉 + 1份羊肉 + 1份生菜 + 1颗番茄 + 1颗洋葱 + 1份红蘑菇 → 琼浆御汤（50/秒×5秒）"},
        {"dragon_soup",
         "龙息灵汤",
         {{BEEF, 3}, {MUTTON, 2}, {LETTUCE, 2}, {TOMATO, 1}, {ONION, 1}, {BLUE_MUSHROOM, 1}},
         "res://resources/items/food/龙息灵汤",
         "3份牛肉 + 2份羊肉 + 2份生菜 + 1颗番茄 + 1颗洋葱 + 1份蓝蘑菇 → 龙息灵汤（120/秒×5秒）"},
        {"premium_stew",
         "极品灵炖",
         {{BEEF, 2}, {PORK, 1}, {MUTTON, 1}, {LETTUCE, 1}, {ONION, 1}, {EGG, 2}},
         "res://resources/items/food/极品灵炖",
         "2份牛肉 + 1份猪肉 + 1份羊肉 + 1份生菜 + 1颗洋葱 + 2颗鸡蛋 → 极品灵炖（瞬间恢复100）"},
        {"legend_feast",
         "传说热狗",
         {{BEEF, 2}, {PORK, 2}, {MUTTON, 2}, {FISH, 1}, {LETTUCE, 2}, {TOMATO, 1}, {UNKNOWN_MEAT, 1}},
         "res://resources/items/food/传说热狗",
         "2份牛肉 + 2份猪肉 + 2份羊肉 + 1份鱼肉 + 2份生菜 + 1颗番茄 + 1份未知的肉块 → 传说热狗（瞬间恢复300）"},
        {"mythic_meal",
         "神话圣餐",
         {{BEEF, 3},
          {PORK, 2},
          {MUTTON, 2},
          {FISH, 1},
          {UNKNOWN_MEAT, 2},
          {LETTUCE, 3},
          {TOMATO, 2},
          {ONION, 2},
          {EGG, 2}},
         "res://resources/items/food/神话圣餐",
         "3份牛肉 + 2份猪肉 + 2份羊肉 + 1份鱼肉 + 2份未知的肉块 + 3份生菜 + 2颗番茄 + 2颗洋葱 + 2颗鸡蛋 → "
         "神话圣餐（瞬间恢复500）"},
        {"pet_delicacy",
         "灵宠珍馐",
         {{CHICKEN, 1}, {FISH, 1}, {WHEAT, 2}, {EGG, 1}},
         "res://resources/items/pets/food/灵宠珍馐",
         "1份鸡肉 + 1份鱼肉 + 2份小麦 + 1颗鸡蛋 → 1份灵宠珍馐（宠物+{0}经验）"},
        {"percent_stew_light",
         "温养薯羹",
         {{POTATO, 1}, {CARROT, 1}},
         "res://resources/items/food/温养薯羹",
         "1颗土豆 + 1根胡萝卜 → 温养薯羹（恢复15%最大生命值）"},
        {"percent_porridge",
         "麦香补虚粥",
         {{WHEAT, 1}, {POTATO, 1}, {CARROT, 1}},
         "res://resources/items/food/麦香补虚粥",
         "1份小麦 + 1颗土豆 + 1根胡萝卜 → 麦香补虚粥（恢复25%最大生命值）"},
        {"percent_harvest_pot",
         "山野丰收锅",
         {{BEEF, 1}, {PORK, 1}, {LETTUCE, 1}, {TOMATO, 1}, {ONION, 1}, {EGG, 1}},
         "res://resources/items/food/山野丰收锅",
         "1份牛肉 + 1份猪肉 + 1份生菜 + 1颗番茄 + 1颗洋葱 + 1颗鸡蛋 → 山野丰收锅（恢复40%最大生命值）"},
        {"percent_origin_feast",
         "万物归源宴",
         {{BEEF, 2}, {MUTTON, 1}, {FISH, 1}, {LETTUCE, 2}, {TOMATO, 1}, {ONION, 1}, {EGG, 2}, {UNKNOWN_MEAT, 1}},
         "res://resources/items/food/万物归源宴",
         "2份牛肉 + 1份羊肉 + 1份鱼肉 + 2份生菜 + 1颗番茄 + 1颗洋葱 + 2颗鸡蛋 + 1份未知的肉块 → "
         "万物归源宴（恢复60%最大生命值）"},
        {"buff_flame_meat",
         "焰香炙肉",
         {{BEEF, 1}, {RED_MUSHROOM, 1}, {ONION, 1}},
         "res://resources/items/food/焰香炙肉",
         "1份牛肉 + 1份红蘑菇 + 1颗洋葱 → 焰香炙肉（攻击提升）"},
        {"buff_swift_fish",
         "迅步鲜鱼",
         {{FISH, 1}, {LETTUCE, 1}, {TOMATO, 1}},
         "res://resources/items/food/迅步鲜鱼",
         "1份鱼肉 + 1份生菜 + 1颗番茄 → 迅步鲜鱼（移速与翻滚提升）"},
        {"buff_iron_stew",
         "厚釜菌炖",
         {{BEEF, 1}, {MUTTON, 1}, {LETTUCE, 1}, {ONION, 1}, {BLUE_MUSHROOM, 1}},
         "res://resources/items/food/厚釜菌炖",
         "1份牛肉 + 1份羊肉 + 1份生菜 + 1颗洋葱 + 1份蓝蘑菇 → 厚釜菌炖（减伤与护甲）"},
        {"buff_twin_mush_soup",
         "双菇灵羹",
         {{FISH, 1}, {LETTUCE, 1}, {TOMATO, 1}, {RED_MUSHROOM, 1}, {BLUE_MUSHROOM, 1}},
         "res://resources/items/food/双菇灵羹",
         "1份鱼肉 + 1份生菜 + 1颗番茄 + 1份红蘑菇 + 1份蓝蘑菇 → 双菇灵羹（战技冷却缩短）"},
        {"buff_war_plate",
         "战意合餐",
         {{BEEF, 1}, {PORK, 1}, {CHICKEN, 1}, {LETTUCE, 1}, {TOMATO, 1}, {ONION, 1}},
         "res://resources/items/food/战意合餐",
         "1份牛肉 + 1份猪肉 + 1份鸡肉 + 1份生菜 + 1颗番茄 + 1颗洋葱 → 战意合餐（攻击、攻速、吸血）"},
        {"buff_hunter_meal",
         "猎影珍膳",
         {{BEEF, 2}, {FISH, 1}, {MUTTON, 1}, {LETTUCE, 1}, {TOMATO, 1}, {EGG, 1}},
         "res://resources/items/food/猎影珍膳",
         "2份牛肉 + 1份鱼肉 + 1份羊肉 + 1份生菜 + 1颗番茄 + 1颗鸡蛋 → 猎影珍膳（移速、伤害、暴击）"},
        {"buff_bulwark_pot",
         "铁壁御煲",
         {{BEEF, 2}, {PORK, 1}, {MUTTON, 1}, {LETTUCE, 2}, {ONION, 1}, {BLUE_MUSHROOM, 1}},
         "res://resources/items/food/铁壁御煲",
         "2份牛肉 + 1份猪肉 + 1份羊肉 + 2份生菜 + 1颗洋葱 + 1份蓝蘑菇 → 铁壁御煲（10%回血+减伤护甲）"},
        {"buff_pantheon_feast",
         "诸神宴",
         {{BEEF, 2},
          {PORK, 2},
          {MUTTON, 1},
          {FISH, 1},
          {UNKNOWN_MEAT, 1},
          {LETTUCE, 2},
          {TOMATO, 2},
          {ONION, 2},
          {EGG, 2}},
         "res://resources/items/food/诸神宴",
         "2份牛肉 + 2份猪肉 + 1份羊肉 + 1份鱼肉 + 1份未知的肉块 + 2份生菜 + 2颗番茄 + 2颗洋葱 + 2颗鸡蛋 → "
         "诸神宴（全面战斗增益）"},
        {"imperial_feast",
         "满汉全席",
         {{BEEF, 3},
          {PORK, 3},
          {MUTTON, 3},
          {CHICKEN, 2},
          {FISH, 10},
          {UNKNOWN_MEAT, 10},
          {LETTUCE, 10},
          {TOMATO, 10},
          {ONION, 3},
          {EGG, 10},
          {WHEAT, 3},
          {CARROT, 2},
          {POTATO, 2},
          {RED_MUSHROOM, 2},
          {BLUE_MUSHROOM, 2}},
         "res://resources/items/food/满汉全席",
         "3份牛肉 + 3份猪肉 + 3份羊肉 + 2份鸡肉 + 10份鱼肉 + 10份未知的肉块 + 10份生菜 + 10颗番茄 + 3颗洋葱 + "
         "10颗鸡蛋 + 3份小麦 + 2根胡萝卜 + 2颗土豆 + 2份红蘑菇 + 2份蓝蘑菇 → 满汉全席（永久增加10点生命上限）"},
        {"complete_tonic_soup",
         "十全大补汤",
         {{BEEF, 5},
          {PORK, 5},
          {MUTTON, 5},
          {CHICKEN, 4},
          {FISH, 15},
          {UNKNOWN_MEAT, 15},
          {LETTUCE, 15},
          {TOMATO, 15},
          {ONION, 5},
          {EGG, 15},
          {WHEAT, 5},
          {CARROT, 4},
          {POTATO, 4},
          {RED_MUSHROOM, 4},
          {BLUE_MUSHROOM, 4}},
         "res://resources/items/food/十全大补汤",
         "5份牛肉 + 5份猪肉 + 5份羊肉 + 4份鸡肉 + 15份鱼肉 + 15份未知的肉块 + 15份生菜 + 15颗番茄 + 5颗洋葱 + "
         "15颗鸡蛋 + 5份小麦 + 4根胡萝卜 + 4颗土豆 + 4份红蘑菇 + 4份蓝蘑菇 → 十全大补汤（永久增加0.5攻击力）"},
    };
    return table;
}

// Lists only recipes that need more than level 1; an id that is absent, such as beef_steak, is
// open from level 1. A key must match the row's id exactly, because a misspelt one raises no error
// and simply leaves that recipe at level 1.
const std::map<std::string, int64_t>& unlock_levels() {
    static const std::map<std::string, int64_t> table = {
        {"honey_meat", 3},           {"buff_flame_meat", 3}, {"buff_swift_fish", 3},       {"percent_porridge", 3},
        {"power_steak", 5},          {"agility_salad", 5},   {"toughness_stew", 5},        {"percent_harvest_pot", 5},
        {"spirit_surge_soup", 8},    {"sacred_feast", 8},    {"buff_iron_stew", 8},        {"buff_twin_mush_soup", 8},
        {"pet_delicacy", 8},         {"royal_broth", 12},    {"premium_stew", 12},         {"buff_war_plate", 12},
        {"buff_hunter_meal", 12},    {"dragon_soup", 16},    {"percent_origin_feast", 16}, {"buff_bulwark_pot", 16},
        {"legend_feast", 20},        {"mythic_meal", 25},    {"buff_pantheon_feast", 25},  {"imperial_feast", 50},
        {"complete_tonic_soup", 80},
    };
    return table;
}

// Single place where the catalogue turns a path into an item, used for results and ingredients
// alike.
std::shared_ptr<ItemData> item_at(const char* path) { return ItemTemplates::load_item(path, "CookingCatalog"); }
} // namespace

// Each call makes new recipe objects and asks the loader for every result and ingredient again, so
// keep the returned list instead of calling this in a loop. Recipes from two calls are different
// objects even when they describe the same dish; compare their ids, not their pointers.
std::vector<CookingRecipeRef> get_all_recipes() {
    std::vector<CookingRecipeRef> out;
    out.reserve(rows().size());
    for (const RecipeRow& row : rows()) {
        auto recipe = std::make_shared<CookingRecipe>();
        recipe->id = row.id;
        recipe->display_name = row.name;
        recipe->description = row.description;
        recipe->result_item = item_at(row.result);
        // Rows have no field for the yield: every recipe in the table makes one item per dish.
        recipe->result_amount = 1;
        // Adds one ingredient per need, in row order, so the size of the list equals the number of
        // needs. The experience formula relies on that size.
        for (const Need& need : row.needs) recipe->ingredients.emplace_back(item_at(need.path), need.amount);
        // Must come after the id is set, because the level is looked up by id. With an empty id
        // the lookup would find nothing and give level 1.
        recipe->unlock_cooking_level = get_recipe_unlock_level(recipe.get());
        out.push_back(std::move(recipe));
    }
    return out;
}

// Builds the whole catalogue and scans it, so cost grows with the table even for one recipe. The
// returned shared pointer is a copy, which keeps the match alive when the temporary list is
// destroyed. An unknown id gives null.
CookingRecipeRef get_recipe_by_id(const std::string& id) {
    for (CookingRecipeRef& recipe : get_all_recipes())
        if (recipe->id == id) return recipe;
    return nullptr;
}

// Never returns less than 1. A null recipe and an id missing from the table both give 1, and the
// max lifts a zero or negative table entry to 1. So honey_meat gives 3 and pork_chop gives 1.
int64_t get_recipe_unlock_level(const CookingRecipe* recipe) {
    if (recipe == nullptr) return 1;
    auto it = unlock_levels().find(recipe->id);
    return it == unlock_levels().end() ? 1 : std::max<int64_t>(1, it->second);
}

// Without a running CookingManager the level counts as 1, so recipes at the base level stay
// available and higher ones stay locked.
int64_t current_cooking_level() {
    const auto* manager = autoload<CookingManager>();
    return manager != nullptr ? manager->get_level() : 1;
}

// The required level itself is enough: royal_broth needs 12, so it is locked at 11 and open at 12.
// A null recipe counts as locked.
bool is_recipe_unlocked(const CookingRecipe* recipe) {
    return recipe != nullptr && current_cooking_level() >= get_recipe_unlock_level(recipe);
}

// An empty string means nothing blocks the recipe, so callers can test for emptiness. The null
// case has to come first: is_recipe_unlocked() is also false for null, and the player would
// otherwise be told a level for a recipe that does not exist.
std::string get_recipe_unlock_block_reason(const CookingRecipe* recipe) {
    if (recipe == nullptr) return MSG_UNKNOWN_RECIPE;
    if (is_recipe_unlocked(recipe)) return "";
    // The template is translated before the numbers go in, so the lookup key stays constant.
    // Translations must keep the argument order: required level first, current level second. For
    // royal_broth at level 5 the values are 12 and 5.
    return TextFormat::fill(LocaleManager::tr(MSG_NEEDS_LEVEL),
                            {std::to_string(get_recipe_unlock_level(recipe)), std::to_string(current_cooking_level())});
}

// Experience for cooking the recipe a number of times; a null recipe or a count of zero or less
// earns nothing. It depends on the recipe alone, not on the player's level.
int64_t get_recipe_cook_xp(const CookingRecipe* recipe, int64_t times) {
    if (recipe == nullptr || times <= 0) return 0;
    // Counts ingredient entries, not distinct items, so an item listed twice in a row would count
    // as two.
    const int64_t entries = int64_t(recipe->ingredients.size());
    int64_t units = 0;
    for (const CookingIngredient& ing : recipe->ingredients) units += ing.amount;
    // Only units beyond the first of each entry count as extra. For royal_broth there are 6
    // entries and 2+1+1+1+1+1 = 7 units, so 1 extra unit, and the unlock level is 12: the base,
    // plus 12 times the level rate, 6 times the ingredient rate and 1 times the extra rate. The
    // inner max keeps the extra part from going negative, and the outer one guarantees at least 1
    // per dish.
    const int64_t per_dish =
        std::max<int64_t>(1, RECIPE_XP_BASE + RECIPE_XP_PER_UNLOCK_LEVEL * get_recipe_unlock_level(recipe) +
                                 RECIPE_XP_PER_UNIQUE_INGREDIENT * entries +
                                 RECIPE_XP_PER_EXTRA_UNIT * std::max<int64_t>(0, units - entries));
    // The minimum applies per dish before multiplying, so a batch of 3 earns exactly three times a
    // single dish.
    return per_dish * times;
}

int64_t count_item_sources(const InventoryList& sources, const ItemData* item) {
    return ForgeInventoryUtil::count_item_across(sources, item);
}

// Reads stock without changing it. A null recipe, a count of zero or less and an empty source list
// are all refused before any counting.
bool can_pay_recipe_times_sources(const InventoryList& sources, const CookingRecipe* recipe, int64_t times) {
    if (recipe == nullptr || times <= 0 || sources.empty()) return false;
    for (const CookingIngredient& ing : recipe->ingredients) {
        if (!ing.item_data) continue;
        // Stock is summed over all sources, so a recipe may be paid from several inventories
        // together. Two dragon_soup need 3 * 2 = 6 BEEF, and 4 in one source plus 2 in another is
        // enough. Each entry is compared with the full stock on its own, so a row must list an
        // item once with its whole amount instead of splitting it over two entries.
        if (count_item_sources(sources, ing.item_data.get()) < ing.amount * times) return false;
    }
    return true;
}

// Repeats the check itself, so callers need not call it first. Every ingredient is verified before
// the first one is taken; checking inside the consuming loop would let a shortage of the last
// ingredient surface after earlier ones were already spent.
bool pay_recipe_times_sources(const InventoryList& sources, const CookingRecipe* recipe, int64_t times) {
    if (!can_pay_recipe_times_sources(sources, recipe, times)) return false;
    for (const CookingIngredient& ing : recipe->ingredients) {
        // The same skip as in the check, so both loops cover the same ingredients.
        if (!ing.item_data) continue;
        // Takes an ingredient's amount for the whole batch in one call and passes the sources on
        // in the caller's order.
        if (!ForgeInventoryUtil::try_consume_priority(sources, ing.item_data.get(), ing.amount * times)) return false;
    }
    return true;
}

// Wraps the inventory in a list of one and asks for a single dish. A null pointer still makes a
// list of one entry, so the empty-list test does not catch it.
bool can_pay_recipe(const std::shared_ptr<InventoryData>& inventory, const CookingRecipe* recipe) {
    return can_pay_recipe_times_sources({inventory}, recipe, 1);
}
// Has the same all-ingredients check as the batch version, since it is that version with a count
// of 1.
bool pay_recipe(const std::shared_ptr<InventoryData>& inventory, const CookingRecipe* recipe) {
    return pay_recipe_times_sources({inventory}, recipe, 1);
}
bool can_pay_recipe_times(const std::shared_ptr<InventoryData>& inventory, const CookingRecipe* recipe, int64_t times) {
    return can_pay_recipe_times_sources({inventory}, recipe, times);
}
// Returns false without taking anything when times is zero or negative, because the shared check
// refuses such counts.
bool pay_recipe_times(const std::shared_ptr<InventoryData>& inventory, const CookingRecipe* recipe, int64_t times) {
    return pay_recipe_times_sources({inventory}, recipe, times);
}
// Uses the same count as the payment check, so an amount shown to the player agrees with what the
// check compares for that inventory.
int64_t count_item(const std::shared_ptr<InventoryData>& inventory, const ItemData* item) {
    return count_item_sources({inventory}, item);
}
} // namespace CookingCatalog
