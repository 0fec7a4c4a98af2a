/*
 * Answers what a camp of this world holds, borrowing the tier and boss rules of
 * JungleDeepEnemyUtil and the rows and scaling of EnemyRosterTable. What it adds is a process-wide
 * count of live bosses by type id. pick_boss_type reads that count but does not change it, so a
 * caller must register a boss it spawned before the next pick, or the same type can come up again.
 */
#include "src/scenes/entities/enemies/other_world_enemy_util.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/rng.hpp"
#include "src/scenes/entities/enemies/enemy_roster_table.hpp"
#include "src/scenes/entities/enemies/jungle_deep_enemy_util.hpp"

namespace {

// A function-local static is built on first use, so the map is ready even for a caller that runs
// during static initialization.
std::map<std::string, int64_t>& live_bosses() {
    static std::map<std::string, int64_t> m;
    return m;
}

} // namespace

int64_t OtherWorldEnemyUtil::effective_depth(int64_t tier) {
    // The upper bound leaves room for BASE_DEPTH, so the addition cannot overflow. Tier 5 gives
    // 125, and a negative tier gives 120.
    const int64_t t = std::clamp<int64_t>(tier, 0, INT64_MAX - BASE_DEPTH);
    return BASE_DEPTH + t;
}

int64_t OtherWorldEnemyUtil::tier_from_distance(double dist_tiles, double tier_stride_tiles, int64_t max_tier) {
    return JungleDeepEnemyUtil::tier_from_distance(dist_tiles, tier_stride_tiles, max_tier);
}

int64_t OtherWorldEnemyUtil::normal_count_for_tier(int64_t tier) {
    const double t = double(std::clamp<int64_t>(tier, -1000, 1000));
    // The cast drops the fraction: tier 4 gives 2 + 1 = 3, tier 6 still 3, and tier 7 reaches the
    // maximum of 4. The clamp to 1000 above keeps the cast in range.
    return std::clamp<int64_t>(2 + int64_t(t * 0.3), 2, 4);
}

bool OtherWorldEnemyUtil::should_spawn_boss(int64_t tier, double boss_noise, double boss_threshold) {
    return JungleDeepEnemyUtil::should_spawn_boss(tier, boss_noise, boss_threshold);
}

int64_t OtherWorldEnemyUtil::extra_boss_count_for_tier(int64_t tier, RandomNumberGenerator& rng) {
    return JungleDeepEnemyUtil::extra_boss_count_for_tier(tier, rng);
}

std::string OtherWorldEnemyUtil::pick_enemy_scene(int64_t depth, RandomNumberGenerator& rng) {
    (void)depth;
    (void)rng;
    return EnemyRosterTable::scene_for(WORLD, "skull");
}

// Filters the boss list down to types with no live boss, then draws one index from what is left.
// When every type is alive, or the list is empty, it returns an empty pick without taking a draw.
OtherWorldEnemyUtil::BossPick OtherWorldEnemyUtil::pick_boss_type(int64_t depth, RandomNumberGenerator& rng) {
    (void)depth;
    std::vector<std::string> pool;
    for (const std::string& id : EnemyRosterTable::world(WORLD).bosses)
        if (active_boss_count(id) <= 0) pool.push_back(id);
    if (pool.empty()) return {};
    const std::string& id = pool[size_t(rng.randi() % uint32_t(pool.size()))];
    return {EnemyRosterTable::scene_for(WORLD, id), id};
}

std::vector<std::string> OtherWorldEnemyUtil::camp_scenes() {
    return EnemyRosterTable::spawnable_scenes(WORLD, {"skull"});
}

void OtherWorldEnemyUtil::register_active_boss(const std::string& type_id) {
    if (type_id.empty()) return;
    ++live_bosses()[type_id];
}

void OtherWorldEnemyUtil::unregister_active_boss(const std::string& type_id) {
    if (type_id.empty()) return;
    auto& m = live_bosses();
    auto it = m.find(type_id);
    if (it == m.end()) return;
    // The entry goes away with its last boss, so no zero or negative count is kept. With two of a
    // type registered, one unregister leaves 1 and the type stays blocked. An id that is not in
    // the map was already ignored above, so an extra unregister cannot push a later count below
    // its true value.
    if (--it->second <= 0) m.erase(it);
}

void OtherWorldEnemyUtil::reset_active_bosses() { live_bosses().clear(); }

int64_t OtherWorldEnemyUtil::active_boss_count(const std::string& type_id) {
    auto& m = live_bosses();
    auto it = m.find(type_id);
    return it == m.end() ? 0 : it->second;
}

void OtherWorldEnemyUtil::apply_depth_scaling(Node* enemy, int64_t depth) {
    EnemyRosterTable::apply_depth_scaling(enemy, depth);
}

void OtherWorldEnemyUtil::apply_boss_scaling(Node* enemy, int64_t depth) {
    EnemyRosterTable::apply_boss_scaling(enemy, depth);
}
