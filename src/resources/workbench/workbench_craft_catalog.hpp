#pragma once
// WorkbenchCraftCatalog: the ten things the workbench makes, in the order the panel lists them, with the
// rules that count and take their ingredients and the craft itself.
//
// Ingredient rule: the inventories are walked in order, each from its first slot; a locked stack never
// counts and is never taken (unlike an upgrade's price, which counts locked stacks). An ingredient with
// a star level matches stacks of its template at that star level or above. An ingredient whose template
// is not packaged counts as held zero times, so its recipe stays listed and cannot be paid.
//
// A craft (`craft`) checks the level gate, the craft limit, the payment and the room in the backpack and
// the warehouse (never the planting box), takes the ingredients, delivers the result and records it. A
// delivery that falls short puts every slot back as it was (the ingredients return to the slots they came
// from, nothing placed stays) and records nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/workbench/workbench_craft_recipe.hpp"

class InventoryData;
class ItemData;

struct WorkbenchCostEntry {
    std::shared_ptr<ItemData> item;
    int64_t amount = 0;
    int64_t required_star = 0;
};

struct WorkbenchCraftOutcome {
    bool ok = false;
    std::string message;  // translated and filled; empty for nothing to say
    bool rebuild = false; // the panel rebuilds its list
};

class WorkbenchCraftCatalog {
public:
    WorkbenchCraftCatalog() = delete;
    using RecipeRef = std::shared_ptr<WorkbenchCraftRecipe>;
    using InventoryList = ForgeInventoryUtil::InventoryList;

    static constexpr int RECIPE_BUILD_VERSION = 8;

    static constexpr const char* WOOD = "res://resources/items/wood";
    static constexpr const char* IRON = "res://resources/items/iron";
    static constexpr const char* ZITAN_WOOD = "res://resources/items/rare/紫檀木";
    static constexpr const char* JINSINAN_WOOD = "res://resources/items/rare/金丝楠木";
    static constexpr const char* TITANIUM_IRON_ORE = "res://resources/items/rare/钛铁矿";
    static constexpr const char* NATIVE_GOLD = "res://resources/items/rare/自然金";
    static constexpr const char* DIAMOND_CORE = "res://resources/items/rare/钻核";
    static constexpr const char* MAGIC_CORE = "res://resources/items/rare/魔核";
    static constexpr const char* STELE_FRAGMENTS[5] = {
        "res://resources/items/fragments/传送石碑碎片_1", "res://resources/items/fragments/传送石碑碎片_2",
        "res://resources/items/fragments/传送石碑碎片_3", "res://resources/items/fragments/传送石碑碎片_4",
        "res://resources/items/fragments/传送石碑碎片_5"};
    static constexpr const char* MAT_DARK_KATANA = "res://resources/tools/unique/暗黑武士刀";
    static constexpr const char* MAT_SHADOW_BLADE = "res://resources/tools/unique/暗影之刃";
    static constexpr const char* MAT_GARGOYLE = "res://resources/tools/unique/石像鬼巨剑";
    static constexpr const char* MAT_PURPLE_LIGHTNING = "res://resources/tools/unique/紫电剑";
    static constexpr const char* MAT_DEEP_SWORD_FISH = "res://resources/tools/weapons/sword/深海剑鱼";
    static constexpr const char* MAT_LAVA_SWORD_FISH = "res://resources/tools/weapons/sword/岩浆剑鱼";
    static constexpr int64_t SWORD_BOX_STAR = 3;

    static constexpr const char* MSG_LEVEL = "需要等级 %d";
    static constexpr const char* MSG_NO_MATERIALS = "材料不足";
    static constexpr const char* MSG_NO_ROOM = "背包/仓库已满";
    static constexpr const char* MSG_RESULT_MISSING = "暂无法制造";
    static constexpr const char* MSG_CRAFTED = "制造成功：%s ×%d";

    static const std::vector<RecipeRef>& get_all_recipes();
    static RecipeRef get_recipe_by_id(const std::string& id);
    static bool is_recipe_unlocked(const WorkbenchCraftRecipe* recipe);
    static bool can_pay_recipe_sources(const InventoryList& inventories, const WorkbenchCraftRecipe* recipe) {
        return can_pay_recipe_times_sources(inventories, recipe, 1);
    }
    static bool can_pay_recipe_times_sources(const InventoryList& inventories, const WorkbenchCraftRecipe* recipe,
                                             int64_t times);
    static bool pay_recipe_times_sources(const InventoryList& inventories, const WorkbenchCraftRecipe* recipe,
                                         int64_t times);
    // Units of an ingredient the inventories hold by the ingredient rule.
    static int64_t count_ingredient(const InventoryList& inventories, const CookingIngredient& ingredient);
    static std::vector<WorkbenchCostEntry> get_cost_entries(const WorkbenchCraftRecipe* recipe);

    // Where results go: the backpack, then the warehouse (the registered one, else `fallback_warehouse`).
    static InventoryList result_destinations(const std::shared_ptr<InventoryData>& backpack,
                                             const std::shared_ptr<InventoryData>& fallback_warehouse);
    // What pays: the planting box, the backpack, the warehouse (the player manager's material list).
    static InventoryList material_sources(const std::shared_ptr<InventoryData>& backpack);
    // One craft for the backpack (see the header comment).
    static WorkbenchCraftOutcome craft(const WorkbenchCraftRecipe* recipe,
                                       const std::shared_ptr<InventoryData>& backpack,
                                       const std::shared_ptr<InventoryData>& fallback_warehouse);
    // Logs a recipe's missing result path (once per path).
    static void note_missing_result(const WorkbenchCraftRecipe& recipe);
};
