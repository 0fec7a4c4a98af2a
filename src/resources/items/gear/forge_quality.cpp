/*
 * Scores hammer work, rolls affixes from the tiers that score unlocks, and keeps the quench
 * bonuses that set an item's affix power. A strike goes from compute_score through
 * get_tier_for_score to build_affix_pool, which gathers candidates from one of three tier tables,
 * and roll_affix_on_strike picks among them. Quench data of an existing item is read through
 * resolve_item_quench_bonuses and written back through apply_quench_metadata; both cap the list
 * and clamp its entries, so a damaged item is repaired on its next write. Rolls advance the one
 * global generator, so adding, dropping or reordering a draw changes what later draws return.
 */
#include "src/resources/items/gear/forge_quality.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "src/resources/items/gear/equip_affix.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"
#include "src/resources/items/gear/gear_fields.hpp"
#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {

// Takes the array length as a template parameter because the id lists differ in size. The
// comparison is by text, since one side is a std::string, so equal ids match wherever their
// literals are stored.
template <size_t N>
bool contains(const std::array<const char*, N>& list, const std::string& id) {
    for (const char* entry : list) {
        if (id == entry) return true;
    }
    return false;
}

// Checks both legendary lists whatever is being forged; whether the id suits the recipe is decided
// separately in build_affix_pool.
bool is_legendary(const std::string& id) {
    return contains(ToolAffix::LEGENDARY_AFFIX_IDS, id) || contains(EquipAffix::LEGENDARY_AFFIX_IDS, id);
}

// Only gloves and helmets have a category of their own here; another recipe kind, or no recipe,
// gives CATEGORY_NONE.
EquipAffix::Category equip_category(const ForgeRecipe* recipe) {
    if (recipe == nullptr) return EquipAffix::CATEGORY_NONE;
    if (recipe->category == ForgeRecipe::GLOVES) return EquipAffix::CATEGORY_GLOVES;
    if (recipe->category == ForgeRecipe::HELMET) return EquipAffix::CATEGORY_HELMET;
    return EquipAffix::CATEGORY_NONE;
}

std::string pick(const std::vector<std::string>& pool) {
    // Must come before the modulo below, which would divide by zero for an empty pool.
    if (pool.empty()) return "";
    return pool[RandomNumberGenerator::global().randi() % pool.size()];
}

} // namespace

// The row index is the quality tier, so moving an id to another row changes the score at which it
// can first appear. The table is built on the first call and then shared by reference. Its first
// row names the vector type because a bare {} there would be taken as the initializer of
// std::array's whole inner array.
const ForgeQuality::AffixTiers& ForgeQuality::weapon_affix_tiers() {
    static const AffixTiers tiers = {
        std::vector<const char*>{},
        {"sharp", "light"},
        {"extended", "balanced", "precise"},
        {"heavy", "swift", "vicious"},
        {"blood_drink", "venom", "flame", "thunder", "scatter", "pierce", "ricochet", "multishot", "sword_qi",
         "flying_sword", "staff_afterglow", "staff_split", "spear_lunge", "spear_blossom"}};
    return tiers;
}

// Used for weapon recipes whose product has a gathering efficiency. An id may sit in a different
// row than in the weapon table: "light" needs tier 3 here but only tier 1 there.
const ForgeQuality::AffixTiers& ForgeQuality::tool_affix_tiers() {
    static const AffixTiers tiers = {std::vector<const char*>{},
                                     {"sturdy", "handy"},
                                     {"refined", "sharp"},
                                     {"light"},
                                     {"fortune", "cleave", "double_hook", "soul_hook", "grappling_hook"}};
    return tiers;
}

// Used for recipes that are not weapons, and also when there is no recipe at all.
const ForgeQuality::AffixTiers& ForgeQuality::equip_affix_tiers() {
    static const AffixTiers tiers = {std::vector<const char*>{},
                                     {"sturdy", "refined", "light"},
                                     {"agile", "balanced", "blessed", "blood_demon"},
                                     {"reinforced", "guardian"},
                                     {"aegis", "undying", "thorns", "holy", "collector", "bright", "poise"}};
    return tiers;
}

// One quench weighs as much as twelve strikes: 30 strikes and 2 quenches give 30 + 24 = 54, which
// is tier 3.
int64_t ForgeQuality::compute_score(int64_t total_strikes, int64_t quench_count) {
    return total_strikes + quench_count * 12;
}

// Each bound belongs to the tier above it: 21 is still tier 1 and 22 is tier 2. A negative score
// falls into tier 0, so the result can always index the five table rows.
int ForgeQuality::get_tier_for_score(int64_t score) {
    if (score < 8) return 0;
    if (score < 22) return 1;
    if (score < 40) return 2;
    if (score < 80) return 3;
    return 4;
}

std::string ForgeQuality::tier_label_key(int tier) {
    static const char* const LABELS[] = {"凡品", "良品", "精品", "极品", "传说"};
    // The clamp keeps a tier outside 0 to 4 from reading past the array; 7 gives the label of tier
    // 4.
    return LABELS[std::clamp(tier, 0, 4)];
}

std::string ForgeQuality::get_tier_label(int64_t total_strikes, int64_t quench_count) {
    return GearText::tr(tier_label_key(get_tier_for_score(compute_score(total_strikes, quench_count))));
}

bool ForgeQuality::recipe_uses_tool_affixes(const ForgeRecipe* recipe) {
    // An empty path is rejected before the template is loaded. A template that does not load as a
    // tool also gives false, and the recipe then draws from the weapon table.
    if (recipe == nullptr || !recipe->is_weapon || recipe->base_item_path.empty()) return false;
    auto tool = ItemTemplates::load_as<ItemDataTool>(recipe->base_item_path, "ForgeQuality");
    return tool != nullptr && tool->efficiency > 0.0;
}

std::vector<std::string> ForgeQuality::build_affix_pool(int64_t total_strikes, int64_t quench_count,
                                                        const ForgeRecipe* recipe) {
    const bool weapon = recipe != nullptr && recipe->is_weapon;
    const bool tool = weapon && recipe_uses_tool_affixes(recipe);
    const AffixTiers& tiers = !weapon ? equip_affix_tiers() : tool ? tool_affix_tiers() : weapon_affix_tiers();
    auto in_list = [&](const std::string& id) {
        // The id lists exist only for weapons and tools, so the equipment table is taken as it
        // stands.
        if (!weapon) return true;
        return tool ? contains(ToolAffix::TOOL_AFFIX_IDS, id) : contains(ToolAffix::WEAPON_AFFIX_IDS, id);
    };
    // Tier 0 would leave no row to read, as row 0 is empty, so even the first strike draws from
    // row 1.
    const int top = std::max(1, get_tier_for_score(compute_score(total_strikes, quench_count)));
    std::vector<std::string> pool;
    for (int row = 1; row <= top; ++row) {
        for (const char* raw : tiers[static_cast<size_t>(row)]) {
            const std::string id = raw;
            const bool legendary = is_legendary(id);
            // Legendary ids skip the list check, but they still have to pass the recipe's own rule
            // below.
            if (!legendary && !in_list(id)) continue;
            const bool allowed = weapon ? ToolAffix::is_affix_allowed_for_forge(id, recipe)
                                        : EquipAffix::is_affix_allowed_for_forge(id, recipe != nullptr,
                                                                                 equip_category(recipe));
            if (!allowed) continue;
            // The random draw stands last in the condition, so the generator advances only for an
            // allowed legendary id in row 4. Drawing earlier would shift the random sequence for
            // other pools as well.
            if (row == 4 && legendary && RandomNumberGenerator::global().randf_closed() > LEGENDARY_POOL_CHANCE)
                continue;
            pool.push_back(id);
        }
    }
    // When the recipe's rule has turned down every candidate, rows 1 and 2 are taken with the id
    // list as the only filter, whatever the score. The recipe's rule is not asked again here.
    if (pool.empty()) {
        for (int row = 1; row <= 2; ++row) {
            for (const char* raw : tiers[static_cast<size_t>(row)]) {
                if (in_list(raw)) pool.emplace_back(raw);
            }
        }
    }
    return pool;
}

std::string ForgeQuality::roll_affix_on_strike(int64_t total_strikes, int64_t quench_count, const ForgeRecipe* recipe,
                                               const std::string& exclude_affix_id) {
    // With nothing to exclude, one pool is enough and the generator is used as little as possible.
    if (exclude_affix_id.empty()) return pick(build_affix_pool(total_strikes, quench_count, recipe));
    // Each attempt builds a new pool because its legendary entries are drawn anew: a pool that
    // held only the excluded id may hold another one next time.
    for (int attempt = 0; attempt < EXCLUSION_ATTEMPTS; ++attempt) {
        std::vector<std::string> pool = build_affix_pool(total_strikes, quench_count, recipe);
        pool.erase(std::remove(pool.begin(), pool.end(), exclude_affix_id), pool.end());
        if (!pool.empty()) return pick(pool);
    }
    // After 16 pools without an alternative the exclusion is given up, so the previous affix can
    // come back. A caller must not rely on the result being different.
    return pick(build_affix_pool(total_strikes, quench_count, recipe));
}

double ForgeQuality::roll_quench_power_bonus() {
    return AFFIX_POWER_BONUS_MIN +
           (AFFIX_POWER_BONUS_MAX - AFFIX_POWER_BONUS_MIN) * RandomNumberGenerator::global().randf_closed();
}

std::vector<double> ForgeQuality::roll_quench_bonuses(int64_t quench_count) {
    std::vector<double> out;
    // A count of 20 yields 15 bonuses, and a zero or negative count yields none and draws nothing.
    const int64_t n = std::min<int64_t>(quench_count, MAX_QUENCH_COUNT);
    for (int64_t i = 0; i < n; ++i) out.push_back(roll_quench_power_bonus());
    return out;
}

double ForgeQuality::clamp_quench_bonus(double bonus) {
    // Infinity also becomes 0.2, not the upper limit. The test comes first because NaN has no
    // order that a range check could use.
    if (!std::isfinite(bonus)) return LEGACY_AFFIX_POWER_BONUS_PER_QUENCH;
    return GearMath::clamp_real(bonus, AFFIX_POWER_BONUS_MIN, AFFIX_POWER_BONUS_MAX);
}

// Adds the bonuses to 1 instead of multiplying them: {0.2, 0.3} gives 1.5 and an empty list gives
// 1. Nothing is clamped or capped here, so the input should already be clean.
double ForgeQuality::get_affix_power_mult(const std::vector<double>& quench_bonuses) {
    double power = 1.0;
    for (double b : quench_bonuses) power += b;
    return power;
}

// The base bonuses come first, and that order matters: the list is not capped here, and
// apply_quench_metadata keeps the first 15. With 10 base and 8 session bonuses, the last 3 of the
// session are dropped there.
std::vector<double> ForgeQuality::merge_quench_bonuses(const std::vector<double>& base_bonuses,
                                                       const std::vector<double>& session_bonuses) {
    std::vector<double> out(base_bonuses);
    out.insert(out.end(), session_bonuses.begin(), session_bonuses.end());
    return out;
}

std::vector<double> ForgeQuality::scale_quench_bonuses(const std::vector<double>& base_bonuses, double factor) {
    std::vector<double> out;
    out.reserve(base_bonuses.size());
    // The clamp limits what the factor can do at the ends of the range: 0.2 x 0.9 = 0.18 goes back
    // to 0.2, and 0.28 x 1.1 = 0.308 stops at 0.3.
    for (double b : base_bonuses) out.push_back(clamp_quench_bonus(b * factor));
    return out;
}

std::vector<double> ForgeQuality::adjust_quench_bonuses_for_reforge(const std::vector<double>& base_bonuses) {
    // Returning early keeps an item without quenches from using up a random draw.
    if (base_bonuses.empty()) return {};
    const double factor = RandomNumberGenerator::global().randf_range(1.0 - REFORGE_QUENCH_VARIANCE,
                                                                      1.0 + REFORGE_QUENCH_VARIANCE);
    return scale_quench_bonuses(base_bonuses, factor);
}

double ForgeQuality::read_item_affix_power_mult(const ItemData* item) {
    if (!GearFields::is_gear(item) && !GearFields::is_wrapper(item)) return 1.0;
    const double power = GearFields::own_affix_power(item);
    // A stored power that is not finite or lies below 1 reads as 1, so damaged data never counts
    // as a penalty.
    return std::isfinite(power) ? std::max(1.0, power) : 1.0;
}

std::vector<double> ForgeQuality::resolve_item_quench_bonuses(const ItemData* item) {
    std::vector<double> bonuses;
    if (item == nullptr) return bonuses;
    const size_t stored = item->forged_quench_bonuses.size();
    const size_t keep = std::min<size_t>(stored, static_cast<size_t>(MAX_QUENCH_COUNT));
    if (stored > keep) {
        push_warning("ForgeQuality: an item held " + std::to_string(stored) + " quench bonuses; kept the first " +
                     std::to_string(keep));
    }
    // The stored list comes first and the count only adds to it: {0.25} with a count of 3 becomes
    // {0.25, 0.2, 0.2}. A count lower than the list's length removes nothing.
    for (size_t i = 0; i < keep; ++i) bonuses.push_back(clamp_quench_bonus(item->forged_quench_bonuses[i]));
    // A damaged count (a billion quenches) pads at most as many as the forge allows.
    const int64_t count = GearMath::clamp_int(item->forged_quench_count, 0, MAX_QUENCH_COUNT);
    while (static_cast<int64_t>(bonuses.size()) < count) bonuses.push_back(LEGACY_AFFIX_POWER_BONUS_PER_QUENCH);
    // Reached only when both list and count are empty, so the power is the one trace of earlier
    // quenches. A power of 1.6 gives 0.6 / 0.2 = 3 bonuses. The margin of 0.001 ignores rounding
    // noise around 1, the cap before rounding keeps a huge power from becoming a huge count, and
    // any power above the margin counts as at least one quench.
    if (bonuses.empty()) {
        const double power = read_item_affix_power_mult(item);
        if (power > 1.001) {
            const double estimate = std::min((power - 1.0) / LEGACY_AFFIX_POWER_BONUS_PER_QUENCH,
                                             static_cast<double>(MAX_QUENCH_COUNT));
            const int64_t n = std::max<int64_t>(1, GearMath::round_to_int(estimate));
            bonuses.assign(static_cast<size_t>(n), LEGACY_AFFIX_POWER_BONUS_PER_QUENCH);
        }
    }
    return bonuses;
}

bool ForgeQuality::can_reroll_quench_strength(const ItemData* item) {
    if (item == nullptr || (!GearFields::is_gear(item) && !GearFields::is_wrapper(item))) return false;
    // Asks for the resolved list, so an item that has only a raised power can be rerolled too.
    return !resolve_item_quench_bonuses(item).empty();
}

bool ForgeQuality::reroll_item_quench_strength(ItemData* item) {
    if (!can_reroll_quench_strength(item)) return false;
    // Bonuses that were padded or estimated become stored ones here. An item with only a power of
    // 1.6 resolves to three bonuses of 0.2; a factor of 1.05 makes each 0.21, and the item then
    // holds a count of 3 and a power of 1.63.
    apply_quench_metadata(item, adjust_quench_bonuses_for_reforge(resolve_item_quench_bonuses(item)));
    return true;
}

// Works on a local list, so the argument may be the item's own bonus list. The power is the sum of
// the clamped bonuses, so it always agrees with the list stored beside it.
void ForgeQuality::apply_quench_metadata(ItemData* item, const std::vector<double>& quench_bonuses) {
    if (item == nullptr) return;
    std::vector<double> bonuses;
    const size_t keep = std::min<size_t>(quench_bonuses.size(), static_cast<size_t>(MAX_QUENCH_COUNT));
    if (quench_bonuses.size() > keep) {
        push_warning("ForgeQuality: " + std::to_string(quench_bonuses.size()) +
                     " quench bonuses for one item; kept the first " + std::to_string(keep));
    }
    for (size_t i = 0; i < keep; ++i) bonuses.push_back(clamp_quench_bonus(quench_bonuses[i]));
    if (GearFields::is_gear(item) || GearFields::is_wrapper(item))
        GearFields::set_own_affix_power(item, get_affix_power_mult(bonuses));
    // The count has to be read before the move on the next line empties the local list.
    item->forged_quench_count = static_cast<int64_t>(bonuses.size());
    item->forged_quench_bonuses = std::move(bonuses);
    // Name, description and value are recomputed only after power, count and list are in place, so
    // that they reflect the new state. A wrapper without a base keeps its old texts, and a plain
    // piece's name is not touched here.
    if (auto tool = dynamic_cast<ItemDataAffixedTool*>(item)) {
        if (tool->base_tool) {
            tool->name = tool->get_full_name();
            tool->description = tool->get_tooltip_description();
            tool->value = tool->get_item_value();
        }
    } else if (auto equip = dynamic_cast<ItemDataAffixedEquip*>(item)) {
        if (equip->base_equip) {
            equip->name = equip->get_full_name();
            equip->description = equip->get_tooltip_description();
            equip->value = equip->get_item_value();
        }
    }
}
