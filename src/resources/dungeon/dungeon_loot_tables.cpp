/*
 * Turns a depth and a boss flag into loot in two stages: formulas give chances, caps and weights,
 * then random draws pick within them. A special drop passes a chance test, draws a category and
 * goes to pick_potion_for_depth or roll_procedural_affixed_drop, which falls back on
 * load_weighted_affixed when eligible_recipes is empty. Picks from templates run from
 * scan_template_folder through load_cached, which shares one object per path until the cache is
 * cleared. The number and order of draws decide what a seeded generator yields, so adding,
 * removing or moving a draw shifts later results.
 */
#include "src/resources/dungeon/dungeon_loot_tables.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/files.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "src/resources/forge/forge_catalog.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {

using ItemRef = DungeonLootTables::ItemRef;
using Category = DungeonLootTables::SpecialDropCategory;

// Does not hold t to 0 .. 1, so callers clamp it first where it could leave that range.
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// d - 1 as a real, for the linear rules (exact far beyond any depth a player reaches).
double step_of(int64_t depth) { return double(DungeonLootTables::floor_of(depth) - 1); }

// The map is a function-local static, built on first use, so the registration below does not
// depend on the order in which static objects are initialised.
std::unordered_map<std::string, ItemRef>& cache() {
    static std::unordered_map<std::string, ItemRef> c;
    return c;
}
// The value itself is not read; initialising it registers the callback that empties the template
// cache whenever PackagedCache clears.
const bool g_forgets = PackagedCache::on_clear([] { cache().clear(); });

// Gloves and helmets have their own affix category; other recipes get CATEGORY_NONE, which is
// passed on to the forge's permission test.
EquipAffix::Category equip_category(const ForgeRecipe& recipe) {
    if (recipe.category == ForgeRecipe::GLOVES) return EquipAffix::CATEGORY_GLOVES;
    if (recipe.category == ForgeRecipe::HELMET) return EquipAffix::CATEGORY_HELMET;
    return EquipAffix::CATEGORY_NONE;
}

// Being on the legendary list is not enough: the affix must also apply to the tag, "tool" or
// "weapon". Comparing through string_view compares the text, not the pointers.
bool is_weapon_legendary(std::string_view id, std::string_view tag) {
    for (const char* l : ToolAffix::LEGENDARY_AFFIX_IDS)
        if (id == l) return ToolAffix::affix_applies_to(id, tag);
    return false;
}

bool is_equip_legendary(std::string_view id) {
    for (const char* l : EquipAffix::LEGENDARY_AFFIX_IDS)
        if (id == l) return true;
    return false;
}

// Tests the first character of each path component, so both ".x/a.json" and "a/.x/b.json" are
// skipped, while a dot inside a name, as in "a.json", does not count.
bool skipped_name(const std::string& relative) {
    size_t start = 0;
    while (start < relative.size()) {
        if (relative[start] == '.') return true;
        const size_t slash = relative.find('/', start);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return false;
}

} // namespace

// ------------------------------------------------------------------------------------------------ chances

double DungeonLootTables::get_elite_special_drop_chance(int64_t depth) {
    // Depth 14 gives 0.08 + 0.018 * 13 = 0.314; from depth 15 the upper limit of 0.32 holds.
    return std::clamp(0.08 + 0.018 * step_of(depth), 0.08, 0.32);
}

double DungeonLootTables::get_boss_special_drop_chance(int64_t depth) {
    // Depth 13 gives 0.32 + 0.028 * 12 = 0.656; from depth 14 the upper limit of 0.68 holds.
    return std::clamp(0.32 + 0.028 * step_of(depth), 0.32, 0.68);
}

// The share of rolls that go to the better end of a pool. At depth 11 it is 0.03 + 0.45 = 0.48,
// and a boss adds the full 0.08 for 0.56. The second clamp keeps the boss bonus under the same
// 0.85 ceiling, so from depth 20 a boss and an elite are equal.
double DungeonLootTables::affix_quality_fraction(int64_t depth, bool is_boss) {
    const double b = step_of(depth);
    double q = std::clamp(0.03 + 0.045 * b, 0.03, 0.85);
    if (is_boss) q = std::clamp(q + lerp(0.02, 0.08, std::clamp(b / 10.0, 0.0, 1.0)), 0.03, 0.85);
    return q;
}

// Tested from the highest tier down, so the first match wins. A boss reaches silver at depth 5
// instead of 7 and gold at depth 10 instead of 15.
ForgeRecipe::MaterialTier DungeonLootTables::max_material_tier_for_depth(int64_t depth, bool is_boss) {
    const int64_t d = floor_of(depth);
    if (d >= 15 || (is_boss && d >= 10)) return ForgeRecipe::GOLD;
    if (d >= 7 || (is_boss && d >= 5)) return ForgeRecipe::SILVER;
    return ForgeRecipe::IRON;
}

// Depth 9 gives steps = 2 and a cap of 3, or 4 for a boss. From depth 13 the cap is 4 for both.
int DungeonLootTables::loot_max_affix_tier(int64_t depth, bool is_boss) {
    const int64_t steps = (floor_of(depth) - 1) / 4;
    int cap = int(std::clamp<int64_t>(1 + steps, 1, 4));
    if (is_boss) cap = std::min(4, cap + 1);
    return cap;
}

// ------------------------------------------------------------------------------------------------ rolls

ItemRef DungeonLootTables::roll_special_drop(int64_t depth, bool is_boss) {
    return roll_special_drop_at_chance(
        depth, is_boss, is_boss ? get_boss_special_drop_chance(depth) : get_elite_special_drop_chance(depth));
}

ItemRef DungeonLootTables::roll_special_drop_with_bonus(int64_t depth, bool is_boss, double chance_bonus) {
    const double base = is_boss ? get_boss_special_drop_chance(depth) : get_elite_special_drop_chance(depth);
    // A bonus that is not finite counts as 0 here, so the base chance survives; passed on, it
    // would make the whole chance not finite and the roll would give nothing.
    return roll_special_drop_at_chance(depth, is_boss, base + (std::isfinite(chance_bonus) ? chance_bonus : 0.0));
}

ItemRef DungeonLootTables::roll_special_drop_at_chance(int64_t depth, bool is_boss, double chance) {
    const double held = std::isfinite(chance) ? std::clamp(chance, 0.0, 1.0) : 0.0;
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    // The draw comes first, so one number is used even at chance 0. The second test is needed
    // because a draw of exactly 0 is not greater than a chance of 0 and would otherwise win.
    if (rng.randf() > held || held <= 0.0) return nullptr;
    // The range must match the values of SpecialDropCategory; the four categories are equally
    // likely, whether or not the chosen one can yield an item.
    const auto category = Category(rng.randi_range(0, 3));
    if (category == Category::POTION) return pick_potion_for_depth(depth, is_boss);
    return roll_procedural_affixed_drop(category, depth, is_boss);
}

// POTION has no recipes and gives an empty list. Tiers are compared by enum value, so the material
// tiers must stay declared from lowest to highest.
std::vector<ForgeRecipeRef> DungeonLootTables::eligible_recipes(Category category, int64_t depth, bool is_boss) {
    std::vector<ForgeRecipeRef> out;
    if (category == Category::POTION) return out;
    const ForgeRecipe::MaterialTier top = max_material_tier_for_depth(depth, is_boss);
    for (const ForgeRecipeRef& recipe : ForgeCatalog::build_recipes()) {
        if (recipe == nullptr || recipe->tier > top) continue;
        bool fits = false;
        // EQUIP takes every recipe that is not a weapon. Recipes flagged is_weapon include
        // gathering tools, so those are split into WEAPON and TOOL by whether they use tool
        // affixes.
        if (category == Category::EQUIP)
            fits = !recipe->is_weapon;
        else if (recipe->is_weapon)
            fits = ForgeQuality::recipe_uses_tool_affixes(recipe.get()) == (category == Category::TOOL);
        if (fits) out.push_back(recipe);
    }
    return out;
}

// Collects the affixes the recipe may carry from tier 1 up to the depth's cap; index 0 of the tier
// lists is not read. With ten normal affixes and one legendary the weights sum to 502, so the
// legendary comes up in 2 of 502 rolls, or 4 of 504 for a boss. An id listed in two tiers would be
// entered twice and so count double.
std::vector<DungeonLootTables::AffixCandidate> DungeonLootTables::affix_candidates(const ForgeRecipe& recipe,
                                                                                   int64_t depth, bool is_boss) {
    std::vector<AffixCandidate> out;
    const int cap = loot_max_affix_tier(depth, is_boss);
    const int64_t legendary_weight = is_boss ? LOOT_LEGENDARY_AFFIX_WEIGHT * 2 : LOOT_LEGENDARY_AFFIX_WEIGHT;
    if (recipe.is_weapon) {
        const bool tool = ForgeQuality::recipe_uses_tool_affixes(&recipe);
        const char* tag = tool ? "tool" : "weapon";
        const ForgeQuality::AffixTiers& tiers =
            tool ? ForgeQuality::tool_affix_tiers() : ForgeQuality::weapon_affix_tiers();
        for (int t = 1; t <= cap && t < int(tiers.size()); ++t)
            for (const char* id : tiers[size_t(t)]) {
                if (!ToolAffix::affix_applies_to(id, tag) || !ToolAffix::is_affix_allowed_for_forge(id, &recipe))
                    continue;
                const bool legendary = is_weapon_legendary(id, tag);
                out.push_back({id, legendary ? legendary_weight : LOOT_NORMAL_AFFIX_WEIGHT, legendary});
            }
    } else {
        const ForgeQuality::AffixTiers& tiers = ForgeQuality::equip_affix_tiers();
        for (int t = 1; t <= cap && t < int(tiers.size()); ++t)
            for (const char* id : tiers[size_t(t)]) {
                if (!EquipAffix::is_affix_allowed_for_forge(id, true, equip_category(recipe))) continue;
                const bool legendary = is_equip_legendary(id);
                out.push_back({id, legendary ? legendary_weight : LOOT_NORMAL_AFFIX_WEIGHT, legendary});
            }
    }
    return out;
}

// With weights 50, 50 and 2 the total is 102: r = 99 gives the second candidate, r = 100 the
// third. Negative weights count as 0 here and in the caller's total; the two must agree, or some
// values of r would find no candidate.
std::string DungeonLootTables::pick_affix(const std::vector<AffixCandidate>& candidates, int64_t r) {
    int64_t running = 0;
    for (const AffixCandidate& c : candidates) {
        running += std::max<int64_t>(0, c.weight);
        if (running > r) return c.id;
    }
    return "";
}

// Draws in a fixed order: quality, recipe, then affix. The quality draw decides between iron and
// better materials, and the affix is chosen only afterwards because its candidates depend on the
// recipe.
ItemRef DungeonLootTables::roll_procedural_affixed_drop(Category category, int64_t depth, bool is_boss) {
    if (category == Category::POTION) return nullptr;
    const std::vector<ForgeRecipeRef> recipes = eligible_recipes(category, depth, is_boss);
    if (recipes.empty()) {
        const char* folder = category == Category::WEAPON ? AFFIXED_WEAPON_DIR
                             : category == Category::TOOL ? AFFIXED_TOOL_DIR
                                                          : AFFIXED_EQUIP_DIR;
        return load_weighted_affixed(folder, depth, is_boss);
    }
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    // These hold pointers into recipes, which stays unchanged until the function returns.
    std::vector<const ForgeRecipeRef*> iron, higher;
    for (const ForgeRecipeRef& r : recipes) (r->tier == ForgeRecipe::IRON ? iron : higher).push_back(&r);
    const double q = affix_quality_fraction(depth, is_boss);
    const ForgeRecipe* recipe = nullptr;
    const double draw = rng.randf();
    // At depth 7 without a boss q is 0.30, so about 70% of the rolls take iron. If there is no
    // iron, higher is used whatever the draw was. The last branch is reached only when higher is
    // empty, and then the whole list is iron.
    if (draw > q && !iron.empty())
        recipe = iron[size_t(rng.randi_range(0, int64_t(iron.size()) - 1))]->get();
    else if (!higher.empty())
        recipe = higher[size_t(rng.randi_range(0, int64_t(higher.size()) - 1))]->get();
    else
        recipe = recipes[size_t(rng.randi_range(0, int64_t(recipes.size()) - 1))].get();
    const std::vector<AffixCandidate> candidates = affix_candidates(*recipe, depth, is_boss);
    int64_t total = 0;
    for (const AffixCandidate& c : candidates) total += std::max<int64_t>(0, c.weight);
    // With no candidates the affix stays empty and no draw is made, since 0 .. total - 1 would be
    // an empty range; the recipe is still built.
    const std::string affix = total > 0 ? pick_affix(candidates, rng.randi_range(0, total - 1)) : std::string();
    return ForgeQuality::build_result_item(recipe, affix);
}

// Recipes follow the ordinary depth limits, but the affix tier cap is not applied, so a legendary
// affix is possible at depth 1. The recipe is drawn first: if it allows no legendary affix the
// result is null after one draw, and with no recipes nothing is drawn.
ItemRef DungeonLootTables::roll_procedural_legendary_weapon(int64_t depth, RandomNumberGenerator& rng) {
    const std::vector<ForgeRecipeRef> recipes = eligible_recipes(Category::WEAPON, floor_of(depth), false);
    if (recipes.empty()) return nullptr;
    const ForgeRecipe* recipe = recipes[size_t(rng.randi_range(0, int64_t(recipes.size()) - 1))].get();
    const char* tag = ForgeQuality::recipe_uses_tool_affixes(recipe) ? "tool" : "weapon";
    std::vector<const char*> allowed;
    for (const char* id : ToolAffix::LEGENDARY_AFFIX_IDS)
        if (ToolAffix::is_affix_allowed_for_forge(id, recipe) && ToolAffix::affix_applies_to(id, tag))
            allowed.push_back(id);
    if (allowed.empty()) return nullptr;
    const char* affix = allowed[size_t(rng.randi_range(0, int64_t(allowed.size()) - 1))];
    return ForgeQuality::build_result_item(recipe, affix);
}

int64_t DungeonLootTables::sort_value(const ItemData* item) {
    const int64_t v = ItemDisplay::get_value(item);
    return v < 0 ? 0 : v;
}

// Sorts the folder by value and picks from one end. With 10 items and q = 0.30, a draw above q
// takes one of the cheapest floor(5.5) = 5, otherwise one of the top ceil(2.25) = 3. The valuable
// end widens with depth: at q = 0.85 it is 7 items, so the two ends can overlap.
ItemRef DungeonLootTables::load_weighted_affixed(const std::string& folder, int64_t depth, bool is_boss) {
    std::vector<ItemRef> items = load_folder(folder);
    if (items.empty()) return nullptr;
    std::vector<std::pair<int64_t, ItemRef>> sorted;
    sorted.reserve(items.size());
    // std::move is only a cast here; the pointer is moved inside emplace_back, after sort_value
    // has read the item. Storing the value also saves computing it again in each comparison.
    for (ItemRef& item : items) sorted.emplace_back(sort_value(item.get()), std::move(item));
    // Stable, so items of equal value keep the scan order and a seeded pick stays repeatable.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const int64_t n = int64_t(sorted.size());
    const double q = affix_quality_fraction(depth, is_boss);
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    if (rng.randf() > q) {
        // At least one item, because floor(0.55 * 1) is 0 for a folder with a single template.
        const int64_t cheap = std::max<int64_t>(1, int64_t(std::floor(0.55 * double(n))));
        return sorted[size_t(rng.randi_range(0, cheap - 1))].second;
    }
    const int64_t top = std::clamp<int64_t>(int64_t(std::ceil(double(n) * q * 0.75)), 1, n);
    return sorted[size_t(n - top + rng.randi_range(0, top - 1))].second;
}

// ------------------------------------------------------------------------------------------------ tiers

int DungeonLootTables::max_tier_index_for_depth(int64_t depth) {
    // Depths 1 to 3 give tier 0, 4 to 6 give tier 1, and from depth 16 the result is 5.
    return int(std::clamp<int64_t>((floor_of(depth) - 1) / 3, 0, TIER_COUNT - 1));
}

// rfind with position 0 matches only at the start of the name. A name without a known prefix
// counts as the lowest tier, so such an item joins the tier 0 pool.
int DungeonLootTables::tier_index_from_name(const std::string& name) {
    for (int i = 0; i < TIER_COUNT; ++i)
        if (name.rfind(TIER_NAMES[i], 0) == 0) return i;
    return 0;
}

// Below depth 7 the window reaches down to tier 0; from there it covers at most two tiers. Depth 7
// gives 1 .. 2, or 2 .. 3 with prefer_high_tier, because the bottom is taken from the raised top.
std::pair<int, int> DungeonLootTables::tier_window(int64_t depth, bool prefer_high_tier) {
    int top = max_tier_index_for_depth(depth);
    if (prefer_high_tier && depth >= 4) top = std::min(TIER_COUNT - 1, top + 1);
    const int bottom = depth >= 7 ? std::max(0, top - 1) : 0;
    return {bottom, top};
}

std::vector<ItemRef> DungeonLootTables::load_consumables() {
    bool whole = false;
    return load_consumables(whole);
}

std::vector<ItemRef> DungeonLootTables::load_consumables(bool& whole) {
    std::vector<ItemRef> out;
    // Moving takes the pointer out of the temporary list only; the cache keeps its own reference
    // to the template.
    for (ItemRef& item : load_folder(CONSUMABLE_DIR, whole))
        if (dynamic_cast<const ItemDataConsumable*>(item.get()) != nullptr) out.push_back(std::move(item));
    return out;
}

std::vector<ItemRef> DungeonLootTables::consumables_in_tier_range(int64_t depth, bool prefer_high_tier) {
    const auto [bottom, top] = tier_window(depth, prefer_high_tier);
    std::vector<ItemRef> out;
    for (ItemRef& item : load_consumables()) {
        const int t = tier_index_from_name(item->name);
        if (t >= bottom && t <= top) out.push_back(std::move(item));
    }
    return out;
}

// Gives the same top as tier_window(depth, is_boss). Keep the two in step, since potion_pool falls
// back on that window when the rolled tier is empty.
int DungeonLootTables::potion_top_tier(int64_t depth, bool is_boss) {
    int top = max_tier_index_for_depth(depth);
    if (is_boss && depth >= 4) top = std::min(TIER_COUNT - 1, top + 1);
    return top;
}

// Tier 0 weighs 1 and the top tier weighs hw, with a quadratic fall between them. Depth 4 without
// a boss has top 1 and hw of about 0.273, so the higher tier comes up in about 21% of rolls.
// Greater depth and a boss both raise hw and flatten the curve.
std::vector<double> DungeonLootTables::potion_tier_weights(int64_t depth, bool is_boss) {
    const int top = potion_top_tier(depth, is_boss);
    // Returns early because x below divides by top.
    if (top == 0) return {1.0};
    const double df = std::clamp((double(depth) - 1.0) / 9.0, 0.0, 1.0);
    double hw = lerp(0.05, 0.72, df);
    if (is_boss) hw = lerp(hw, 1.0, lerp(0.12, 0.35, df));
    std::vector<double> weights;
    for (int t = 0; t <= top; ++t) {
        const double x = double(t) / double(top);
        weights.push_back(lerp(1.0, hw, x * x));
    }
    return weights;
}

ItemRef DungeonLootTables::pick_potion_for_depth(int64_t depth, bool is_boss) {
    RandomNumberGenerator& rng = RandomNumberGenerator::global();
    const std::vector<double> weights = potion_tier_weights(depth, is_boss);
    // Starts at the highest tier, which also stands if no running sum reaches the draw. With a
    // single weight this is tier 0 and no tier draw is made.
    int tier = int(weights.size()) - 1;
    if (weights.size() > 1) {
        double total = 0.0;
        for (double w : weights) total += w;
        const double draw = rng.randf() * total;
        double running = 0.0;
        for (size_t t = 0; t < weights.size(); ++t) {
            running += weights[t];
            if (running >= draw) {
                tier = int(t);
                break;
            }
        }
    }
    const std::vector<ItemRef> pool = potion_pool(tier, depth, is_boss);
    if (pool.empty()) return nullptr;
    return pool[size_t(rng.randi_range(0, int64_t(pool.size()) - 1))];
}

// The rolled tier may have no templates; the window then stands in for it. The result can still be
// empty, in which case the pick returns null.
std::vector<ItemRef> DungeonLootTables::potion_pool(int tier, int64_t depth, bool is_boss) {
    std::vector<ItemRef> pool;
    for (ItemRef& item : load_consumables())
        if (tier_index_from_name(item->name) == tier) pool.push_back(std::move(item));
    if (pool.empty()) pool = consumables_in_tier_range(depth, is_boss);
    return pool;
}

// ------------------------------------------------------------------------------------------------ folders

std::vector<std::string> DungeonLootTables::scan_template_folder(const std::string& folder) {
    std::string root = folder;
    if (root.empty()) return {};
    if (root.back() != '/') root += '/';
    std::vector<std::string> out;
    // Our packaged data is the folder on disk: its listing is sorted by name, so seeded picks over it
    // see one order on every machine.
    std::vector<std::string> files = FileAccess::list_dir(root, true);
    std::sort(files.begin(), files.end());
    for (const std::string& rel : files) {
        if (skipped_name(rel)) continue;
        static constexpr std::string_view EXT = ".json";
        // The size test comes first because the subtraction is unsigned and would wrap around for
        // a name shorter than the extension.
        if (rel.size() <= EXT.size() || rel.compare(rel.size() - EXT.size(), EXT.size(), EXT) != 0) continue;
        // Paths are returned without the extension, the form that load_cached uses as its key.
        out.push_back(root + rel.substr(0, rel.size() - EXT.size()));
    }
    return out;
}

// Callers asking for the same path share one object while it stays cached, so a change made
// through one pointer is seen by the others.
ItemRef DungeonLootTables::load_cached(const std::string& path) {
    auto& c = cache();
    if (auto it = c.find(path); it != c.end()) return it->second;
    ItemRef item = ItemTemplates::template_exists(path) ? ItemTemplates::load_item(path, "DungeonLootTables") : nullptr;
    // Only a template that loaded is kept: one that could not be read is read again on the next ask.
    if (item) c.emplace(path, item);
    return item;
}

std::vector<ItemRef> DungeonLootTables::load_folder(const std::string& folder) {
    bool whole = false;
    return load_folder(folder, whole);
}

std::vector<ItemRef> DungeonLootTables::load_folder(const std::string& folder, bool& whole) {
    std::vector<ItemRef> out;
    const std::vector<std::string> paths = scan_template_folder(folder);
    // An empty listing must start as false, since the loop below would then never run to correct
    // it.
    whole = !paths.empty();
    for (const std::string& path : paths)
        if (ItemRef item = load_cached(path))
            out.push_back(std::move(item));
        else
            whole = false;
    return out;
}

// Only the cache's references are dropped; items still held elsewhere stay alive, and the next
// request for their path loads a separate object.
void DungeonLootTables::clear_cache_for_tests() { cache().clear(); }
