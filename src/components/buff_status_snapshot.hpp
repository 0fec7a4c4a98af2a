#pragma once
// BuffStatusSnapshot: the read-only copy of one buff entry that the buff component hands out to the HUD,
// with the game time it was taken at.

#include <cstdint>
#include <string>

#include "src/resources/items/consumables/consumable_tier.hpp"

// One timed buff or debuff as the buff component keeps it.
struct BuffEntry {
    std::string buff_id;
    ConsumableTier::Tier tier = ConsumableTier::COMMON;
    int64_t expires_at_msec = 0;
    int64_t started_at_msec = 0;
    double duration_sec = 0.0;
    std::string display_name;
    std::string description;
    std::string icon;  // texture path, empty for none
    bool is_debuff = false;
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
};

// The entry as handed out, with the game time it was taken at.
struct BuffStatusSnapshot : BuffEntry {
    int64_t _game_time_msec = -1;

    // Seconds left, measured against the game time it was taken at (the engine clock when none).
    double remaining_sec() const;
};
