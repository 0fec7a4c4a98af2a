#pragma once
// StatModifiers: the one record of what a timed buff changes on the player. A buff consumable carries it
// (read from its item template and its save entry) and the buff component keeps it per running buff, so
// the fields, their neutral values, their save keys and the rule for stacking exist once.

#include <cstdint>

#include "engine/core/json.hpp"

struct StatModifiers {
    int64_t attack_damage_flat = 0;
    double attack_damage_percent = 0.0;
    double attack_speed_mult = 1.0;
    double move_speed_mult = 1.0;
    double roll_reload_mult = 1.0;
    double damage_reduction_percent = 0.0;
    double skill_cooldown_mult = 1.0;
    double lifesteal_percent = 0.0;
    double crit_chance = 0.0;
    int64_t defence_bonus = 0;

    // Writes the fields under their save keys ("attack_damage_flat" ...) into `out`.
    void write_json(Json& out) const;
    // Reads the fields from `in`; a missing or unreadable key keeps the value of `fallback`.
    void read_json(const Json& in, const StatModifiers& fallback);
    // The same buff taken again: each bonus keeps the stronger value (the larger bonus, the smaller
    // roll-reload and skill-cooldown factor when the new one shortens them).
    void merge_stronger(const StatModifiers& other);
};
