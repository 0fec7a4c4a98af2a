#pragma once
// FishingSwordfishService and FishingLavaSwordfishService: now and then a bite is a swordfish (in lava a
// lava swordfish) that the rod drags out to be fought. The services roll the encounter, work out the
// progression tier (the best of the best and current island day and the deepest dungeon floor, 1..200),
// and make the monster scaled to that tier.

#include <cstdint>

#include "engine/core/math.hpp"

class Enemy;
class Node;
class RandomNumberGenerator;

class FishingSwordfishService {
public:
    FishingSwordfishService() = delete;
    static constexpr const char* ENEMY_SCENE = "res://scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish";
    static constexpr const char* HOOK_TEXTURE = "res://assets/Icons/深海剑鱼";
    static constexpr double ENCOUNTER_CHANCE = 0.1;
    static constexpr int64_t MAX_SCALE_TIER = 200;
    static constexpr double HEALTH_SCALE_PER_TIER = 0.15;
    static constexpr double DAMAGE_SCALE_PER_TIER = 0.15;
    static constexpr double SPEED_SCALE_PER_TIER = 0.05;
    static constexpr double COOLDOWN_SCALE_PER_TIER = 0.01;
    static constexpr double LOOT_SCALE_PER_TIER = 0.08;
    static constexpr double DAMAGE_LATE_GAME_PIVOT = 30.0;
    static constexpr double DAMAGE_LATE_GAME_ACCEL = 0.005;

    // 0.1 x the day's equipment drop multiplier of the advert service (1 without it).
    static double get_encounter_chance();
    static bool roll_encounter(RandomNumberGenerator& rng);
    // The tier for these records (each raised to at least 1), clamped to 1..200.
    static int64_t tier_for(int64_t best_day, int64_t current_day, int64_t best_depth);
    static int64_t get_progression_tier();
    // A tier that takes the place of the records' (the dev scene's keys); 0 for none.
    static void set_tier_override(int64_t tier);

    struct Factors {
        double health, damage, speed, loot, cooldown, speed_mult_cap;
        int64_t absolute_speed_cap;
    };
    static Factors factors_for_tier(int64_t tier);
    static void apply_progression_scaling(Enemy* enemy, int64_t tier);
    // A scaled swordfish added to `parent` at `world_position`, idle; none when the parent is missing or
    // the scene does not make a swordfish.
    static Enemy* spawn_at(Vector2 world_position, Node* parent);
};

class FishingLavaSwordfishService {
public:
    FishingLavaSwordfishService() = delete;
    static constexpr const char* ENEMY_SCENE =
        "res://scenes/entities/enemies/enemy_lava_swordfish/enemy_lava_swordfish";
    static constexpr const char* HOOK_TEXTURE = "res://assets/Icons/fishes/岩浆剑鱼";
    static constexpr double ENCOUNTER_CHANCE = 0.1;
    static constexpr int64_t MAX_SCALE_TIER = 200;
    static constexpr int64_t ELITE_HP_MULT = 10;
    static constexpr int64_t ELITE_DMG_MULT = 5;
    static constexpr double ELITE_SCALE = 1.3;

    static bool roll_encounter(RandomNumberGenerator& rng) { return FishingSwordfishService::roll_encounter(rng); }
    static int64_t get_progression_tier() { return FishingSwordfishService::get_progression_tier(); }
    static Enemy* spawn_at(Vector2 world_position, Node* parent);
};
