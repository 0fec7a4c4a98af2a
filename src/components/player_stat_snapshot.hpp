#pragma once
// PlayerStatSnapshot: the player's combat numbers gathered from health, equipment, armour affixes,
// boss-set bonuses, buffs, skill tree, pets, permanent upgrades and the wielded weapon. Its `_percent`
// fields are percent points (0 to 100), except attack_damage_percent, which stays a fraction.

#include <cstdint>
#include <string>

struct PlayerStatSnapshot {
    int64_t current_health = 0;
    int64_t max_health = 0;
    int64_t equip_defence = 0;
    int64_t buff_defence = 0;
    int64_t total_defence = 0;
    double damage_reduction_percent = 0.0;
    std::string weapon_name;
    int64_t weapon_base_damage = 0;
    int64_t final_attack_damage = 0;
    int64_t crit_attack_damage = 0;
    double attack_damage_flat = 0.0;
    double attack_damage_percent = 0.0;
    double weapon_attack_speed_mult = 1.0;
    double attack_speed_bonus_percent = 0.0;
    double crit_chance_percent = 0.0;
    double lifesteal_percent = 0.0;
    int64_t move_speed_run = 0;
    double move_speed_bonus_percent = 0.0;
    double roll_reload_sec = 0.0;
    double roll_reload_reduction_percent = 0.0;
    double skill_cooldown_mult = 1.0;
    double skill_cooldown_reduction_percent = 0.0;
    double equip_damage_reduction_percent = 0.0;
    double equip_move_speed_bonus_percent = 0.0;
    double equip_attack_speed_bonus_percent = 0.0;
    int64_t permanent_attack_flat = 0;
    double permanent_attack_bonus = 0.0;
    int64_t permanent_max_health_flat = 0;
    int64_t active_buff_count = 0;

    // The bonus percent of a factor (0 for factors up to 1) and the reduction percent (0 from 1 up).
    static double bonus_percent_of(double mult) { return mult > 1.0 ? (mult - 1.0) * 100.0 : 0.0; }
    static double reduction_percent_of(double mult) { return mult < 1.0 ? (1.0 - mult) * 100.0 : 0.0; }
};
