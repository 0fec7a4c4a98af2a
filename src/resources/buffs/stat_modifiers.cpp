/*
 * Saves, loads and stacks the stat changes of a buff. Writing and reading use the same ten key
 * strings, so a key changed in one method must change in the other, and entries saved under the
 * old key then read as the fallback.
 */
#include "src/resources/buffs/stat_modifiers.hpp"

#include <algorithm>

void StatModifiers::write_json(Json& out) const {
    out["attack_damage_flat"] = attack_damage_flat;
    out["attack_damage_percent"] = attack_damage_percent;
    out["attack_speed_mult"] = attack_speed_mult;
    out["move_speed_mult"] = move_speed_mult;
    out["roll_reload_mult"] = roll_reload_mult;
    out["damage_reduction_percent"] = damage_reduction_percent;
    out["skill_cooldown_mult"] = skill_cooldown_mult;
    out["lifesteal_percent"] = lifesteal_percent;
    out["crit_chance"] = crit_chance;
    out["defence_bonus"] = defence_bonus;
}

// Each field depends only on its own key and its own fallback field, so a partial object overrides
// just the stats it names.
void StatModifiers::read_json(const Json& in, const StatModifiers& fallback) {
    attack_damage_flat = JsonUtil::get_int(in, "attack_damage_flat", fallback.attack_damage_flat);
    attack_damage_percent = JsonUtil::get_float(in, "attack_damage_percent", fallback.attack_damage_percent);
    attack_speed_mult = JsonUtil::get_float(in, "attack_speed_mult", fallback.attack_speed_mult);
    move_speed_mult = JsonUtil::get_float(in, "move_speed_mult", fallback.move_speed_mult);
    roll_reload_mult = JsonUtil::get_float(in, "roll_reload_mult", fallback.roll_reload_mult);
    damage_reduction_percent = JsonUtil::get_float(in, "damage_reduction_percent", fallback.damage_reduction_percent);
    skill_cooldown_mult = JsonUtil::get_float(in, "skill_cooldown_mult", fallback.skill_cooldown_mult);
    lifesteal_percent = JsonUtil::get_float(in, "lifesteal_percent", fallback.lifesteal_percent);
    crit_chance = JsonUtil::get_float(in, "crit_chance", fallback.crit_chance);
    defence_bonus = JsonUtil::get_int(in, "defence_bonus", fallback.defence_bonus);
}

// Values are not added up: a flat attack of 5 merged with 3 stays 5. Speed factors take the larger
// one too, so 0.5 merged with 0.7 gives 0.7.
void StatModifiers::merge_stronger(const StatModifiers& other) {
    attack_damage_flat = std::max(attack_damage_flat, other.attack_damage_flat);
    attack_damage_percent = std::max(attack_damage_percent, other.attack_damage_percent);
    attack_speed_mult = std::max(attack_speed_mult, other.attack_speed_mult);
    move_speed_mult = std::max(move_speed_mult, other.move_speed_mult);
    damage_reduction_percent = std::max(damage_reduction_percent, other.damage_reduction_percent);
    lifesteal_percent = std::max(lifesteal_percent, other.lifesteal_percent);
    crit_chance = std::max(crit_chance, other.crit_chance);
    defence_bonus = std::max(defence_bonus, other.defence_bonus);
    // For these two factors smaller is stronger: 0.8 merged with 0.7 gives 0.7, and with 0.9 it
    // stays 0.8. The test keeps a neutral 1.0 from pulling down a factor that is above 1.
    if (other.roll_reload_mult < 1.0) roll_reload_mult = std::min(roll_reload_mult, other.roll_reload_mult);
    if (other.skill_cooldown_mult < 1.0) skill_cooldown_mult = std::min(skill_cooldown_mult, other.skill_cooldown_mult);
}
