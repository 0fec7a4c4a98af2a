/*
 * Turns a camp's distance and the survival day into what the camp holds. tier_from_distance gives
 * the tier, effective_depth combines it with the day, and the depth then feeds the enemy picks and
 * the scaling, while the tier alone sets the head count and the boss odds. The functions keep no
 * state; the roster rows and the scaling come from EnemyRosterTable.
 */
#include "src/scenes/entities/enemies/jungle_deep_enemy_util.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "src/scenes/entities/enemies/enemy_roster_table.hpp"

// Day 1 adds nothing: day 5 with tier 3 gives 4 + 3 = 7, and day 1 with tier 0 is lifted from 0 to
// 1.
int64_t JungleDeepEnemyUtil::effective_depth(int64_t survival_day, int64_t tier) {
    const int64_t day = std::max<int64_t>(0, survival_day - 1);
    const int64_t t = std::max<int64_t>(0, tier);
    // The sum is capped before it is formed, because signed overflow is undefined and the clamp
    // would come too late.
    const int64_t sum = day > INT64_MAX - t ? INT64_MAX : day + t;
    return std::clamp<int64_t>(sum, 1, 200);
}

int64_t JungleDeepEnemyUtil::tier_from_distance(double dist_tiles, double tier_stride_tiles, int64_t max_tier) {
    // The negated comparison rejects a NaN stride along with zero and negative ones.
    if (!(tier_stride_tiles > 0.0) || !std::isfinite(tier_stride_tiles) || !std::isfinite(dist_tiles)) return 0;
    const double t = std::floor(dist_tiles / tier_stride_tiles);
    if (t <= 0.0) return 0;
    const int64_t cap = std::max<int64_t>(0, max_tier);
    // Compared as doubles before the cast, since converting a double too large for int64_t is
    // undefined. With a stride of 50 and a cap of 10, 130 tiles give tier 2 and 900 tiles give 10.
    return t >= double(cap) ? cap : int64_t(t);
}

int64_t JungleDeepEnemyUtil::normal_count_for_tier(int64_t tier) {
    // Tier 3 gives 5 and tier 5 upwards gives 7. The test against 100 keeps 2 + tier from
    // overflowing.
    return std::clamp<int64_t>(tier > 100 ? 100 : 2 + tier, 2, 7);
}

// With a threshold of 0.5, a noise of 0.45 brings a boss only from tier 10 on. From tier 18 any
// noise above 0.22 is enough, whatever the threshold.
bool JungleDeepEnemyUtil::should_spawn_boss(int64_t tier, double boss_noise, double boss_threshold) {
    if (boss_noise > boss_threshold) return true;
    if (tier >= 10 && boss_noise > boss_threshold - 0.1) return true;
    return tier >= 18 && boss_noise > 0.22;
}

int64_t JungleDeepEnemyUtil::extra_boss_count_for_tier(int64_t tier, RandomNumberGenerator& rng) {
    if (tier >= 28 && rng.randf() < 0.1) return 1;
    if (tier >= 20 && rng.randf() < 0.05) return 1;
    return 0;
}

std::string JungleDeepEnemyUtil::pick_enemy_id(int64_t depth, RandomNumberGenerator& rng) {
    return EnemyRosterTable::pick_in_band(EnemyRosterTable::world(WORLD), depth, rng);
}

std::string JungleDeepEnemyUtil::pick_enemy_scene(int64_t depth, RandomNumberGenerator& rng) {
    const std::string id = pick_enemy_id(depth, rng);
    return id.empty() ? "" : EnemyRosterTable::scene_for(WORLD, id);
}

std::string JungleDeepEnemyUtil::pick_boss_id(int64_t depth, RandomNumberGenerator* rng) {
    (void)depth;
    const auto& bosses = EnemyRosterTable::world(WORLD).bosses;
    if (bosses.empty()) return "";
    RandomNumberGenerator& g = rng != nullptr ? *rng : RandomNumberGenerator::global();
    // randi_range includes its upper bound, hence size - 1.
    return bosses[size_t(g.randi_range(0, int64_t(bosses.size()) - 1))];
}

std::string JungleDeepEnemyUtil::pick_boss_scene(int64_t depth, RandomNumberGenerator* rng) {
    const std::string id = pick_boss_id(depth, rng);
    return id.empty() ? "" : EnemyRosterTable::scene_for(WORLD, id);
}

std::vector<std::string> JungleDeepEnemyUtil::camp_scenes() { return EnemyRosterTable::spawnable_scenes(WORLD); }

void JungleDeepEnemyUtil::apply_depth_scaling(Node* enemy, int64_t depth) {
    EnemyRosterTable::apply_depth_scaling(enemy, depth);
}

void JungleDeepEnemyUtil::apply_boss_scaling(Node* enemy, int64_t depth) {
    EnemyRosterTable::apply_boss_scaling(enemy, depth);
}
