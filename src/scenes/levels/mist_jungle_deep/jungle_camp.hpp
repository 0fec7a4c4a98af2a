#pragma once
// JungleCamp: a camp of the deep jungle. Depth = survival day - 1 + tier (1 to 200); 2 + tier ordinary
// enemies (at most 7) picked by weight from the deep jungle's pool for that depth, a kind already used
// being picked again at depth + 1 now and then once two kinds are used; bosses uniformly among the deep
// jungle's nine. Before it spawns, the active culler clears the far enemies.

#include <unordered_set>

#include "src/scenes/levels/other_world_scenes/world_camp.hpp"

class JungleCamp : public WorldCamp {
    QM_CLASS(JungleCamp, WorldCamp)
public:
    void setup(const std::string& key, Vector2 center, int64_t survival_day, int64_t tier, bool spawn_boss,
               int64_t extra_boss_count, const RandomNumberGenerator& rng, Node2D* enemies_root,
               TileMapLayer* navigation_layer);
    const std::unordered_set<std::string>& get_used_kinds() const { return _used_kinds; }

protected:
    void _spawn_normal() override;
    void _spawn_boss(int64_t depth) override;
    Look _look() const override { return {48.0f, 40.0f, 48.0f, "deep_jungle_camp"}; }
    void _scale(Enemy* enemy, int64_t depth, bool boss, const std::string& type_id) override;
    void _record_cleared() override;

private:
    std::unordered_set<std::string> _used_kinds;
};
