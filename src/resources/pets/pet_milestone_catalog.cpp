/*
 * Holds the fixed milestone rows of five pet roles and turns a row into either a bonus in a JSON
 * totals object or a line of display text. A row is a level, a kind and a value; the kind indexes
 * one table that supplies both the JSON key and the text. The base rows can be stretched past the
 * normal cap by build_extended_milestones, and the result goes through the same apply and format
 * methods. The totals produced here are what the pet manager adds up for the active pets.
 */
#include "src/resources/pets/pet_milestone_catalog.hpp"

#include <cmath>

#include "src/resources/pets/pet_records.hpp"

namespace {
using K = PetMilestoneCatalog;

// Levels come from position: the first row is level 10, the second 20, and ten rows end at 100.
// Inserting or removing a row therefore shifts the level of those after it.
std::vector<PetMilestoneRow> table(std::initializer_list<std::pair<int64_t, double>> rows) {
    std::vector<PetMilestoneRow> out;
    int64_t level = 10;
    for (const auto& [kind, value] : rows) {
        out.push_back({level, kind, value});
        level += 10;
    }
    return out;
}

// Describes one bonus kind: its key in the totals and the text shown for it.
struct KindText {
    const char* key;
    const char* text;
    bool percent; // the value is shown x 100
};
// Indexed directly by the kind number, so the order here must match the kind constants; swapping
// two rows would change both where a bonus is stored and how it reads.
const KindText KIND_TEXTS[K::KIND_COUNT] = {
    {"attack_flat", "攻击+{0}", false},      {"attack_percent", "伤害+{0}%", true},
    {"lifesteal", "吸血+{0}%", true},        {"crit_chance", "暴击+{0}%", true},
    {"defence", "防御+{0}", false},          {"max_hp", "生命+{0}", false},
    {"heal_amount", "治疗+{0}", false},      {"heal_interval_reduction", "治疗间隔-{0}s", false},
    {"damage_reduction", "防御+{0}%", true},
};
} // namespace

// An unknown kind gives an empty string instead of a null pointer, which apply_milestone tests
// through its first character.
const char* PetMilestoneCatalog::totals_key(int64_t kind) {
    return kind >= 0 && kind < KIND_COUNT ? KIND_TEXTS[kind].key : "";
}

// Decides the number type for a key both when a milestone is applied and when the pet manager sums
// pets. A new whole-number kind has to be added here, or its values are summed as fractions.
bool PetMilestoneCatalog::is_integer_key(const std::string& key) {
    return key == "attack_flat" || key == "defence" || key == "max_hp" || key == "heal_amount";
}

// Built once from KIND_TEXTS, so a kind added there is summed too. The static list makes the
// returned reference valid for later use.
const std::vector<std::string>& PetMilestoneCatalog::totals_keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const KindText& t : KIND_TEXTS) k.emplace_back(t.key);
        return k;
    }();
    return keys;
}

// Fractions are stored as such: the level 30 row is 0.02 lifesteal and is displayed as 2%.
const std::vector<PetMilestoneRow>& PetMilestoneCatalog::get_combat_milestones() {
    static const auto rows = table({{ATTACK_FLAT, 5},
                                    {ATTACK_FLAT, 10},
                                    {LIFESTEAL, 0.02},
                                    {ATTACK_PERCENT, 0.03},
                                    {ATTACK_FLAT, 15},
                                    {CRIT_CHANCE, 0.03},
                                    {LIFESTEAL, 0.03},
                                    {ATTACK_PERCENT, 0.05},
                                    {ATTACK_FLAT, 25},
                                    {ATTACK_PERCENT, 0.08}});
    return rows;
}
const std::vector<PetMilestoneRow>& PetMilestoneCatalog::get_defense_milestones() {
    static const auto rows = table({{DEFENCE, 16},
                                    {DEFENCE, 26},
                                    {DAMAGE_REDUCTION, 0.05},
                                    {DEFENCE, 40},
                                    {DEFENCE, 50},
                                    {DAMAGE_REDUCTION, 0.075},
                                    {DEFENCE, 76},
                                    {DAMAGE_REDUCTION, 0.1},
                                    {DEFENCE, 100},
                                    {DAMAGE_REDUCTION, 0.15}});
    return rows;
}
// Rows add up rather than replace one another: with all ten applied at scale 1, the eight health
// rows give 1840.
const std::vector<PetMilestoneRow>& PetMilestoneCatalog::get_max_hp_milestones() {
    static const auto rows = table({{MAX_HP, 50},
                                    {MAX_HP, 90},
                                    {MAX_HP, 125},
                                    {DEFENCE, 5},
                                    {MAX_HP, 175},
                                    {MAX_HP, 225},
                                    {DAMAGE_REDUCTION, 0.02},
                                    {MAX_HP, 300},
                                    {MAX_HP, 375},
                                    {MAX_HP, 500}});
    return rows;
}
// The interval rows are in seconds, as their text shows; those of levels 50 and 80 together take
// off 2.
const std::vector<PetMilestoneRow>& PetMilestoneCatalog::get_heal_milestones() {
    static const auto rows = table({{HEAL_AMOUNT, 2},
                                    {HEAL_AMOUNT, 3},
                                    {LIFESTEAL, 0.01},
                                    {HEAL_AMOUNT, 5},
                                    {HEAL_INTERVAL_REDUCTION, 1},
                                    {HEAL_AMOUNT, 8},
                                    {HEAL_AMOUNT, 10},
                                    {HEAL_INTERVAL_REDUCTION, 1},
                                    {HEAL_AMOUNT, 15},
                                    {HEAL_AMOUNT, 20}});
    return rows;
}
const std::vector<PetMilestoneRow>& PetMilestoneCatalog::get_mixed_milestones() {
    static const auto rows = table({{DEFENCE, 10},
                                    {MAX_HP, 30},
                                    {DAMAGE_REDUCTION, 0.04},
                                    {DEFENCE, 20},
                                    {MAX_HP, 70},
                                    {DAMAGE_REDUCTION, 0.05},
                                    {HEAL_AMOUNT, 2},
                                    {MAX_HP, 110},
                                    {DEFENCE, 40},
                                    {DAMAGE_REDUCTION, 0.075}});
    return rows;
}

// Returns the base rows plus, for a higher cap, generated ones at regular steps up to and
// including that cap. A cap within the normal range, or an empty base, returns the base unchanged.
std::vector<PetMilestoneRow> PetMilestoneCatalog::build_extended_milestones(const std::vector<PetMilestoneRow>& base,
                                                                            int64_t effective_max_level) {
    std::vector<PetMilestoneRow> out = base;
    if (effective_max_level <= MAX_MILESTONE_LEVEL || base.empty()) return out;
    // The pointers refer to base, not to out: out grows in the loop below and may move its rows.
    std::vector<const PetMilestoneRow*> templates;
    for (const PetMilestoneRow& r : base)
        if (r.level >= POST_CAP_TEMPLATE_MIN_LEVEL) templates.push_back(&r);
    // If no row reaches the template level, the whole base serves instead. This also keeps n above
    // zero for the division and remainder below.
    if (templates.empty())
        for (const PetMilestoneRow& r : base) templates.push_back(&r);
    const int64_t n = int64_t(templates.size());
    for (int64_t i = 1; MAX_MILESTONE_LEVEL + MILESTONE_STEP * i <= effective_max_level; ++i) {
        // Templates repeat in turn, and the cycle number raises the value on each round. With
        // three templates, steps 1 to 3 use them in cycle 0, and step 4 returns to the first in
        // cycle 1.
        const PetMilestoneRow& t = *templates[size_t((i - 1) % n)];
        const int64_t cycle = (i - 1) / n;
        out.push_back({MAX_MILESTONE_LEVEL + MILESTONE_STEP * i, t.kind,
                       t.value * (POST_CAP_SCALE + POST_CAP_CYCLE_BONUS * double(cycle))});
    }
    return out;
}

void PetMilestoneCatalog::apply_milestone(Json& totals, const PetMilestoneRow& row, double scale) {
    const char* key = totals_key(row.kind);
    if (*key == '\0') return;
    const double v = row.value * scale;
    if (is_integer_key(key)) {
        // Rounding happens per row, before adding: two rows of 5 at scale 1.1 give 6 + 6 = 12, not
        // 11.
        totals[key] = JsonUtil::get_int(totals, key, 0) + int64_t(std::round(v));
    } else {
        totals[key] = JsonUtil::get_float(totals, key, 0.0) + v;
    }
}

// Needs its own range check because it indexes the table directly. The shown number is rounded to
// a whole one, after percent kinds are multiplied by 100, so the text can be coarser than the
// bonus applied.
std::string PetMilestoneCatalog::format_milestone(const PetMilestoneRow& row, double scale) {
    if (row.kind < 0 || row.kind >= KIND_COUNT) return "";
    const KindText& t = KIND_TEXTS[row.kind];
    const double v = row.value * scale * (t.percent ? 100.0 : 1.0);
    return PetText::fmt(t.text, {std::to_string(int64_t(std::round(v)))});
}
