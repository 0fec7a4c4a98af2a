#pragma once
// PetMilestoneCatalog: the five bonus tables a pet unlocks every 10 levels up to level 100 (combat,
// defence, max health, heal, mixed), the rows that stars add above level 100 (the rows of levels 50 to
// 100 again, at 0.85 of their value and 0.05 more each further cycle), the bonus kinds with the totals
// key each feeds, and their texts.
//
// Bonus totals are a JSON object with exactly the nine keys of BonusKind: whole numbers for
// attack_flat, defence, max_hp and heal_amount, fractions for the rest. A row is {level, kind, value}.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/json.hpp"

struct PetMilestoneRow {
    int64_t level = 0;
    int64_t kind = 0; // a BonusKind
    double value = 0.0;
};

class PetMilestoneCatalog {
public:
    enum BonusKind : int64_t {
        ATTACK_FLAT,
        ATTACK_PERCENT,
        LIFESTEAL,
        CRIT_CHANCE,
        DEFENCE,
        MAX_HP,
        HEAL_AMOUNT,
        HEAL_INTERVAL_REDUCTION,
        DAMAGE_REDUCTION,
        KIND_COUNT
    };
    static constexpr int64_t MILESTONE_STEP = 10;
    static constexpr int64_t MAX_MILESTONE_LEVEL = 100;
    static constexpr int64_t POST_CAP_TEMPLATE_MIN_LEVEL = 50;
    static constexpr double POST_CAP_SCALE = 0.85;
    static constexpr double POST_CAP_CYCLE_BONUS = 0.05;

    // The totals key a kind feeds; "" outside the table.
    static const char* totals_key(int64_t kind);
    static bool is_integer_key(const std::string& key);
    // The nine keys in kind order.
    static const std::vector<std::string>& totals_keys();

    static const std::vector<PetMilestoneRow>& get_combat_milestones();
    static const std::vector<PetMilestoneRow>& get_defense_milestones();
    static const std::vector<PetMilestoneRow>& get_max_hp_milestones();
    static const std::vector<PetMilestoneRow>& get_heal_milestones();
    static const std::vector<PetMilestoneRow>& get_mixed_milestones();

    static std::vector<PetMilestoneRow> build_extended_milestones(const std::vector<PetMilestoneRow>& base,
                                                                  int64_t effective_max_level);
    // Adds row.value x scale: rounded per row for the whole-number keys, as it is for the fractions.
    static void apply_milestone(Json& totals, const PetMilestoneRow& row, double scale);
    // "攻击+{0}" and its kin, translated, for row.value x scale; "" for a kind outside the table.
    static std::string format_milestone(const PetMilestoneRow& row, double scale = 1.0);
};
