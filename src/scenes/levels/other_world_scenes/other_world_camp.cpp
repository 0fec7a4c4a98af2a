/*
 * Fills the hooks of WorldCamp with the other world's choice of enemies, scaling and record
 * keeping. setup fixes the realm, turns the tier into a depth and hands the rest to the base
 * before the spawning is started. The spawn hooks draw from the camp's own generator, so the order
 * of draws decides what appears. A boss's type id goes into its meta and into the registry of live
 * bosses together, and _on_enemy_gone takes both back.
 */
#include "src/scenes/levels/other_world_scenes/other_world_camp.hpp"

#include "engine/scene/autoload.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/other_world_enemy_util.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

int64_t OtherWorldCamp::depth_for_tier(int64_t tier) { return OtherWorldEnemyUtil::effective_depth(tier); }

void OtherWorldCamp::setup(const std::string& key, Vector2 center, int64_t tier, bool spawn_boss,
                           int64_t extra_boss_count, const RandomNumberGenerator& rng, Node2D* enemies_root,
                           TileMapLayer* navigation_layer, const std::string& realm_name) {
    // Any name other than "heaven", an empty one included, means the other world.
    realm = realm_name == REALM_HEAVEN ? REALM_HEAVEN : REALM_OTHER_WORLD;
    _begin(key, center, depth_for_tier(tier), OtherWorldEnemyUtil::normal_count_for_tier(tier), spawn_boss,
           extra_boss_count, rng, enemies_root, navigation_layer);
    _start_pumping();
}

void OtherWorldCamp::_spawn_normal() {
    _spawn_enemy(OtherWorldEnemyUtil::pick_enemy_scene(_spawn_depth, _rng), _spawn_depth, false);
}

void OtherWorldCamp::_spawn_boss(int64_t depth) {
    const OtherWorldEnemyUtil::BossPick pick = OtherWorldEnemyUtil::pick_boss_type(depth, _rng);
    if (pick.empty() || pick.scene.empty()) return;
    _spawn_enemy(pick.scene, depth, true, pick.type_id);
}

void OtherWorldCamp::_scale(Enemy* enemy, int64_t depth, bool boss, const std::string& type_id) {
    if (boss) {
        OtherWorldEnemyUtil::apply_boss_scaling(enemy, depth);
        // The meta is what _on_enemy_gone later reads to release the type, so a boss registered
        // without it would keep its type taken.
        if (!type_id.empty()) {
            enemy->set_meta(BOSS_TYPE_META, Variant(type_id));
            OtherWorldEnemyUtil::register_active_boss(type_id);
        }
    } else {
        OtherWorldEnemyUtil::apply_depth_scaling(enemy, depth);
    }
    enemy->dungeon_depth = depth;
}

void OtherWorldCamp::_on_enemy_gone(Enemy* enemy) {
    if (enemy == nullptr) return;
    const Variant* type = enemy->find_meta(BOSS_TYPE_META);
    // Ordinary enemies carry no type id and end here, as does a second call for the same boss.
    if (type == nullptr) return;
    const std::string id = type->as_string();
    if (!id.empty()) OtherWorldEnemyUtil::unregister_active_boss(id);
    enemy->remove_meta(BOSS_TYPE_META); // released once, however it leaves
}

void OtherWorldCamp::_record_cleared() {
    if (auto* pm = autoload<PlayerManager>())
        pm->mark_region_camp_cleared(
            realm == REALM_HEAVEN ? PlayerManager::Region::HEAVEN : PlayerManager::Region::OTHER_WORLD, camp_key);
}
