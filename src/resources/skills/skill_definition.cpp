/*
 * Turns a skill's per-rank numbers into the texts shown to the player. A shared helper builds one
 * text per bonus, scaled either to the ranks held or to a single rank for the preview, and the
 * public methods add the unlock effect and join the parts. The Chinese literals serve as
 * translation keys, so the name tables return raw keys and the display getters pass them through
 * _tr. Changing a literal here also changes the key that is looked up.
 */
#include "src/resources/skills/skill_definition.hpp"

#include <cmath>
#include <cstdio>

#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

namespace {

// A "%d" or "%s" key: translated first, then filled.
std::string filled(const char* key, const std::string& arg) {
    // The lookup must use the text with its placeholder still in it. Once a number is filled in,
    // the key would differ for every value.
    return TextFormat::fill(SkillDefinition::_tr(key), {arg});
}
// A "{0}" key through the translator's own formatter.
std::string percent_line(const char* key, double fraction) {
    return LocaleManager::tr_fmt(key, {std::to_string(SkillDefinition::whole_percent(fraction))});
}

// One line per non-zero field at `scale` ranks: the accumulated lines (scale r) or the preview parts (1).
std::vector<std::string> bonus_texts(const SkillDefinition& d, double scale, bool preview) {
    // The order of the tests is the order of the lines on screen, and it is the same for both
    // uses.
    std::vector<std::string> out;
    // The integer fields are multiplied by this truncated count, so scale is expected to be a
    // whole number, as both callers pass.
    const int64_t r = int64_t(scale);
    if (d.max_health_per_rank != 0) {
        out.push_back(preview ? LocaleManager::tr_fmt("生命 +{0}", {std::to_string(d.max_health_per_rank)})
                              : filled("生命上限 +%d", std::to_string(d.max_health_per_rank * r)));
    }
    if (d.attack_flat_per_rank != 0.0)
        out.push_back(filled("攻击 +%s", SkillDefinition::_format_bonus_amount(d.attack_flat_per_rank * scale)));
    if (d.attack_percent_per_rank > 0.0) out.push_back(percent_line("伤害 +{0}%", d.attack_percent_per_rank * scale));
    if (d.defence_per_rank != 0) out.push_back(filled("护甲 +%d", std::to_string(d.defence_per_rank * r)));
    if (d.damage_reduction_percent_per_rank > 0.0)
        out.push_back(percent_line("减伤 +{0}%", d.damage_reduction_percent_per_rank * scale));
    if (d.move_speed_percent_per_rank > 0.0)
        out.push_back(percent_line("移速 +{0}%", d.move_speed_percent_per_rank * scale));
    if (d.skill_cooldown_reduction_percent_per_rank > 0.0)
        out.push_back(percent_line("战技冷却 -{0}%", d.skill_cooldown_reduction_percent_per_rank * scale));
    if (d.lifesteal_percent_per_rank > 0.0)
        out.push_back(percent_line("吸血 +{0}%", d.lifesteal_percent_per_rank * scale));
    if (d.roll_reload_reduction_percent_per_rank > 0.0)
        out.push_back(percent_line("翻滚冷却 -{0}%", d.roll_reload_reduction_percent_per_rank * scale));
    if (d.gather_efficiency_per_rank > 0.0)
        out.push_back(
            filled("采集效率 +%s", SkillDefinition::_format_bonus_amount(d.gather_efficiency_per_rank * scale)));
    if (d.health_regen_per_rank > 0.0)
        out.push_back(filled("生命回复 +%s", SkillDefinition::_format_bonus_amount(d.health_regen_per_rank * scale)));
    if (d.crop_speed_percent_per_rank > 0.0)
        out.push_back(percent_line("种植速度 +{0}%", d.crop_speed_percent_per_rank * scale));
    if (d.ranch_speed_percent_per_rank > 0.0)
        out.push_back(percent_line("养殖速度 +{0}%", d.ranch_speed_percent_per_rank * scale));
    return out;
}

} // namespace

std::string SkillDefinition::_tr(const std::string& key) {
    // An empty key gives an empty text without a lookup. Callers rely on this to recognise a skill
    // that has no unlock effect.
    return key.empty() ? std::string() : LocaleManager::tr(key);
}

int64_t SkillDefinition::whole_percent(double fraction) {
    // Infinity and NaN have no integer value, and converting them would be undefined behaviour.
    if (!std::isfinite(fraction)) return 0;
    // A hair toward the half keeps 0.005 x 3 (1.4999999...) on the side the decimal value is on.
    const double v = fraction * 100.0;
    // copysign pushes away from zero on both sides, so 0.015 gives 2 and -0.015 gives -2.
    return int64_t(std::round(v + std::copysign(1e-9, v)));
}

std::string SkillDefinition::_format_bonus_amount(double value) {
    if (!std::isfinite(value)) return "0";
    const double whole = std::round(value);
    // The tolerance grows with the value: 2.000001 prints as "2", and from 50000 upwards it
    // reaches 0.5, so every value prints as a whole number.
    if (std::fabs(value - whole) < std::max(0.00001, 0.00001 * std::fabs(value))) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", whole);
        // A tiny negative such as -0.000001 rounds to negative zero, which would print with its
        // sign.
        return std::string(buf) == "-0" ? "0" : buf;
    }
    // Rounds to the nearest tenth: 2.26 becomes 22.6, then 23 after adding 0.5 and taking the
    // floor, and prints "2.3".
    const double tenth = std::floor(value / 0.1 + 0.5) * 0.1;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", tenth);
    std::string text = buf;
    // Rounding can land on a whole number after all: 1.96 becomes "2.0" and is cut to "2".
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
    return text;
}

// Returns the untranslated key, and unknown values get the general name instead of an error.
std::string SkillDefinition::type_name(int64_t type) {
    switch (type) {
    case VITALITY: return "体魄";
    case STRENGTH: return "力量";
    case FURY: return "狂怒";
    case RESILIENCE: return "韧劲";
    case SWIFTNESS: return "迅捷";
    case TACTICS: return "战术";
    case PLANTING: return "种植";
    case RANCHING: return "养殖";
    case FOUNDATION: return "基础";
    default: return "通用";
    }
}

std::string SkillDefinition::branch_name(int64_t branch) {
    switch (branch) {
    case SURVIVAL: return "生存";
    case COMBAT: return "战斗";
    case AGRICULTURE: return "农业";
    default: return "通用";
    }
}

std::string SkillDefinition::weapon_kind_name(int64_t kind) {
    switch (kind) {
    case SWORD: return "剑技";
    case SPEAR: return "枪术";
    case BOW: return "弓技";
    case GUN: return "枪械";
    case AXE: return "斧技";
    case PICKAXE: return "镐技";
    case STAFF: return "杖技";
    default: return "通用";
    }
}

std::string SkillDefinition::get_display_name() const { return _tr(display_name); }
std::string SkillDefinition::get_branch_display_name() const { return _tr(branch_name(branch)); }
std::string SkillDefinition::get_weapon_kind_display_name() const { return _tr(weapon_kind_name(weapon_kind)); }

std::string SkillDefinition::get_type_display_name() const {
    // A weapon kind takes precedence over the skill type. The suffix is a key of its own,
    // translated apart from the name.
    if (weapon_kind != GENERAL) return get_weapon_kind_display_name() + _tr("·专属");
    return _tr(type_name(skill_type));
}

std::string SkillDefinition::get_gateway_effect_description() const { return _tr(unlock_effect_description); }

std::vector<std::string> SkillDefinition::get_rank_bonus_lines(int64_t rank) const {
    // With no rank held, even the unlock effect is left out.
    if (rank <= 0) return {};
    std::vector<std::string> lines = bonus_texts(*this, double(rank), false);
    if (std::string effect = get_gateway_effect_description(); !effect.empty()) lines.push_back(effect);
    return lines;
}

std::string SkillDefinition::get_next_rank_preview_line() const {
    // The preview always describes one rank, whatever rank the skill has now.
    const std::vector<std::string> parts = bonus_texts(*this, 1.0, true);
    const std::string effect = get_gateway_effect_description();
    // With no numeric bonus, the effect takes the place of the parts; with neither, a fixed text
    // says so.
    if (parts.empty()) return effect.empty() ? _tr("无属性加成") : TextFormat::fill(_tr("下级：%s"), {effect});
    const std::string comma = _tr("，");
    std::string joined;
    // The separator goes before every part but the first, so parts A and B with effect E give
    // "下级：A，B（E）" when the keys are left untranslated.
    for (size_t i = 0; i < parts.size(); ++i) joined += (i ? comma : "") + parts[i];
    std::string line = TextFormat::fill(_tr("下级：%s"), {joined});
    if (!effect.empty()) line += TextFormat::fill(_tr("（%s）"), {effect});
    return line;
}
