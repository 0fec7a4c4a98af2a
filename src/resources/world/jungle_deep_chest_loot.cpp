/*
 * Rolls the contents of deep jungle chests from a tier and a caller's random generator. For an
 * ordinary chest, generate_slots draws an item count, lets category_for_draw turn one number per
 * item into a category, runs that category's roll, then adds diamonds and the extras;
 * generate_legendary_slots follows a fixed list. Rolls that find nothing suitable fall back to
 * another kind, mostly food, or give no slot. Affixed gear, recipe levels and the bait source live
 * in function-local statics shared by the calls. Adding, dropping or reordering a draw changes
 * what a seed produces.
 */
#include "src/resources/world/jungle_deep_chest_loot.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/cooking/cooking_catalog.hpp"
#include "src/resources/dungeon/dungeon_loot_tables.hpp"
#include "src/resources/dungeon/exclusive_loot_tables.hpp"
#include "src/resources/fishing/fish_rarity.hpp"
#include "src/resources/items/bait/bait_effects.hpp"
#include "src/resources/items/bait/item_data_bait.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/material_economy.hpp"
#include "src/resources/services/daily_ad_manager.hpp"

namespace {

using ItemRef = std::shared_ptr<ItemData>;
using Chest = ChestSlots::Chest;
using J = JungleDeepChestLoot;
using Cat = J::Category;

constexpr const char* FOOD_TIER_0[] = {"res://resources/items/food/蔬菜浓汤", "res://resources/items/food/烤鱼",
                                       "res://resources/items/food/蘑菇浓汤"};
constexpr const char* FOOD_TIER_1[] = {"res://resources/items/food/烤全鸡", "res://resources/items/food/烤猪排",
                                       "res://resources/items/food/蜜汁烤肉"};
constexpr const char* FOOD_TIER_2[] = {"res://resources/items/food/烤牛排", "res://resources/items/food/坚韧炖牛肉",
                                       "res://resources/items/food/极品灵炖"};

// Affixed gear sorted by use. The weapons and the gathering tools are kept apart here but rolled
// from as one pool.
struct Caches {
    bool built = false;
    std::vector<ItemRef> equipment;
    std::vector<ItemRef> weapons;
    std::vector<ItemRef> tools;
};
// A function-local static is built on first use, so it is ready even when another static
// initializer asks for it.
Caches& caches() {
    static Caches c;
    return c;
}
// The value itself isn't read; the initializer registers the reset, so the gear is loaded again
// after the loader's cache is cleared.
const bool g_forgets = PackagedCache::on_clear([] { caches() = Caches{}; });

J::BaitSource& bait_source() {
    static J::BaitSource s{J::catalog_bait, J::is_bait_below_legendary};
    return s;
}

// Each dish's template path and the unlock level of the first recipe that cooks it, read once from the
// cooking catalog (its templates are packaged, so it goes with the loader's cache).
struct RecipeLevels {
    bool built = false;
    std::map<std::string, int64_t> by_result;
};
RecipeLevels& recipe_levels() {
    static RecipeLevels r;
    return r;
}
const bool g_forgets_recipes = PackagedCache::on_clear([] { recipe_levels() = RecipeLevels{}; });

// The range includes both ends, hence n - 1; n must be at least 1, so callers rule out an empty
// pool first.
int64_t pick(RandomNumberGenerator& rng, size_t n) { return rng.randi_range(0, int64_t(n) - 1); }

// Gives the shared template, so a caller that wants to change the item must duplicate it first.
ItemRef load(const std::string& path) { return DungeonLootTables::load_cached(path); }

// Matches parts of the path, under the English and the Chinese file names. An empty path matches
// none, so such a tool counts as a weapon.
bool is_gathering_base(const std::string& path) {
    return path.find("/tools/axe") != std::string::npos || path.find("/tools/pickaxe") != std::string::npos ||
           path.find("/tools/斧头") != std::string::npos || path.find("/tools/镐") != std::string::npos;
}

// Higher tiers add dishes and keep the simple ones: 3 below tier 6, 6 from tier 6, 9 from tier 12,
// each equally likely.
std::vector<const char*> food_pool(int64_t tier) {
    std::vector<const char*> pool(std::begin(FOOD_TIER_0), std::end(FOOD_TIER_0));
    if (tier >= 6) pool.insert(pool.end(), std::begin(FOOD_TIER_1), std::end(FOOD_TIER_1));
    if (tier >= 12) pool.insert(pool.end(), std::begin(FOOD_TIER_2), std::end(FOOD_TIER_2));
    return pool;
}

std::shared_ptr<SlotData> roll_food(int64_t tier, RandomNumberGenerator& rng) {
    const std::vector<const char*> pool = food_pool(tier);
    // A missing or legendary dish costs one try and a fresh draw. After 8 failures there is no
    // slot, and as food is the last fallback, the chest then goes without this item.
    for (int i = 0; i < J::TRIES; ++i) {
        ItemRef item = load(pool[size_t(pick(rng, pool.size()))]);
        if (item == nullptr || J::is_legendary_food(item.get())) continue;
        return ChestSlots::slot_of(item, rng.randi_range(1, 2));
    }
    return nullptr;
}

std::shared_ptr<SlotData> roll_pet_food(int64_t tier, RandomNumberGenerator& rng) {
    ItemRef item = load(tier >= 8 ? J::PET_FOOD_PREMIUM : J::PET_FOOD_BASIC);
    // Drawn before the slot is made, so a missing template uses up the same number of draws as a
    // present one.
    const int64_t quantity = rng.randi_range(1, 3);
    return ChestSlots::slot_of(item, quantity);
}

// The collectible roll; `fell_back` tells a food fallback from a collectible.
std::shared_ptr<SlotData> roll_collectible(int64_t tier, RandomNumberGenerator& rng) {
    for (int i = 0; i < J::TRIES; ++i) {
        const auto rarity = CollectibleEconomy::roll_loot_tier(rng, tier);
        const std::string path = CollectibleEconomy::random_path_for_loot_tier(rarity, rng);
        if (path.empty()) continue;
        ItemRef item = load(path);
        if (item == nullptr) continue;
        ItemRef copy = item->duplicate_item(true);
        // The copy records the template it came from, since it is a separate object from the one
        // loaded at this path.
        copy->template_item_path = path;
        return ChestSlots::slot_of(copy, 1);
    }
    return roll_food(tier, rng);
}

std::shared_ptr<SlotData> shadow_blade_slot() {
    ItemRef blade = load(J::SHADOW_BLADE_PATH);
    if (blade == nullptr) return nullptr;
    ItemRef copy = ChestSlots::duplicate_gear(blade);
    // duplicate_gear can leave the template path empty; the known path of the blade fills it in.
    if (copy->template_item_path.empty()) copy->template_item_path = J::SHADOW_BLADE_PATH;
    return ChestSlots::slot_of(copy, 1);
}

// Tries in turn a procedural legendary, the shadow blade from tier 12, then the ready-made affixed
// pool. A legendary that is missing or exclusive to a boss falls through to the next step instead
// of ending the roll.
std::shared_ptr<SlotData> roll_weapon(int64_t tier, RandomNumberGenerator& rng) {
    double factor = 1.0;
    // Without the advert manager the factor stays 1.0 and the chance is 0.08; a factor of 2 would
    // make it 0.16.
    if (auto* ads = autoload<DailyAdManager>()) factor = ads->get_daily_random_equip_drop_chance_multiplier();
    if (rng.randf() < J::LEGENDARY_WEAPON_CHANCE * factor) {
        ItemRef weapon = DungeonLootTables::roll_procedural_legendary_weapon(std::max<int64_t>(1, tier), rng);
        if (weapon != nullptr && !ExclusiveLootTables::is_boss_exclusive_weapon(weapon.get()))
            return ChestSlots::slot_of(weapon, 1);
    }
    // Below tier 12 the comparison stops before randf, so no number is drawn for the blade there.
    if (tier >= 12 && rng.randf() < J::SHADOW_BLADE_WEAPON_CHANCE)
        if (auto blade = shadow_blade_slot()) return blade;
    J::warm_affixed_cache();
    // Weapons and gathering tools go into one pool, so each piece has the same chance whichever
    // group it is in.
    std::vector<ItemRef> pool = caches().weapons;
    pool.insert(pool.end(), caches().tools.begin(), caches().tools.end());
    if (pool.empty()) return roll_food(tier, rng);
    for (int i = 0; i < J::TRIES; ++i) {
        const ItemRef& item = pool[size_t(pick(rng, pool.size()))];
        if (item == nullptr || ExclusiveLootTables::is_boss_exclusive_weapon(item.get())) continue;
        return ChestSlots::slot_of(ChestSlots::duplicate_gear(item), 1);
    }
    return roll_food(tier, rng);
}

std::shared_ptr<SlotData> roll_equipment(int64_t tier, RandomNumberGenerator& rng) {
    J::warm_affixed_cache();
    const int top = J::max_equip_material_tier(tier);
    std::vector<ItemRef> pool;
    // Filters by material before drawing, so tries aren't wasted on pieces above the tier. A null
    // entry counts as material 0 and passes, which is why the draw below checks again.
    for (const ItemRef& item : caches().equipment)
        if (J::material_tier_of(item.get()) <= top) pool.push_back(item);
    // With no armour allowed at this tier the roll becomes a weapon roll, which has its own
    // fallback to food.
    if (pool.empty()) return roll_weapon(tier, rng);
    for (int i = 0; i < J::TRIES; ++i) {
        const ItemRef& item = pool[size_t(pick(rng, pool.size()))];
        if (item != nullptr) return ChestSlots::slot_of(ChestSlots::duplicate_gear(item), 1);
    }
    return roll_food(tier, rng);
}

std::shared_ptr<SlotData> roll_bait(int64_t tier, RandomNumberGenerator& rng) {
    std::vector<J::BaitGrade> keys = {J::BaitGrade::COMMON, J::BaitGrade::GOOD};
    if (tier >= 6) keys.push_back(J::BaitGrade::PRECIOUS);
    if (tier >= 12) keys.push_back(J::BaitGrade::EPIC);
    const J::BaitSource& source = bait_source();
    for (int i = 0; i < J::TRIES; ++i) {
        // The grade is drawn anew on each try, so one missing or too rare bait doesn't block the
        // others. From tier 12 the four grades have a quarter each.
        const J::BaitGrade key = keys[size_t(pick(rng, keys.size()))];
        ItemRef bait = source.bait_for_key(key);
        if (bait == nullptr || !source.is_below_legendary(*bait)) continue;
        return ChestSlots::slot_of(bait, rng.randi_range(1, 3));
    }
    return roll_food(tier, rng);
}

std::shared_ptr<SlotData> roll_random_item(int64_t tier, RandomNumberGenerator& rng, bool offer_collectible) {
    switch (J::category_for_draw(rng.randf(), tier, offer_collectible)) {
    case Cat::FOOD: return roll_food(tier, rng);
    case Cat::PET_FOOD: return roll_pet_food(tier, rng);
    case Cat::EQUIPMENT: return roll_equipment(tier, rng);
    case Cat::COLLECTIBLE: return roll_collectible(tier, rng);
    case Cat::WEAPON: return roll_weapon(tier, rng);
    case Cat::BAIT: return roll_bait(tier, rng);
    case Cat::NONE: break;
    }
    return nullptr;
}

void place_extra(Chest& chest, const char* path, RandomNumberGenerator& rng) {
    // A template that fails to load places nothing and draws no position.
    if (ItemRef item = load(path)) ChestSlots::place(chest, ChestSlots::slot_of(item, 1), rng);
}

} // namespace

double J::collectible_chest_share(int64_t tier) {
    tier = clamp_tier(tier);
    return tier >= 12  ? COLLECTIBLE_CHEST_CHANCE_TIER_HIGH
           : tier >= 6 ? COLLECTIBLE_CHEST_CHANCE_TIER_MID
                       : COLLECTIBLE_CHEST_CHANCE_TIER_LOW;
}

// The width of the collectible's share of an item draw, not the chance that a chest may hold one;
// that is collectible_chest_share.
double J::collectible_band(int64_t tier) {
    tier = clamp_tier(tier);
    return tier >= 12 ? 0.22 : tier >= 6 ? 0.18 : 0.12;
}

int J::max_equip_material_tier(int64_t tier) {
    tier = clamp_tier(tier);
    return tier >= 12 ? 2 : tier >= 6 ? 1 : 0;
}

double J::peek_eye_chance(int64_t tier) {
    tier = clamp_tier(tier);
    return tier >= 12 ? PEEK_EYE_CHANCE_TIER_HIGH : tier >= 6 ? PEEK_EYE_CHANCE_TIER_MID : 0.0;
}

// Compares r with running sums: food below 0.38, pet food below 0.68, equipment below 0.78. An
// offered collectible takes the next band out of the room for weapons and bait. At tier 0 that
// band ends at 0.90, so r = 0.85 is a collectible when offered and a weapon otherwise.
J::Category J::category_for_draw(double r, int64_t tier, bool collectible_offered) {
    double edge = FOOD_CATEGORY_WEIGHT;
    if (r < edge) return Cat::FOOD;
    edge += PET_FOOD_CATEGORY_WEIGHT;
    if (r < edge) return Cat::PET_FOOD;
    edge += EQUIP_CATEGORY_WEIGHT;
    if (r < edge) return Cat::EQUIPMENT;
    if (collectible_offered) {
        edge += collectible_band(tier);
        if (r < edge) return Cat::COLLECTIBLE;
    }
    // Bait holds the top 0.06 of the range. An offered collectible band can reach into it: at tier
    // 6 it ends at 0.96, leaving no room for weapons and 0.04 for bait.
    return r < 1.0 - BAIT_CATEGORY_CHANCE ? Cat::WEAPON : Cat::BAIT;
}

int J::material_tier_of(const ItemData* item) {
    if (item == nullptr) return 0;
    std::string label = item->name;
    // An affixed piece is judged by its base's name, so characters in the affixed name don't
    // change its material.
    if (const auto* affixed = dynamic_cast<const ItemDataAffixedEquip*>(item); affixed && affixed->base_equip)
        label = affixed->base_equip->name;
    // Tested before silver, so a name with both characters counts as 2.
    if (label.find("金") != std::string::npos) return 2;
    if (label.find("银") != std::string::npos) return 1;
    return 0;
}

bool J::is_legendary_food(const ItemData* item) {
    const auto* food = dynamic_cast<const ItemDataFood*>(item);
    if (food == nullptr) return false;
    // Any permanent gain in attack or health makes a dish legendary, whatever its recipe level.
    if (food->permanent_attack_flat > 0 || food->permanent_attack_bonus > 0.0 || food->permanent_max_health_flat > 0)
        return true;
    const std::string path = food->get_source_path();
    // Without a file path there is no recipe to look up, so the name decides; rfind with position
    // 0 tests only the start of the string.
    if (path.empty()) return food->name.rfind("传说", 0) == 0 || food->name.rfind("神话", 0) == 0;
    return recipe_unlock_level_for(path) >= 20;
}

int64_t J::recipe_unlock_level_for(const std::string& result_path) {
    RecipeLevels& levels = recipe_levels();
    if (!levels.built) {
        levels.built = true;
        for (const CookingRecipeRef& recipe : CookingCatalog::get_all_recipes()) {
            if (recipe == nullptr || recipe->result_item == nullptr) continue;
            // emplace keeps an existing entry, so when several recipes cook the same dish the
            // level of the first one stays.
            levels.by_result.emplace(recipe->result_item->get_source_path(),
                                     CookingCatalog::get_recipe_unlock_level(recipe.get()));
        }
    }
    auto it = levels.by_result.find(result_path);
    // A dish without a recipe gets level 0, which is_legendary_food treats as ordinary.
    return it != levels.by_result.end() ? it->second : 0;
}

std::shared_ptr<ItemData> J::catalog_bait(BaitGrade grade) {
    switch (grade) {
    case BaitGrade::COMMON: return load(BaitCatalog::BAIT_普通鱼饵);
    case BaitGrade::GOOD: return load(BaitCatalog::BAIT_优良鱼饵);
    case BaitGrade::PRECIOUS: return load(BaitCatalog::BAIT_珍贵鱼饵);
    case BaitGrade::EPIC: return load(BaitCatalog::BAIT_史诗鱼饵);
    }
    return nullptr;
}

bool J::is_bait_below_legendary(const ItemData& bait) {
    return ItemDataBait::get_bait_rarity(&bait) < FishRarity::LEGENDARY;
}

void J::warm_affixed_cache() {
    Caches& c = caches();
    if (c.built) return;
    // Kept once both folders read whole; otherwise what loaded serves this ask and the rest is read again
    // on the next.
    bool equipment_whole = false, tools_whole = false;
    c.equipment = DungeonLootTables::load_folder(AFFIXED_EQUIP_DIR, equipment_whole);
    // A retry after a partial load comes through here again; without clearing, pieces from the
    // earlier attempt would be in the pool twice.
    c.weapons.clear();
    c.tools.clear();
    std::vector<ItemRef> affixed_tools = DungeonLootTables::load_folder(AFFIXED_TOOLS_DIR, tools_whole);
    c.built = equipment_whole && tools_whole;
    for (ItemRef& item : affixed_tools) {
        auto* tool = dynamic_cast<ItemDataAffixedTool*>(item.get());
        if (tool == nullptr) continue;
        // The base path is copied to a string before the item is moved into its list. A tool
        // without a base has an empty path and goes to the weapons.
        const std::string base = tool->base_tool != nullptr ? tool->base_tool->get_source_path() : std::string();
        (is_gathering_base(base) ? c.tools : c.weapons).push_back(std::move(item));
    }
}

size_t J::cached_equipment_count() {
    warm_affixed_cache();
    return caches().equipment.size();
}

// Counts the same two groups that roll_weapon draws from, gathering tools included.
size_t J::cached_weapon_count() {
    warm_affixed_cache();
    return caches().weapons.size() + caches().tools.size();
}

void J::set_bait_source(BaitSource source) {
    // If either function is empty both are replaced, so roll_bait can call them without checking
    // and never mixes two sources.
    if (!source.bait_for_key || !source.is_below_legendary) source = {catalog_bait, is_bait_below_legendary};
    bait_source() = std::move(source);
}

// Resets the gear only; the recipe levels and a replaced bait source stay.
void J::clear_cache_for_tests() { caches() = Caches{}; }

ChestSlots::Slots J::generate_slots(int64_t tier, RandomNumberGenerator& rng) {
    // Clamped once here, before the tier reaches the roll helpers, which compare it as it is.
    tier = clamp_tier(tier);
    Chest chest;
    const int64_t count = rng.randi_range(2, 5);
    // Drawn once per chest, not per item: at tier 0 about 30% of chests may hold a collectible at
    // all.
    const bool allowed = rng.randf() < collectible_chest_share(tier);
    bool collectible_placed = false;
    for (int64_t i = 0; i < count; ++i) {
        const bool offered = allowed && !collectible_placed;
        std::shared_ptr<SlotData> slot = roll_random_item(tier, rng, offered);
        // A roll without a result isn't repeated, so a chest can hold fewer items than the count
        // drawn.
        if (slot == nullptr) continue;
        // Looks at the item rather than the category, because a collectible roll can fall back to
        // food; the chest may then still be offered one on a later item.
        if (offered && CollectibleEconomy::is_collectible(slot->get_item_data().get())) collectible_placed = true;
        ChestSlots::place(chest, std::move(slot), rng);
    }
    if (ItemRef diamond = load(DIAMOND)) {
        const int64_t quantity = rng.randi_range(DIAMOND_LOOT_MIN, DIAMOND_LOOT_MAX);
        // At most 5 items, the diamonds and 4 extras make 10 slots, so the 32 positions can't run
        // out.
        ChestSlots::place(chest, ChestSlots::slot_of(diamond, quantity), rng);
    }
    place_extras(chest, tier, rng);
    // A member of a local isn't moved automatically on return, so without the move the vector
    // would be copied. It keeps its 32 entries, null where nothing lies.
    return std::move(chest.slots);
}

void J::place_extras(ChestSlots::Chest& chest, int64_t tier, RandomNumberGenerator& rng) {
    // The four extras draw every time, in this order (the eye's draw also where its chance is 0), so the
    // draws after it see one sequence at every tier.
    if (rng.randf() < peek_eye_chance(tier)) place_extra(chest, PEEK_EYE, rng);
    if (rng.randf() < EYE_SUMMON_CRYSTAL_CHANCE) place_extra(chest, EYE_SUMMON_CRYSTAL, rng);
    if (rng.randf() < COMPASS_CHANCE) place_extra(chest, COMPASS, rng);
    // The fragment's index is drawn only once the 0.12 chance has succeeded; 0 to 2 covers the
    // three paths.
    if (rng.randf() < STELE_FRAGMENT_CHANCE) place_extra(chest, STELE_FRAGMENTS[rng.randi_range(0, 2)], rng);
}

// The tier affects only the collectible roll here. A missing blade or an empty roll arrives at
// place as null and is skipped, so the other contents are still placed.
ChestSlots::Slots J::generate_legendary_slots(int64_t tier, RandomNumberGenerator& rng) {
    tier = clamp_tier(tier);
    Chest chest;
    ChestSlots::place(chest, shadow_blade_slot(), rng);
    ChestSlots::place(chest, roll_collectible(tier, rng), rng);
    if (ItemRef diamond = load(DIAMOND)) {
        const int64_t quantity = rng.randi_range(15, 30);
        ChestSlots::place(chest, ChestSlots::slot_of(diamond, quantity), rng);
    }
    return std::move(chest.slots);
}
