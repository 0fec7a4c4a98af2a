/*
 * Fills the shared camp logic with the deep jungle's choices of enemy, boss and scaling. `setup`
 * must run first: it sets the depth and generator that the spawn methods draw on, and starts the
 * spawning as its last step.
 */
#include "src/scenes/levels/mist_jungle_deep/jungle_camp.hpp"

#include "engine/scene/autoload.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/jungle_deep_enemy_util.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_deep_enemy_culler.hpp"

void JungleCamp::setup(const std::string& key, Vector2 center, int64_t survival_day, int64_t tier, bool spawn_boss,
                       int64_t extra_boss_count, const RandomNumberGenerator& rng, Node2D* enemies_root,
                       TileMapLayer* navigation_layer) {
    _used_kinds.clear();
    const int64_t normals = JungleDeepEnemyUtil::normal_count_for_tier(tier);
    _begin(key, center, JungleDeepEnemyUtil::effective_depth(survival_day, tier), normals, spawn_boss, extra_boss_count,
           rng, enemies_root, navigation_layer);
    // Must follow `_begin`, as it reads the pending bosses, and precede the pumping, so that room
    // is made before enemies appear.
    if (JungleDeepEnemyCuller* culler = JungleDeepEnemyCuller::active())
        culler->prepare_spawns(int(normals), int(_pending_bosses.size()));
    _start_pumping();
}

void JungleCamp::_spawn_normal() {
    std::string scene = JungleDeepEnemyUtil::pick_enemy_scene(_spawn_depth, _rng);
    // The random number is drawn only for a repeated kind once two are used; about 65% of those
    // are picked again. The second pick may repeat a kind too, and the enemy is still scaled for
    // the camp's own depth.
    if (_used_kinds.count(scene) && _used_kinds.size() >= 2 && _rng.randf() > 0.35)
        scene = JungleDeepEnemyUtil::pick_enemy_scene(_spawn_depth + 1, _rng);
    _used_kinds.insert(scene);
    _spawn_enemy(scene, _spawn_depth, false);
}

void JungleCamp::_spawn_boss(int64_t depth) {
    _spawn_enemy(JungleDeepEnemyUtil::pick_boss_scene(depth, &_rng), depth, true);
}

void JungleCamp::_scale(Enemy* enemy, int64_t depth, bool boss, const std::string&) {
    if (boss)
        JungleDeepEnemyUtil::apply_boss_scaling(enemy, depth);
    else
        JungleDeepEnemyUtil::apply_depth_scaling(enemy, depth);
}

void JungleCamp::_record_cleared() {
    // The camp spawner reads these keys back in its `setup` and skips the camps they name.
    if (auto* pm = autoload<PlayerManager>())
        pm->mark_region_camp_cleared(PlayerManager::Region::DEEP_JUNGLE, camp_key);
}
