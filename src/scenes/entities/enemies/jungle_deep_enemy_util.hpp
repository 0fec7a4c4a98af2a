#pragma once
// JungleDeepEnemyUtil: the deep jungle's camp roster. A camp's distance gives a tier, the tier and the
// survival day an enemy depth; the depth picks ordinary enemies by weighted bands and a boss from the
// list (rows of res://resources/world/enemy_rosters.json). Picks draw from the caller's generator, so a
// camp seeded from its cell and the world seed repeats. Scenes are paths; an id without a registered
// scene gives an empty path and the caller spawns nothing.

#include <cstdint>
#include <string>
#include <vector>

class Node;
class RandomNumberGenerator;

class JungleDeepEnemyUtil {
public:
    static constexpr const char* WORLD = "jungle_deep";
    JungleDeepEnemyUtil() = delete;

    static int64_t effective_depth(int64_t survival_day, int64_t tier);
    static int64_t tier_from_distance(double dist_tiles, double tier_stride_tiles, int64_t max_tier);
    static int64_t normal_count_for_tier(int64_t tier);
    static bool should_spawn_boss(int64_t tier, double boss_noise, double boss_threshold);
    static int64_t extra_boss_count_for_tier(int64_t tier, RandomNumberGenerator& rng);
    // The id the depth's band picks ("normal", "shooter" ...), and its scene.
    static std::string pick_enemy_id(int64_t depth, RandomNumberGenerator& rng);
    static std::string pick_enemy_scene(int64_t depth, RandomNumberGenerator& rng);
    // One boss of the list, uniformly; the global generator when `rng` is null.
    static std::string pick_boss_id(int64_t depth, RandomNumberGenerator* rng = nullptr);
    static std::string pick_boss_scene(int64_t depth, RandomNumberGenerator* rng = nullptr);
    // Every scene a camp can bring (the bands' kinds and the bosses), for warming their art on load.
    static std::vector<std::string> camp_scenes();
    static void apply_depth_scaling(Node* enemy, int64_t depth);
    static void apply_boss_scaling(Node* enemy, int64_t depth);
};
