#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ItemData;
struct ForgeRecipe;

// The rules that turn hammer work into gear: the forge score (strikes plus 12 per quench) and its
// five quality tiers, the affix pools that the score unlocks and the roll on a strike, the quench
// bonuses (each 0.2 to 0.3) whose sum raises an item's affix power, and the building of forged and
// reforged items. Every draw uses the one shared generator (RandomNumberGenerator::global()).
class ForgeQuality {
public:
    static constexpr int64_t STRIKES_PER_QUENCH = 10;
    static constexpr double AFFIX_POWER_BONUS_MIN = 0.2;
    static constexpr double AFFIX_POWER_BONUS_MAX = 0.3;
    static constexpr double REFORGE_QUENCH_VARIANCE = 0.1;
    static constexpr double LEGACY_AFFIX_POWER_BONUS_PER_QUENCH = 0.2;
    static constexpr int64_t MAX_QUENCH_COUNT = 15;
    // A legendary candidate enters a tier-4 pool with this chance, drawn anew for every pool.
    static constexpr double LEGENDARY_POOL_CHANCE = 0.2;
    // Pools built for one roll that must differ from the previous affix.
    static constexpr int EXCLUSION_ATTEMPTS = 16;
    // The highest power that the quenches can give: 1 + 0.3 x 15 = 5.5.
    static constexpr double MAX_AFFIX_POWER = 1.0 + AFFIX_POWER_BONUS_MAX * static_cast<double>(MAX_QUENCH_COUNT);
    // The mean bonus of one quench, (0.2 + 0.3) / 2.
    static constexpr double MEAN_AFFIX_POWER_BONUS = (AFFIX_POWER_BONUS_MIN + AFFIX_POWER_BONUS_MAX) / 2.0;

    // Rows 0 to 4 of affix ids; row 0 is empty, row 4 holds the legendary ones.
    using AffixTiers = std::array<std::vector<const char*>, 5>;
    static const AffixTiers& weapon_affix_tiers();
    static const AffixTiers& tool_affix_tiers();
    static const AffixTiers& equip_affix_tiers();

    // ---- score, tiers, rolls ----------------------------------------------------------------------------
    static int64_t compute_score(int64_t total_strikes, int64_t quench_count);
    // 0 below 8, 1 to 21, 2 to 39, 3 to 79, 4 from 80.
    static int get_tier_for_score(int64_t score);
    // "凡品", "良品", "精品", "极品", "传说" (translation keys).
    static std::string tier_label_key(int tier);
    static std::string get_tier_label(int64_t total_strikes, int64_t quench_count);
    // The pool of a strike: rows 1 up to the score's tier (at least 1), ids the recipe allows, each
    // legendary id of row 4 with chance 0.2.
    static std::vector<std::string> build_affix_pool(int64_t total_strikes, int64_t quench_count,
                                                     const ForgeRecipe* recipe);
    // A uniform pick from the pool, not `exclude_affix_id` when another is possible; empty for none.
    static std::string roll_affix_on_strike(int64_t total_strikes, int64_t quench_count, const ForgeRecipe* recipe,
                                            const std::string& exclude_affix_id = "");
    // A weapon recipe whose product is a tool with a gathering efficiency above 0.
    static bool recipe_uses_tool_affixes(const ForgeRecipe* recipe);

    // ---- quench bonuses --------------------------------------------------------------------------------
    static double roll_quench_power_bonus();
    static std::vector<double> roll_quench_bonuses(int64_t quench_count);
    // Held to [0.2, 0.3]; a non-finite bonus counts 0.2.
    static double clamp_quench_bonus(double bonus);
    static double get_affix_power_mult(const std::vector<double>& quench_bonuses = {});
    static std::vector<double> merge_quench_bonuses(const std::vector<double>& base_bonuses,
                                                    const std::vector<double>& session_bonuses);
    // Every bonus times one common factor in [0.9, 1.1], each held to [0.2, 0.3].
    static std::vector<double> adjust_quench_bonuses_for_reforge(const std::vector<double>& base_bonuses);
    // The same with the factor given (the draw above picks it).
    static std::vector<double> scale_quench_bonuses(const std::vector<double>& base_bonuses, double factor);
    static double read_item_affix_power_mult(const ItemData* item);
    // The item's bonuses cleaned and completed: each held to [0.2, 0.3] (non-finite counts 0.2),
    // padded with 0.2 up to the quench count, estimated from the power of older items, and never
    // more than 15 (the rest is dropped with a warning).
    static std::vector<double> resolve_item_quench_bonuses(const ItemData* item);
    static bool can_reroll_quench_strength(const ItemData* item);
    static bool reroll_item_quench_strength(ItemData* item);
    // Count, bonus list and affix power from the bonuses (cleaned as above); a wrapper's name,
    // description and value follow.
    static void apply_quench_metadata(ItemData* item, const std::vector<double>& quench_bonuses);

    // ---- items ---------------------------------------------------------------------------------------
    // The recipe's product: a copy of the packaged item without affix, or a wrapper with the affix
    // and the bonuses' power. None when the product does not load as its kind.
    static std::shared_ptr<ItemData> build_result_item(const ForgeRecipe* recipe, const std::string& affix_id,
                                                       const std::vector<double>& quench_bonuses = {});
    // An owned item made anew from its pristine template with the new affix, keeping its look, stars
    // and enhance level. None for an item that is no gear or has no base.
    static std::shared_ptr<ItemData> build_reforge_item(const ItemData* source_item, const std::string& affix_id,
                                                        const std::vector<double>& quench_bonuses = {});
    static std::string get_reforge_template_path(const ItemData* source);

    // ---- texts ---------------------------------------------------------------------------------------
    static std::string format_affix_name(const std::string& affix_id, bool is_weapon);
    // "+25.00%" for 0.25.
    static std::string format_quench_bonus_pct(double bonus);
    // "+50.00%" for a power of 1.5: the bonus above 1 as a signed percent with two decimals.
    static std::string format_affix_power_bonus_pct(double power_mult);
    // The tooltip's quench line, "淬火×2 词条强化 +50.00%" in the current language, from the item's
    // resolved quench bonuses; empty for none or for an item without quenches.
    static std::string format_item_quench_detail(const ItemData* item);
    static std::string get_affix_hint(const std::string& affix_id, bool is_weapon,
                                      const std::vector<double>& quench_bonuses);
};
