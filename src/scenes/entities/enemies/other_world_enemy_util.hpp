#pragma once
// OtherWorldEnemyUtil: the other world's (and the heaven realm's) camp roster: skulls at depth 120 and
// more, bosses from a list that skips every type with a live boss. The live-boss registry counts bosses
// by type id for the whole run; camps register what they spawn and unregister it when it dies or is
// dropped, and the camp spawner resets it when it starts and shuts down.

#include <cstdint>
#include <string>
#include <vector>

class Node;
class RandomNumberGenerator;

class OtherWorldEnemyUtil {
public:
    static constexpr const char* WORLD = "other_world";
    static constexpr int64_t BASE_DEPTH = 120;
    OtherWorldEnemyUtil() = delete;

    struct BossPick {
        std::string scene; // empty when no boss may be spawned
        std::string type_id;
        bool empty() const { return type_id.empty(); }
    };

    static int64_t effective_depth(int64_t tier);
    static int64_t tier_from_distance(double dist_tiles, double tier_stride_tiles, int64_t max_tier);
    static int64_t normal_count_for_tier(int64_t tier);
    static bool should_spawn_boss(int64_t tier, double boss_noise, double boss_threshold);
    static int64_t extra_boss_count_for_tier(int64_t tier, RandomNumberGenerator& rng);
    // Always the skull; no draw is taken.
    static std::string pick_enemy_scene(int64_t depth, RandomNumberGenerator& rng);
    static BossPick pick_boss_type(int64_t depth, RandomNumberGenerator& rng);
    // Every scene a camp or the level's own boss can bring (the skull and the boss list), for warming
    // their art on load.
    static std::vector<std::string> camp_scenes();
    static void register_active_boss(const std::string& type_id);
    static void unregister_active_boss(const std::string& type_id);
    static void reset_active_bosses();
    static int64_t active_boss_count(const std::string& type_id);
    static void apply_depth_scaling(Node* enemy, int64_t depth);
    static void apply_boss_scaling(Node* enemy, int64_t depth);
};
