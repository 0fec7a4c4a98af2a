/*
 * Turns a species template into the numbers and texts of a pet at a given level and star.
 * read_template brings the loaded values into usable ranges, and the later calculations build on
 * them. Type and subtype choose a milestone table; the rows reached by the level are added up into
 * a totals object, from which healing and the preview text are derived. Stars act in two separate
 * ways: they raise the level cap, which opens further rows, and they multiply the finished totals
 * through PetStarUtil.
 */
#include "src/resources/pets/species_data.hpp"

#include <algorithm>
#include <cmath>

#include "src/resources/pets/pet_records.hpp"
#include "src/resources/pets/pet_star_util.hpp"

namespace {
// get_base_milestones returns a reference, so the empty case needs an object that outlives the
// call.
const std::vector<PetMilestoneRow> NO_ROWS;

double finite_or(double v, double def) { return std::isfinite(v) ? v : def; }
} // namespace

// Each field's present value is passed as the fallback, so a key absent from the template leaves
// the field as it was.
void PetSpeciesData::read_template(const Json& data) {
    species_id = JsonUtil::get_string(data, "species_id", species_id);
    display_name = JsonUtil::get_string(data, "display_name", display_name);
    // Any number other than SUPPORT counts as COMBAT, so pet_type holds one of the two afterwards.
    pet_type = JsonUtil::get_int(data, "pet_type", pet_type) == SUPPORT ? SUPPORT : COMBAT;
    support_subtype = std::clamp<int64_t>(JsonUtil::get_int(data, "support_subtype", support_subtype), NONE, MIXED);
    egg_item_path = JsonUtil::get_string(data, "egg_item_path", egg_item_path);
    scene_path = JsonUtil::get_string(data, "scene_path", scene_path);
    boss_visual_source = JsonUtil::get_string(data, "boss_visual_source", boss_visual_source);
    const double scale = JsonUtil::get_float(data, "pet_visual_scale", pet_visual_scale);
    // Zero, negative and non-finite scales all fall back to the default.
    pet_visual_scale = std::isfinite(scale) && scale > 0.0 ? scale : DEFAULT_VISUAL_SCALE;
    pet_visual_flip_facing = JsonUtil::get_bool(data, "pet_visual_flip_facing", pet_visual_flip_facing);
    base_attack_flat = JsonUtil::get_int(data, "base_attack_flat", base_attack_flat);
    base_attack_percent = JsonUtil::get_float(data, "base_attack_percent", base_attack_percent);
    base_defence = JsonUtil::get_int(data, "base_defence", base_defence);
    base_max_hp = JsonUtil::get_int(data, "base_max_hp", base_max_hp);
    growth_per_level = JsonUtil::get_float(data, "growth_per_level", growth_per_level);
    base_heal_per_tick =
        std::clamp<int64_t>(JsonUtil::get_int(data, "base_heal_per_tick", base_heal_per_tick), 0, int64_t(1) << 40);
    // An infinite interval would pass the lower limit in get_heal_interval_sec and then be cast to
    // an integer in the preview, so it is replaced here.
    heal_interval_sec =
        finite_or(JsonUtil::get_float(data, "heal_interval_sec", heal_interval_sec), DEFAULT_HEAL_INTERVAL_SEC);
    bonus_scale = finite_or(JsonUtil::get_float(data, "bonus_scale", bonus_scale), 1.0);
    // A minimum of 1 keeps the effective cap at 1 or more, which the std::clamp calls with bounds
    // 1 and cap depend on.
    max_level = std::clamp<int64_t>(JsonUtil::get_int(data, "max_level", max_level), 1, MAX_LEVEL_CEILING);
}

// Total XP counted from level 1: level 1 needs 0, level 2 needs 1 * 72 = 72, level 3 needs 2 * 78
// = 156, so going from level t to t + 1 costs 60 + 12t. One level past the cap is still answered;
// higher targets get that same value.
int64_t PetSpeciesData::get_total_xp_for_level(int64_t target_level, int64_t stars) const {
    const int64_t cap = PetStarUtil::get_effective_max_level(this, stars);
    const int64_t t = std::clamp<int64_t>(target_level, 1, cap + 1);
    return (t - 1) * (60 + 6 * t);
}

std::string PetSpeciesData::get_type_label() const {
    if (pet_type == COMBAT) return PetText::tr("战斗");
    switch (support_subtype) {
    case HEAL: return PetText::tr("辅助·治疗");
    case DEFENSE: return PetText::tr("辅助·防御");
    case MAX_HP: return PetText::tr("辅助·生命");
    case MIXED: return PetText::tr("辅助·混合");
    default: return PetText::tr("辅助");
    }
}

// The star multiplier applies to the milestone part only. With a base of 5 and a heal_amount of
// 10, one star gives 5 + round(10.8) = 16.
int64_t PetSpeciesData::get_heal_tick_amount(int64_t level, int64_t stars) const {
    if (!heals()) return 0;
    const Json totals = PetStarUtil::apply_star_to_bonus_totals(get_unlocked_bonus_totals(level, stars), stars);
    const int64_t h = JsonUtil::get_int(totals, "heal_amount", 0);
    // A mixed pet with neither base healing nor a heal bonus heals nothing; without this exit the
    // minimum of 1 below would give it a heal.
    if (support_subtype == MIXED && base_heal_per_tick <= 0 && h <= 0) return 0;
    return std::max<int64_t>(1, base_heal_per_tick + h);
}

// Stars enlarge the reduction, not the interval: a reduction of 0.5 s at 2 stars takes off 0.59 s.
// The result never drops below MIN_HEAL_INTERVAL_SEC.
double PetSpeciesData::get_heal_interval_sec(int64_t level, int64_t stars) const {
    const Json totals = PetStarUtil::apply_star_to_bonus_totals(get_unlocked_bonus_totals(level, stars), stars);
    const double r = JsonUtil::get_float(totals, "heal_interval_reduction", 0.0);
    return std::max(MIN_HEAL_INTERVAL_SEC, heal_interval_sec - r);
}

// The subtype matters only for support pets; one without a subtype has no rows and so earns no
// milestone bonus.
const std::vector<PetMilestoneRow>& PetSpeciesData::get_base_milestones() const {
    if (pet_type == COMBAT) return PetMilestoneCatalog::get_combat_milestones();
    switch (support_subtype) {
    case HEAL: return PetMilestoneCatalog::get_heal_milestones();
    case DEFENSE: return PetMilestoneCatalog::get_defense_milestones();
    case MAX_HP: return PetMilestoneCatalog::get_max_hp_milestones();
    case MIXED: return PetMilestoneCatalog::get_mixed_milestones();
    default: return NO_ROWS;
    }
}

std::vector<PetMilestoneRow> PetSpeciesData::get_milestones(int64_t stars) const {
    return PetMilestoneCatalog::build_extended_milestones(get_base_milestones(),
                                                          PetStarUtil::get_effective_max_level(this, stars));
}

// Whole-number keys start as integers and the others as reals, so each total has its proper JSON
// type even when no row is added to it.
Json PetSpeciesData::_empty_bonus_totals() {
    Json t = Json::object();
    for (const std::string& key : PetMilestoneCatalog::totals_keys()) {
        if (PetMilestoneCatalog::is_integer_key(key))
            t[key] = int64_t(0);
        else
            t[key] = 0.0;
    }
    return t;
}

// Rows accumulate: each one at or below the level adds its scaled value. The result is before the
// star multiplier, and stars count here only through the cap, so callers wanting starred values
// pass it on to apply_star_to_bonus_totals.
Json PetSpeciesData::get_unlocked_bonus_totals(int64_t level, int64_t stars) const {
    Json totals = _empty_bonus_totals();
    const int64_t cap = PetStarUtil::get_effective_max_level(this, stars);
    // A level above the cap earns nothing extra: with a cap of 150, level 200 counts as 150.
    const int64_t l = std::clamp<int64_t>(level, 1, cap);
    const double s = effective_bonus_scale();
    const std::vector<PetMilestoneRow>& base = get_base_milestones();
    // Base rows first; the extension is built only when the cap passes level 100.
    for (const PetMilestoneRow& row : base)
        if (row.level <= l) PetMilestoneCatalog::apply_milestone(totals, row, s);
    if (cap > PetMilestoneCatalog::MAX_MILESTONE_LEVEL && l > PetMilestoneCatalog::MAX_MILESTONE_LEVEL) {
        const std::vector<PetMilestoneRow> rows = get_milestones(stars);
        // Starts after the base rows, which were added above and would otherwise count twice. This
        // relies on the extended list beginning with the base rows in full.
        for (size_t i = base.size(); i < rows.size(); ++i)
            if (rows[i].level <= l) PetMilestoneCatalog::apply_milestone(totals, rows[i], s);
    }
    return totals;
}

// Takes the first row above the level, so it depends on the rows being in ascending level order.
// When none is left the returned row has level 0, which get_bonus_preview tests for.
PetMilestoneRow PetSpeciesData::get_next_milestone(int64_t level, int64_t stars) const {
    const int64_t l = std::clamp<int64_t>(level, 1, PetStarUtil::get_effective_max_level(this, stars));
    for (const PetMilestoneRow& row : get_milestones(stars))
        if (row.level > l) return row;
    return {};
}

bool PetSpeciesData::is_milestone_unlocked(const PetMilestoneRow& row, int64_t level, int64_t stars) const {
    return std::clamp<int64_t>(level, 1, PetStarUtil::get_effective_max_level(this, stars)) >= row.level;
}

// Shows the row's value with the species' bonus scale but without the star multiplier.
std::string PetSpeciesData::format_milestone_line(const PetMilestoneRow& row) const {
    return PetText::fmt("Lv.{0}  {1}", {std::to_string(row.level),
                                        PetMilestoneCatalog::format_milestone(row, effective_bonus_scale())});
}

std::string PetSpeciesData::get_milestone_path_hint(int64_t stars) const {
    return PetText::fmt("每{0}级解锁一档加成(最高{1}级)",
                        {std::to_string(PetMilestoneCatalog::MILESTONE_STEP),
                         std::to_string(PetStarUtil::get_effective_max_level(this, stars))});
}

std::string PetSpeciesData::get_bonus_preview(int64_t level, int64_t stars) const {
    const Json t = get_unlocked_bonus_totals(level, stars);
    std::vector<std::string> parts;
    auto whole = [&](const char* key, const char* text) {
        const int64_t v = JsonUtil::get_int(t, key, 0);
        if (v > 0) parts.push_back(PetText::fmt(text, {std::to_string(v)}));
    };
    // Fractions are shown as whole percents, so 0.126 reads as 13.
    auto pct = [&](const char* key, const char* text) {
        const double v = JsonUtil::get_float(t, key, 0.0);
        if (v > 0.0) parts.push_back(PetText::fmt(text, {std::to_string(int64_t(std::round(v * 100.0)))}));
    };
    // Unless always is set, a heal of 0 is left out. The interval is rounded to whole seconds for
    // display, so 2.4 reads as 2.
    auto heal = [&](bool always) {
        const int64_t amount = get_heal_tick_amount(level, stars);
        if (always || amount > 0)
            parts.push_back(
                PetText::fmt("每{0}s恢复{1}", {std::to_string(int64_t(std::round(get_heal_interval_sec(level, stars)))),
                                               std::to_string(amount)}));
    };
    // Each branch picks the totals worth showing for its type. A support pet without a subtype
    // matches none and ends with the no-bonus text.
    if (pet_type == COMBAT) {
        whole("attack_flat", "攻击+{0}");
        pct("attack_percent", "伤害+{0}%");
        pct("lifesteal", "吸血+{0}%");
        pct("crit_chance", "暴击+{0}%");
    } else if (support_subtype == HEAL) {
        heal(level > 0);
        pct("lifesteal", "吸血+{0}%");
    } else if (support_subtype == DEFENSE) {
        whole("defence", "防御+{0}");
        pct("damage_reduction", "防御+{0}%");
    } else if (support_subtype == MAX_HP) {
        whole("max_hp", "生命+{0}");
        whole("defence", "防御+{0}");
        pct("damage_reduction", "防御+{0}%");
    } else if (support_subtype == MIXED) {
        whole("defence", "防御+{0}");
        whole("max_hp", "生命+{0}");
        pct("damage_reduction", "防御+{0}%");
        heal(false);
        pct("lifesteal", "吸血+{0}%");
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
    if (out.empty()) out = PetText::tr("无加成");
    const PetMilestoneRow next = get_next_milestone(level, stars);
    // Level 0 means no further milestone, and the hint is then omitted.
    if (next.level > 0)
        out.append(" ").append(
            PetText::fmt("| Lv.{0}:{1}", {std::to_string(next.level),
                                          PetMilestoneCatalog::format_milestone(next, effective_bonus_scale())}));
    return out;
}
