/*
 * Turns the numbers of one buff snapshot into text for the player. A stat at its neutral value
 * gives no line, so an entry that changes nothing yields an empty list. Multipliers are first
 * turned into their distance from 1.0, then share the same percent rounding as the plain
 * fractions.
 */
#include "src/resources/buffs/buff_display_util.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "src/components/buff_status_snapshot.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {
// A fraction as a whole percent, halves away from zero.
long long percent(double fraction) { return static_cast<long long>(std::round(fraction * 100.0)); }

// The stat names are shown to the player, so they go through the translator; the numbers stay as they are.
std::string label(const char* prefix) { return LocaleManager::tr(prefix); }

// Rounding matters for multipliers: 1.15 - 1.0 is slightly under 0.15 in binary, and cutting it
// would show 14 instead of 15.
std::string with_percent(const char* prefix, double fraction) {
    return label(prefix) + std::to_string(percent(fraction)) + "%";
}
} // namespace

std::string BuffDisplayUtil::format_duration_sec(double sec) {
    char text[48];
    const double whole = std::round(sec);
    // The tolerance grows with the value: at 60 it is 0.0006, so 60.0004 still prints "60", while
    // 12.34 goes on to print "12.3".
    if (std::fabs(sec - whole) < std::max(0.00001, 0.00001 * std::fabs(sec))) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(whole));
    } else {
        std::snprintf(text, sizeof text, "%.1f", std::round(sec * 10.0) / 10.0);
    }
    return text;
}

std::vector<std::string> BuffDisplayUtil::format_stat_lines(const BuffStatusSnapshot& s) {
    std::vector<std::string> lines;
    if (s.attack_damage_flat > 0) lines.push_back(label("攻击 +") + std::to_string(s.attack_damage_flat));
    if (s.attack_damage_percent > 0.0) lines.push_back(with_percent("伤害 +", s.attack_damage_percent));
    if (s.attack_speed_mult > 1.0) lines.push_back(with_percent("攻速 +", s.attack_speed_mult - 1.0));
    if (s.move_speed_mult > 1.0) lines.push_back(with_percent("移速 +", s.move_speed_mult - 1.0));
    // A slow: the negative percent brings its own minus sign.
    if (s.move_speed_mult > 0.0 && s.move_speed_mult < 1.0)
        lines.push_back(with_percent("移速 ", s.move_speed_mult - 1.0));
    if (s.damage_reduction_percent > 0.0) lines.push_back(with_percent("减伤 ", s.damage_reduction_percent));
    // A factor below 1 shortens the cooldown, so 0.8 shows as "-20%". A factor of 0 or less gives
    // no line.
    if (s.skill_cooldown_mult > 0.0 && s.skill_cooldown_mult < 1.0)
        lines.push_back(with_percent("战技冷却 -", 1.0 - s.skill_cooldown_mult));
    if (s.roll_reload_mult > 0.0 && s.roll_reload_mult < 1.0)
        lines.push_back(with_percent("翻滚恢复 -", 1.0 - s.roll_reload_mult));
    if (s.lifesteal_percent > 0.0) lines.push_back(with_percent("吸血 ", s.lifesteal_percent));
    if (s.crit_chance > 0.0) lines.push_back(with_percent("暴击 ", s.crit_chance));
    if (s.defence_bonus > 0) lines.push_back(label("护甲 +") + std::to_string(s.defence_bonus));
    return lines;
}
