#pragma once
// EnemyRosterTable: the world rosters' data, read once from res://resources/world/enemy_rosters.json —
// one table of rows, each naming its world ("jungle_deep", "other_world") and its kind of row:
//   scene  an id and the enemy scene it names
//   band   an id's weight within a depth band (min_depth / max_depth, either side open)
//   boss   one entry of the world's boss list, in order (an id may repeat to weigh it)
// Rows with an unknown id, or a band weight that is not a finite number above 0, are skipped with a log
// line. Also holds what both rosters share: the scene cache and the depth scaling of an enemy.

#include <cstdint>
#include <string>
#include <vector>

class Enemy;
class Node;
class RandomNumberGenerator;

class EnemyRosterTable {
public:
    static constexpr const char* DATA_PATH = "res://resources/world/enemy_rosters.json";

    struct Band {
        int64_t min_depth = INT64_MIN;
        int64_t max_depth = INT64_MAX;
        std::vector<std::string> ids;
        std::vector<int64_t> weights;
    };
    struct World {
        std::vector<std::pair<std::string, std::string>> scenes; // id, scene path
        std::vector<Band> bands;
        std::vector<std::string> bosses;
    };

    // The table of a world, loaded on first use.
    static const World& world(const std::string& name);
    // Parses a table text (for tests); answers the rows skipped.
    static int parse_into(const std::string& text, const std::string& world_name, World& out);

    // The scene path of an id when a scene is registered under it; empty otherwise. Cached per world.
    static std::string scene_for(const std::string& world_name, const std::string& id);
    // Every registered scene the world's bands and boss list can pick, and those of `more_ids`, each once
    // in the order first named (what a level of that world warms when it loads).
    static std::vector<std::string> spawnable_scenes(const std::string& world_name,
                                                     const std::vector<std::string>& more_ids = {});
    // The weighted pick of the band holding `depth` (a whole number 0 .. total - 1 from `rng`).
    static std::string pick_in_band(const World& w, int64_t depth, RandomNumberGenerator& rng);

    // The ordinary depth scaling both rosters apply (speed registers and caps, damage, coins, health).
    static void apply_depth_scaling(Node* enemy, int64_t depth);
    // Marks a boss and scales it by its own rules when it offers them, else as above.
    static void apply_boss_scaling(Node* enemy, int64_t depth);
};
