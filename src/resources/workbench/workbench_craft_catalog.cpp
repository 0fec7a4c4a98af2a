/*
 * Builds the workbench's recipe list on demand and carries a single craft from its checks to
 * delivery. Lookups go through `get_all_recipes`, which fills a cache shared by the whole program
 * and refills it while a template is missing, after the packaged cache is cleared, or when the
 * build version differs. `craft` gathers source and destination inventories, tests everything that
 * can refuse the craft, and then pays and delivers under a transaction that is rolled back if
 * either step fails. Counting and payment choose between the plain and star-filtered inventory
 * helpers by the same test, so the two must change together.
 */
#include "src/resources/workbench/workbench_craft_catalog.hpp"

#include <algorithm>
#include <set>

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/farm/farm_inventory_ops.hpp"
#include "src/resources/farm/farm_links.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/workbench/workbench_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {
// A failed load returns null instead of stopping the build, so the recipe keeps an ingredient with
// an empty `item_data`, which the counting and payment code tests for. A successful load removes
// the path from `reported`, so a later failure of the same path is warned about again.
std::shared_ptr<ItemData> load(const char* path) {
    // Said once per template until it loads: the recipes are built again while one is missing.
    static std::set<std::string> reported;
    auto item = ItemTemplates::load_item(path, "WorkbenchCraftCatalog");
    if (item)
        reported.erase(path);
    else if (reported.insert(path).second)
        push_warning(std::string("WorkbenchCraftCatalog: no item template at ") + path);
    return item;
}

// A `star` of 0 means no star filter. The amount is for one craft; the payment code multiplies it
// by the number of crafts.
CookingIngredient ing(const char* path, int64_t amount, int64_t star = 0) { return {load(path), amount, star}; }

std::vector<WorkbenchCraftCatalog::RecipeRef> build_recipes() {
    using C = WorkbenchCraftCatalog;
    using R = WorkbenchCraftRecipe;
    std::vector<C::RecipeRef> out;
    // Every recipe added here yields one item per craft. The last two arguments are the level gate
    // and the lifetime limit, so leaving them out gives a recipe open from level 1 with no limit.
    auto add = [&out](std::string id, std::string name, std::string desc, std::vector<CookingIngredient> items,
                      const char* result, int64_t level = 1, int64_t limit = 0) {
        auto recipe = std::make_shared<R>(std::move(id), std::move(name), std::move(desc), std::move(items),
                                          std::string(result), 1, level, limit);
        // The recipe is appended even without its result. `craft` tests for the missing result
        // again before it takes any material.
        if (!recipe->result_item) C::note_missing_result(*recipe);
        out.push_back(std::move(recipe));
    };
    add("armor_stand", "盔甲架", "放置在主岛上，展示全套装备（头盔与护甲显示模型）。",
        {ing(C::WOOD, 50), ing(C::IRON, 20), ing(WorkbenchManager::DIAMOND, 10)},
        "res://resources/items/placeables/armor_stand");
    add("weapon_rack", "武器架", "放置在主岛上，可横向陈列 6 把武器（刀枪剑戟弓杖）。",
        {ing(C::WOOD, 50), ing(C::IRON, 20), ing(WorkbenchManager::DIAMOND, 10)},
        "res://resources/items/placeables/weapon_rack");
    // The trailing `50, 1` sets level 50 and a lifetime limit of one: a level 49 player is refused
    // by the level gate, and after one recorded craft the limit refuses the next.
    add("fish_barrel", "鱼桶", "放置在主岛上，专门储存鱼类。",
        {ing(C::WOOD, 50), ing(C::ZITAN_WOOD, 10), ing(C::IRON, 20)}, "res://resources/items/placeables/fish_barrel",
        50, 1);
    add("storage_chest", "储物箱", "放置在主岛上，用于储存物品。",
        {ing(C::JINSINAN_WOOD, 20), ing(ForgeInventoryUtil::GOLD_PATH, 50), ing(ForgeInventoryUtil::SILVER_PATH, 30)},
        "res://resources/items/placeables/storage_chest", 20);
    // Each fragment is a separate ingredient with amount 1, so five copies of one fragment do not
    // pay for the stele; one of each path is needed.
    std::vector<CookingIngredient> fragments;
    for (const char* path : C::STELE_FRAGMENTS) fragments.push_back(ing(path, 1));
    add("teleport_stele", "传送石碑", "放置在主岛上，可传送至迷雾丛林深处。需集齐五枚传送石碑碎片。",
        std::move(fragments), "res://resources/items/placeables/teleport_stele");
    add("scarecrow_remote", "稻草人的遥控器",
        "使用后打开操作选择器，永久设定训练假人（稻草人）的目标血量。可反复使用，不消耗。",
        {ing(C::TITANIUM_IRON_ORE, 10), ing(C::NATIVE_GOLD, 10)}, "res://resources/items/稻草人的遥控器");
    add("recall_stone", "回溯卷轴", "消耗品。使用后重置迷雾丛林的天数与首领，回到第 1 天重新挑战早期内容。",
        {ing(C::DIAMOND_CORE, 10)}, "res://resources/items/rare/回溯卷轴");
    add("heaven_recall_stone", "天界回溯卷轴",
        "消耗品。使用后重置「魔族入侵」难度：将「抵御魔族入侵」任务的完成次数清零，下次守护即从第 1 难度重新开始。",
        {ing(C::MAGIC_CORE, 20)}, "res://resources/items/rare/天界回溯卷轴");
    add("nameplate", "命名牌", "消耗品。站在储物箱附近使用，弹窗输入名称，箱子上方显示该名称并自动保存。",
        {ing(C::JINSINAN_WOOD, 10), ing(C::TITANIUM_IRON_ORE, 5)}, "res://resources/items/consumables/命名牌");
    // Each sword is its own ingredient with a star level of 3, so a 2-star copy counts as zero
    // while a 4-star copy is accepted and may be consumed.
    add("six_flying_swords", "无双剑匣",
        "消耗 6 把 3 "
        "星武器（暗黑武士刀、暗影之刃、石像鬼巨剑、紫电剑、深海剑鱼、岩浆剑鱼）锻造而成。释放战技在玩家周围召唤 "
        "6 柄飞剑环绕索敌、穿透攻击。",
        {ing(C::MAT_DARK_KATANA, 1, C::SWORD_BOX_STAR), ing(C::MAT_SHADOW_BLADE, 1, C::SWORD_BOX_STAR),
         ing(C::MAT_GARGOYLE, 1, C::SWORD_BOX_STAR), ing(C::MAT_PURPLE_LIGHTNING, 1, C::SWORD_BOX_STAR),
         ing(C::MAT_DEEP_SWORD_FISH, 1, C::SWORD_BOX_STAR), ing(C::MAT_LAVA_SWORD_FISH, 1, C::SWORD_BOX_STAR)},
        "res://resources/tools/weapons/sword/无双剑匣");
    return out;
}

// The starting version of -1 differs from the build version and `whole` starts false, so a fresh
// or reset cache is built on the next ask.
struct RecipeCache {
    std::vector<WorkbenchCraftCatalog::RecipeRef> recipes;
    int version = -1;
    bool whole = false; // every result and ingredient template loaded
};

// An empty list counts as not loaded, so it is never kept as a finished build.
bool every_template_loaded(const std::vector<WorkbenchCraftCatalog::RecipeRef>& recipes) {
    for (const WorkbenchCraftCatalog::RecipeRef& r : recipes) {
        if (!r->result_item) return false;
        for (const CookingIngredient& ing : r->ingredients)
            if (!ing.item_data) return false;
    }
    return !recipes.empty();
}
// A function-local static is constructed on first use, so the cache exists whichever caller
// reaches it first, the clear hook included.
RecipeCache& cache() {
    static RecipeCache c;
    return c;
}
// The recipes hold the item templates they were built from: a cleared loader builds them again.
const bool g_forgets = PackagedCache::on_clear([] { cache() = RecipeCache{}; });
} // namespace

// The reference points into the shared cache. A rebuild or a cleared loader replaces the list's
// contents, so a caller that keeps a recipe for later should hold its `RecipeRef`, not a reference
// or iterator into the vector.
const std::vector<WorkbenchCraftCatalog::RecipeRef>& WorkbenchCraftCatalog::get_all_recipes() {
    // Kept once every template loaded; recipes built while one could not be read serve this ask and are
    // built again on the next.
    RecipeCache& c = cache();
    if (!c.whole || c.version != RECIPE_BUILD_VERSION) {
        // While any template is missing, this runs on each call and creates new recipe objects, so
        // recipes must be matched by `id` and not by pointer.
        c.recipes = build_recipes();
        c.version = RECIPE_BUILD_VERSION;
        c.whole = every_template_loaded(c.recipes);
    }
    return c.recipes;
}

// Returns a shared reference, which keeps the recipe alive even if the cache is rebuilt
// afterwards. An unknown id gives null, which `craft` and the payment checks accept and refuse.
WorkbenchCraftCatalog::RecipeRef WorkbenchCraftCatalog::get_recipe_by_id(const std::string& id) {
    for (const RecipeRef& recipe : get_all_recipes())
        if (recipe->id == id) return recipe;
    return nullptr;
}

bool WorkbenchCraftCatalog::is_recipe_unlocked(const WorkbenchCraftRecipe* recipe) {
    return recipe != nullptr && FarmLinks::player_level() >= recipe->required_level;
}

// Called both while building and from `craft`, with one set for both, so repeated rebuilds do not
// repeat the warning. Unlike the set in `load`, this one is not cleared when the template loads
// later.
void WorkbenchCraftCatalog::note_missing_result(const WorkbenchCraftRecipe& recipe) {
    static std::set<std::string> logged;
    if (!logged.insert(recipe.result_item_path).second) return;
    push_warning("WorkbenchCraftCatalog: the result of '" + recipe.id + "' is not packaged (" +
                 recipe.result_item_path + "); the recipe stays listed and cannot be crafted");
}

int64_t WorkbenchCraftCatalog::count_ingredient(const InventoryList& inventories, const CookingIngredient& ingredient) {
    if (!ingredient.item_data) return 0;
    // The star choice here must match the one in `pay_recipe_times_sources`; otherwise the check
    // could count stacks that the payment will not take.
    if (ingredient.required_star > 0)
        return ForgeInventoryUtil::count_item_across_star_filtered_lock_safe(inventories, ingredient.item_data.get(),
                                                                             ingredient.required_star);
    return ForgeInventoryUtil::count_item_across_lock_safe(inventories, ingredient.item_data.get());
}

// Tests the total for all crafts at once: 3 armor stands need 50 * 3 = 150 wood, 60 iron and 30 of
// the diamond item. A null recipe, a count of zero or less, or an empty inventory list is refused.
bool WorkbenchCraftCatalog::can_pay_recipe_times_sources(const InventoryList& inventories,
                                                         const WorkbenchCraftRecipe* recipe, int64_t times) {
    if (recipe == nullptr || times <= 0 || inventories.empty()) return false;
    for (const CookingIngredient& ingredient : recipe->ingredients) {
        if (!ingredient.item_data) return false;
        if (count_ingredient(inventories, ingredient) < ingredient.amount * times) return false;
    }
    return true;
}

bool WorkbenchCraftCatalog::pay_recipe_times_sources(const InventoryList& inventories,
                                                     const WorkbenchCraftRecipe* recipe, int64_t times) {
    // Checking every ingredient first means that a shortage of the last one is found before the
    // first one is taken.
    if (!can_pay_recipe_times_sources(inventories, recipe, times)) return false;
    for (const CookingIngredient& ingredient : recipe->ingredients) {
        const int64_t amount = ingredient.amount * times;
        const bool taken =
            ingredient.required_star > 0
                ? ForgeInventoryUtil::try_consume_priority_star_filtered_lock_safe(
                      inventories, ingredient.item_data.get(), amount, ingredient.required_star)
                : ForgeInventoryUtil::try_consume_priority_lock_safe(inventories, ingredient.item_data.get(), amount);
        // Ingredients taken earlier in the loop are not returned here. The caller has to restore
        // them, as `craft` does by rolling back its transaction.
        if (!taken) return false;
    }
    return true;
}

// Leaves out ingredients with no template or with an amount of zero or less, so the result can be
// shorter than `ingredients` and its indexes need not match.
std::vector<WorkbenchCostEntry> WorkbenchCraftCatalog::get_cost_entries(const WorkbenchCraftRecipe* recipe) {
    std::vector<WorkbenchCostEntry> out;
    if (recipe == nullptr) return out;
    for (const CookingIngredient& ingredient : recipe->ingredients)
        if (ingredient.item_data && ingredient.amount > 0)
            out.push_back({ingredient.item_data, ingredient.amount, ingredient.required_star});
    return out;
}

WorkbenchCraftCatalog::InventoryList
WorkbenchCraftCatalog::material_sources(const std::shared_ptr<InventoryData>& backpack) {
    // With a player manager, its list decides what pays. Without one the backpack pays alone, and
    // a null backpack gives an empty list, which the payment check refuses.
    if (auto* pm = autoload<PlayerManager>()) return pm->get_workbench_material_inventories(backpack);
    if (backpack) return {backpack};
    return {};
}

WorkbenchCraftCatalog::InventoryList
WorkbenchCraftCatalog::result_destinations(const std::shared_ptr<InventoryData>& backpack,
                                           const std::shared_ptr<InventoryData>& fallback_warehouse) {
    InventoryList out;
    if (backpack) out.push_back(backpack);
    std::shared_ptr<InventoryData> warehouse;
    if (auto* pm = autoload<PlayerManager>()) warehouse = pm->get_registered_warehouse_inventory();
    if (!warehouse) warehouse = fallback_warehouse;
    // The same inventory listed twice would have its free room counted twice, so the warehouse is
    // compared by pointer before it is added.
    if (warehouse && std::find(out.begin(), out.end(), warehouse) == out.end()) out.push_back(warehouse);
    return out;
}

// Checks run from gate to limit, materials, result and room, and the first failure sets the
// message; nothing is taken until all have passed. A null recipe or backpack returns the default
// outcome: not ok, no message, no rebuild.
WorkbenchCraftOutcome WorkbenchCraftCatalog::craft(const WorkbenchCraftRecipe* recipe,
                                                   const std::shared_ptr<InventoryData>& backpack,
                                                   const std::shared_ptr<InventoryData>& fallback_warehouse) {
    WorkbenchCraftOutcome out;
    if (recipe == nullptr || !backpack) return out;
    if (!is_recipe_unlocked(recipe)) {
        out.message = LocaleManager::tr_fmt(MSG_LEVEL, {std::to_string(recipe->required_level)});
        return out;
    }
    auto* workbench = autoload<WorkbenchManager>();
    // Without a workbench manager there are no craft counts to consult, so the limit check is
    // skipped, and so is the recording after delivery.
    if (workbench != nullptr) {
        const std::string limit = workbench->get_recipe_craft_block_reason(recipe);
        if (!limit.empty()) {
            out.message = limit;
            return out;
        }
    }
    const InventoryList sources = material_sources(backpack);
    if (!can_pay_recipe_sources(sources, recipe)) {
        out.message = LocaleManager::tr(MSG_NO_MATERIALS);
        out.rebuild = true;
        return out;
    }
    const InventoryList destinations = result_destinations(backpack, fallback_warehouse);
    // This first instance serves only to measure room. A null one means that the result can be
    // neither loaded nor copied, which ends the craft before payment.
    std::shared_ptr<ItemData> probe = recipe->create_result_instance();
    if (!probe) {
        note_missing_result(*recipe);
        out.message = LocaleManager::tr(MSG_RESULT_MISSING);
        return out;
    }
    // Room is measured before the ingredients leave, so a slot that the payment would empty does
    // not count. A full backpack and warehouse refuse the craft even if paying would have freed a
    // slot.
    if (ForgeInventoryUtil::count_pickup_capacity_across(destinations, probe.get()) < recipe->result_amount) {
        out.message = LocaleManager::tr(MSG_NO_ROOM);
        return out;
    }
    // Every slot that the payment or the delivery may touch, as it is now.
    InventoryList touched = sources;
    // Destinations can include an inventory that does not pay, such as the fallback warehouse, so
    // they are merged with the sources, each inventory once.
    for (const auto& inventory : destinations)
        if (std::find(touched.begin(), touched.end(), inventory) == touched.end()) touched.push_back(inventory);
    // Must be created before the payment, since a rollback has to return to the slots as they were
    // with the ingredients still in them.
    FarmInventoryOps::Transaction transaction(touched);
    if (!pay_recipe_times_sources(sources, recipe, 1)) {
        transaction.rollback();
        out.message = LocaleManager::tr(MSG_NO_MATERIALS);
        out.rebuild = true;
        return out;
    }
    std::shared_ptr<ItemData> result = recipe->create_result_instance();
    if (!result || !ForgeInventoryUtil::try_give_priority(destinations, result, recipe->result_amount)) {
        transaction.rollback();
        out.message = LocaleManager::tr(MSG_NO_ROOM);
        out.rebuild = true;
        return out;
    }
    // Recorded after the delivery has succeeded, so a craft that was rolled back does not use up a
    // limited recipe.
    if (workbench != nullptr) workbench->record_recipe_craft(recipe);
    if (auto* pm = autoload<PlayerManager>()) pm->persist_player_inventories_immediately(nullptr, true);
    out.ok = true;
    out.message = LocaleManager::tr_fmt(
        MSG_CRAFTED, {LocaleManager::tr(recipe->display_name), std::to_string(recipe->result_amount)});
    out.rebuild = true;
    return out;
}
