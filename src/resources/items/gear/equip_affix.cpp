/*
 * Holds the table of armour affixes and computes what an affix does at a given power, both as
 * numbers and as text. An affix is passed around as its id; `find` turns it into a row of the
 * constant table, and an unknown id yields a neutral result. Normal affixes act through the stat
 * fields of their row, legendary ones through the `get_legendary_*` formulas. The description
 * functions call the same formulas, so the texts follow when a formula changes.
 */
#include "src/resources/items/gear/equip_affix.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "src/resources/items/gear/affix_table.hpp"
#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/tool_affix.hpp"

namespace {

using GearMath::effective_power;
using GearMath::round_to_int;
using GearText::int_text;

// Builds a row for an affix that changes stats. The neutral values are 1.0 for the multipliers and
// 0 for `reduction` and `health`; the summary leaves neutral stats out.
EquipAffix::Definition normal(const char* id, const char* prefix, const char* hint, double defence, double reduction,
                              double move, int64_t health, double value) {
    EquipAffix::Definition d;
    d.id = id;
    d.prefix = prefix;
    d.hint = hint;
    d.defence_mult = defence;
    d.damage_reduction = reduction;
    d.move_speed_mult = move;
    d.max_health = health;
    d.value_mult = value;
    return d;
}

// Legendary rows share one value factor and set no defence, reduction, speed or health. A category
// other than `CATEGORY_NONE` ties the affix to forge recipes of that category.
EquipAffix::Definition legendary(const char* id, const char* prefix, const char* hint,
                                 EquipAffix::Category category = EquipAffix::CATEGORY_NONE) {
    EquipAffix::Definition d;
    d.id = id;
    d.prefix = prefix;
    d.hint = hint;
    d.value_mult = 4.0;
    d.legendary = true;
    d.forge_category = category;
    return d;
}

// Multipliers reach this after being scaled by power, so an exact comparison with 1.0 could miss a
// factor that is neutral but for rounding.
bool is_one(double m) { return std::fabs(m - 1.0) <= 0.00001; }

// 1.25 gives "+25%" and 0.95 gives "-5%", where the minus comes from the number itself. A change
// that rounds to nothing, such as 1.002, gives "±0%".
std::string delta_text(double factor) {
    const int64_t n = round_to_int((factor - 1.0) * 100.0);
    if (n > 0) return std::string("+").append(int_text(n)).append("%");
    if (n < 0) return int_text(n) + "%";
    return "±0%";
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? "--" : "") + parts[i];
    return out;
}

} // namespace

// Built once and never changed afterwards. `find` returns pointers into this vector and its index
// keeps them for the whole run, so the rows must not move.
const std::vector<EquipAffix::Definition>& EquipAffix::definitions() {
    static const std::vector<Definition> table = {
        normal("sturdy", "坚固的", "用料扎实，护甲更高。", 1.25, 0.0, 1.0, 0, 1.7),
        normal("reinforced", "厚重的", "厚重板甲，防御显著提升。", 1.35, 0.0, 1.0, 0, 2.0),
        normal("blessed", "祝福的", "受祝福加持，护甲与减伤提升。", 1.15, 0.05, 1.0, 0, 2.0),
        normal("refined", "精炼的", "精工锻造，护甲更高。", 1.2, 0.0, 1.0, 0, 1.8),
        normal("guardian", "镇守的", "镇守之力，大幅强化防御。", 1.3, 0.03, 1.0, 0, 2.2),
        normal("agile", "敏捷的", "轻便灵活，略微提升移速。", 1.05, 0.0, 1.1, 0, 1.7),
        normal("balanced", "均衡的", "攻守兼备的小幅全面提升。", 1.12, 0.02, 1.05, 0, 1.7),
        normal("light", "轻盈的", "减重设计，移速更快但护甲略降。", 0.95, 0.0, 1.12, 0, 1.6),
        normal("blood_demon", "血魔的", "以血饲甲，提升生命上限。", 1.08, 0.0, 1.0, 120, 1.85),
        legendary("aegis", "守护的", "周期性获得可抵挡一次伤害的护盾。"),
        legendary("undying", "不灭的", "持续恢复生命值。"),
        legendary("thorns", "荆棘的", "受到攻击时在攻击者位置爆发荆棘，对范围内敌人造成伤害。"),
        legendary("holy", "神圣的", "首次致命伤害时复活，并获得短暂无敌。"),
        legendary("collector", "收集者的", "自动拾取所有的掉落物。", CATEGORY_GLOVES),
        legendary("bright", "明亮的", "头盔镶嵌夜光晶石，扩大照明范围。", CATEGORY_HELMET),
        legendary("poise", "霸体的", "攻击时获得霸体，受击不会被打断。"),
    };
    return table;
}

// The index inside `AffixTable::find` exists once per `Definition` type and is built from the
// table of the first call. Pass no other table of this type, as it would be answered from this
// one. If two rows had the same id, the first would win.
const EquipAffix::Definition* EquipAffix::find(std::string_view affix_id) {
    return AffixTable::find(definitions(), affix_id);
}

bool EquipAffix::has_affix(std::string_view affix_id) { return find(affix_id) != nullptr; }

bool EquipAffix::is_legendary_affix(std::string_view affix_id) { return AffixTable::is_legendary(find(affix_id)); }

// An affix without a category is allowed with or without a recipe. "collector" needs a gloves
// recipe and "bright" a helmet recipe; with `has_recipe` false both are refused, whatever
// `recipe_category` holds.
bool EquipAffix::is_affix_allowed_for_forge(std::string_view affix_id, bool has_recipe, Category recipe_category) {
    const Definition* d = find(affix_id);
    if (d == nullptr) return false;
    if (d->forge_category == CATEGORY_NONE) return true;
    return has_recipe && recipe_category == d->forge_category;
}

std::string EquipAffix::get_prefix(std::string_view affix_id) { return AffixTable::prefix(find(affix_id)); }

std::string EquipAffix::format_item_name(const std::string& base_name, std::string_view affix_id) {
    return AffixTable::item_name(find(affix_id), base_name);
}

// Uses the tool affixes' scaling, so a change there also changes armour.
double EquipAffix::scale_affix_mult(double m, double power) { return ToolAffix::scale_affix_mult(m, power); }

// A base of 0 or less comes back unchanged, so the floor of 1 can't give a price to a worthless
// item.
int64_t EquipAffix::get_modified_value(int64_t base_value, std::string_view affix_id, double power) {
    const Definition* d = find(affix_id);
    if (base_value <= 0 || d == nullptr) return base_value;
    const int64_t v = round_to_int(static_cast<double>(base_value) * scale_affix_mult(d->value_mult, power));
    return v < 1 ? 1 : v;
}

// With a scaled factor of 1.25 a defence of 40 becomes 50; with 0.95 it becomes 38. Unlike the
// value above, the result may fall to 0.
int64_t EquipAffix::modify_defence(int64_t base_defence, std::string_view affix_id, double power) {
    const Definition* d = find(affix_id);
    if (base_defence <= 0 || d == nullptr) return base_defence;
    const double m = scale_affix_mult(d->defence_mult, power);
    if (is_one(m)) return base_defence;
    const int64_t v = round_to_int(static_cast<double>(base_defence) * m);
    return v < 0 ? 0 : v;
}

// The result is a fraction: 0.05 at an effective power of 1.5 is 0.075, or 7.5% less damage.
double EquipAffix::get_damage_reduction(std::string_view affix_id, double power) {
    const Definition* d = find(affix_id);
    if (d == nullptr) return 0.0;
    const double r = d->damage_reduction * effective_power(power);
    return r > 0.0 ? r : 0.0;
}

// Never returns less than 1, so an affix can't slow its wearer through this number.
double EquipAffix::get_move_speed_mult(std::string_view affix_id, double power) {
    const Definition* d = find(affix_id);
    if (d == nullptr) return 1.0;
    const double m = scale_affix_mult(d->move_speed_mult, power);
    return m > 1.0 ? m : 1.0;
}

// Flat health points: 120 at an effective power of 1.5 gives 180.
int64_t EquipAffix::get_max_health_bonus(std::string_view affix_id, double power) {
    const Definition* d = find(affix_id);
    if (d == nullptr || d->max_health <= 0) return 0;
    const int64_t v = round_to_int(static_cast<double>(d->max_health) * effective_power(power));
    return v > 0 ? v : 0;
}

// Cooldowns are divided by power, so a stronger affix is ready sooner: an effective power of 2
// halves the wait, until the minimum stops it.
double EquipAffix::get_legendary_aegis_cooldown_sec(double power) {
    return std::max(LEGENDARY_AEGIS_MIN_COOLDOWN_SEC, LEGENDARY_AEGIS_COOLDOWN_SEC / effective_power(power));
}
double EquipAffix::get_legendary_undying_regen_amount(double power) {
    return static_cast<double>(LEGENDARY_UNDYING_REGEN_AMOUNT) * effective_power(power);
}
// The radius ignores power; only the reflected share below grows with it.
double EquipAffix::get_legendary_thorns_radius_px(double) { return LEGENDARY_THORNS_RADIUS_PX; }
double EquipAffix::get_legendary_thorns_reflect_ratio(double power) {
    return LEGENDARY_THORNS_REFLECT_RATIO * effective_power(power);
}
double EquipAffix::get_legendary_holy_revive_hp_ratio(double power) {
    // The ratio is a share of health, so the clamp stops a high power from reviving above full.
    return GearMath::clamp_real(LEGENDARY_HOLY_REVIVE_HP_RATIO * effective_power(power), 0.0, 1.0);
}
double EquipAffix::get_legendary_holy_invincible_sec(double power) {
    return LEGENDARY_HOLY_INVINCIBLE_SEC * effective_power(power);
}
double EquipAffix::get_legendary_bright_light_scale_mult(double power) {
    // Only the part above 1 is scaled. A base factor of 1.5 would give 1 + 0.5 x 2 = 2.0 at an
    // effective power of 2, before the cap.
    return std::min(1.0 + (LEGENDARY_BRIGHT_LIGHT_SCALE_MULT - 1.0) * effective_power(power),
                    LEGENDARY_BRIGHT_LIGHT_SCALE_MAX_MULT);
}
// Duration grows with power up to a cap while the cooldown below shrinks to a floor; the two
// limits together bound how much of the time the effect can cover.
double EquipAffix::get_legendary_poise_duration_sec(double power) {
    return std::min(LEGENDARY_POISE_DURATION_SEC * effective_power(power), LEGENDARY_POISE_MAX_DURATION_SEC);
}
double EquipAffix::get_legendary_poise_cooldown_sec(double power) {
    return std::max(LEGENDARY_POISE_MIN_COOLDOWN_SEC, LEGENDARY_POISE_COOLDOWN_SEC / effective_power(power));
}

// The prefix is translated first and shortened afterwards: "坚固的" becomes "坚固", while a translation
// that doesn't end in 的 stays whole.
std::string EquipAffix::get_skill_display_name(std::string_view affix_id) {
    const Definition* d = find(affix_id);
    if (d == nullptr) return "";
    std::string name = GearText::tr(d->prefix);
    static const std::string DE = "\xE7\x9A\x84"; // the suffix 的 of every prefix
    // The size test comes first because the unsigned subtraction would wrap for a shorter name.
    // The suffix is erased as a whole three-byte character, which leaves valid UTF-8.
    if (name.size() >= DE.size() && name.compare(name.size() - DE.size(), DE.size(), DE) == 0)
        name.erase(name.size() - DE.size());
    return name;
}

// Has one branch for each legendary id in the table. A new legendary row needs its own branch
// here; without one this returns an empty string and the summary shows only the hint.
std::string EquipAffix::get_legendary_effect_stats(std::string_view id, double power) {
    using GearText::tr;
    using GearText::tr_fmt;
    const auto dur = [](double s) { return ToolAffix::format_duration(s); };
    if (id == "aegis") return tr_fmt("护盾间隔 {0} 秒，抵挡 1 次伤害", {dur(get_legendary_aegis_cooldown_sec(power))});
    if (id == "undying") {
        return tr_fmt("每 {0} 秒恢复 {1} 生命", {dur(LEGENDARY_UNDYING_REGEN_INTERVAL_SEC),
                                                 int_text(round_to_int(get_legendary_undying_regen_amount(power)))});
    }
    if (id == "thorns") {
        return tr_fmt("受击时在攻击者 {0} 像素范围内造成 {1}% 伤害",
                      {int_text(round_to_int(LEGENDARY_THORNS_RADIUS_PX)),
                       int_text(round_to_int(get_legendary_thorns_reflect_ratio(power) * 100.0))});
    }
    if (id == "holy") return tr_fmt("复活 1 次，无敌 {0} 秒", {dur(get_legendary_holy_invincible_sec(power))});
    if (id == "collector") return tr("自动拾取掉落物");
    if (id == "bright") {
        // The factor is turned into a gain: 1.5 shows as +50%.
        return tr_fmt("照明范围 +{0}%",
                      {int_text(round_to_int((get_legendary_bright_light_scale_mult(power) - 1.0) * 100.0))});
    }
    if (id == "poise") {
        return tr_fmt("攻击触发霸体 {0} 秒，间隔 {1} 秒",
                      {dur(get_legendary_poise_duration_sec(power)), dur(get_legendary_poise_cooldown_sec(power))});
    }
    return "";
}

std::string EquipAffix::get_stat_summary(std::string_view affix_id, double power) {
    const Definition* d = find(affix_id);
    if (d == nullptr) return "";
    const std::string name = get_skill_display_name(affix_id);
    std::vector<std::string> parts;
    // Legendary rows are described by hint and effect text and return here, so the stat lines
    // below are for normal affixes only.
    if (d->legendary) {
        if (d->hint[0] != '\0') parts.push_back(GearText::tr(d->hint));
        const std::string stats = get_legendary_effect_stats(affix_id, power);
        if (!stats.empty()) parts.push_back(stats);
        if (parts.empty()) return "";
        return GearText::tr_fmt("传说词条「{0}」：{1}", {name, join(parts)});
    }
    // Only stats that differ from neutral are listed. With the table's numbers unscaled, "blessed"
    // gives "护甲 +15%--减伤 +5%".
    const double defence = scale_affix_mult(d->defence_mult, power);
    if (!is_one(defence)) parts.push_back(GearText::tr("护甲 ") + delta_text(defence));
    const double reduction = get_damage_reduction(affix_id, power);
    if (reduction > 0.0) parts.push_back(GearText::tr_fmt("减伤 +{0}%", {int_text(round_to_int(reduction * 100.0))}));
    const int64_t health = get_max_health_bonus(affix_id, power);
    if (health > 0) parts.push_back(GearText::tr_fmt("生命 +{0}", {int_text(health)}));
    const double move = scale_affix_mult(d->move_speed_mult, power);
    if (!is_one(move)) parts.push_back(GearText::tr("移速 ") + delta_text(move));
    if (parts.empty()) return "";
    return GearText::tr_fmt("词条「{0}」：{1}", {name, join(parts)});
}

std::string EquipAffix::build_full_description(const ItemDataEquip* base_equip, std::string_view affix_id,
                                               double power) {
    if (base_equip == nullptr) return "";
    std::vector<std::string> lines;
    // Trimmed before the translation, so stray spaces don't become part of the lookup text and a
    // blank description adds no line.
    const std::string description = GearText::trim(base_equip->description);
    if (!description.empty()) lines.push_back(GearText::tr(description));
    const std::string summary = get_stat_summary(affix_id, power);
    if (!summary.empty()) lines.push_back(summary);
    std::string out;
    // The break goes before each line but the first, so a missing description or summary leaves no
    // empty line.
    for (size_t i = 0; i < lines.size(); ++i) out += (i > 0 ? "\n" : "") + lines[i];
    return out;
}
