#pragma once
// OtherWorldCamp: a camp of the other world (and of the sky realm with the realm "heaven"): skulls at
// depth 120 + tier, 2 to 4 of them, and bosses picked among the other world's boss types that have no
// live boss (a pick that finds none is dropped). Bosses carry their type id and are registered as alive
// until they die or are culled. Every enemy's loot depth is its depth.

#include "src/scenes/levels/other_world_scenes/world_camp.hpp"

class OtherWorldCamp : public WorldCamp {
    QM_CLASS(OtherWorldCamp, WorldCamp)
public:
    static constexpr const char* REALM_OTHER_WORLD = "other_world";
    static constexpr const char* REALM_HEAVEN = "heaven";
    static constexpr const char* BOSS_TYPE_META = "boss_type_id";

    std::string realm = REALM_OTHER_WORLD;

    static int64_t depth_for_tier(int64_t tier);
    void setup(const std::string& key, Vector2 center, int64_t tier, bool spawn_boss, int64_t extra_boss_count,
               const RandomNumberGenerator& rng, Node2D* enemies_root, TileMapLayer* navigation_layer,
               const std::string& realm_name = REALM_OTHER_WORLD);

protected:
    void _spawn_normal() override;
    void _spawn_boss(int64_t depth) override;
    Look _look() const override { return {56.0f, 48.0f, 64.0f, "other_world_camp"}; }
    void _scale(Enemy* enemy, int64_t depth, bool boss, const std::string& type_id) override;
    void _on_enemy_gone(Enemy* enemy) override;
    void _record_cleared() override;
};
