#pragma once
// BuffStatusSnapshot: the read-only copy of one buff entry that the buff component hands out to the HUD,
// with the game time it was taken at.

#include <cstdint>
#include <string>

#include "src/resources/buffs/stat_modifiers.hpp"
#include "src/resources/items/consumables/consumable_tier.hpp"

// One timed buff or debuff as the buff component keeps it, with the StatModifiers it applies.
struct BuffEntry : StatModifiers {
    std::string buff_id;
    ConsumableTier::Tier tier = ConsumableTier::COMMON;
    int64_t expires_at_msec = 0;
    int64_t started_at_msec = 0;
    double duration_sec = 0.0;
    std::string display_name;
    std::string description;
    std::string icon; // texture path, empty for none
    bool is_debuff = false;
};

// The entry as handed out, with the game time it was taken at.
struct BuffStatusSnapshot : BuffEntry {
    int64_t _game_time_msec = -1;

    // Seconds left, measured against the game time it was taken at (the engine clock when none).
    double remaining_sec() const;
};
