#pragma once
// DungeonRoundTable: the rows of the dungeon's enemy rounds, read once from
// res://resources/dungeon/enemy_rounds.json (the dungeon loot reads the same rows):
//   "kinds"   the ordinary monster kinds in pick order, each an id and its scene
//   "pools"   per depth band (min_depth .. max_depth, an open end without max_depth) a weight per kind id
//   "round"   the round settings every room's EnemyManager starts from
//   "bosses"  the boss bands: the first depth, the name key and the scene of each boss
//
// Outside values are tamed as they are read: a negative or non-numeric weight counts 0, chances are held
// to 0 .. 1, counts and depths to sensible ranges; a band or boss row without a usable depth or scene is
// skipped with a log line.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/json.hpp"

struct DungeonRoundSettings {
    int64_t number_enemy_by_room = 5;
    int64_t max_enemies_per_room = 30;
    int64_t max_shooters_per_room = 6;
    int64_t enemies_per_depth = 1;
    int64_t extra_rolls_per_depth = 1;
    double health_multiplier_per_depth = 0.3;
    double damage_multiplier_per_depth = 0.2;
    double damage_late_game_pivot = 30.0;
    double damage_late_game_accel = 0.005;
    double speed_multiplier_per_depth = 0.08;
    double move_speed_cap_base = 2.5;
    double move_speed_cap_per_depth = 0.02;
    double move_speed_cap_max = 4.5;
    double move_speed_absolute_base = 70.0;
    double move_speed_absolute_per_depth = 0.8;
    double move_speed_absolute_max = 150.0;
    double cooldown_multiplier_per_depth = 0.025;
    int64_t loot_bonus_per_depth = 2;
    int64_t max_scale_depth = 0;
    double elite_room_chance_base = 0.22;
    double elite_room_chance_per_depth = 0.06;
    double elite_room_chance_max = 0.85;
    int64_t elite_max_per_room = 3;
    double elite_health_multiplier = 2.0;
    double elite_damage_multiplier = 1.35;
    double elite_speed_multiplier = 1.1;
    int64_t elite_loot_bonus = 3;
    double elite_visual_scale = 1.25;
};

class DungeonRoundTable {
public:
    static constexpr const char* DATA_PATH = "res://resources/dungeon/enemy_rounds.json";
    // The most live monsters a room may be asked to hold, whatever a row says.
    static constexpr int64_t MAX_ROOM_ENEMIES = 200;

    struct Kind {
        std::string id;
        std::string scene;
    };
    struct Pool {
        int64_t min_depth = 1;
        int64_t max_depth = INT64_MAX;
        std::vector<int64_t> weights; // one per kind, in kind order
    };
    struct BossBand {
        int64_t first_depth = 1;
        std::string id;
        std::string name_key;
        std::string scene;
    };

    std::vector<Kind> kinds;
    std::vector<Pool> pools;      // in file order
    std::vector<BossBand> bosses; // sorted by first depth, lowest first
    DungeonRoundSettings round;

    // The packaged table, read on first use.
    static const DungeonRoundTable& get();
    // Reads a table text; answers the rows skipped. An unreadable text leaves `out` empty but for the
    // default round settings.
    static int parse(const std::string& text, DungeonRoundTable& out);

    // The index of a kind id; -1 when unknown.
    int kind_index(const std::string& id) const;
    // The pool whose band holds `scaled_depth` (the deepest band when none does; none without pools).
    const Pool* pool_for(int64_t scaled_depth) const;
    // The boss band of an unscaled depth (at least 1): the band with the greatest first depth at or below
    // it; none without bands.
    const BossBand* boss_for(int64_t depth) const;
};
