#pragma once
// WorldCamp: a small group of enemies round one point of an endless world, all scaled to a depth that
// grows with the distance from the world centre. A camp spawner (anchor grid) creates the camp when the
// player comes near; the camp spawns its ordinary enemies and then its bosses, ENEMIES_PER_FRAME a frame
// (set-up spawns the first batch), counts their deaths and records itself as cleared in the profile when
// every enemy spawned so far is dead. The enemies live under the level's enemies root, not under the
// camp: freeing the camp leaves them in the world. An enemy removed by a culler is forgotten without
// counting as defeated, so that camp can no longer become cleared.
//
// Every draw comes from the camp's own generator (handed over by the spawner, seeded from the anchor):
// for each ordinary enemy the kind pick(s), then the x and y offsets; for each boss the pick, then the
// offsets. The same key, seed and settings give the same kinds and positions.
//
// Subclasses: JungleCamp (deep jungle), OtherWorldCamp (other world and the sky realm).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/node2d.hpp"

class Enemy;
class NavigationMap;
class TileMapLayer;

class WorldCamp : public Node2D {
    QM_CLASS(WorldCamp, Node2D)
public:
    static constexpr int ENEMIES_PER_FRAME = 4;

    std::string camp_key;

    bool is_cleared() const { return _spawned > 0 && _defeated >= _spawned; }
    // Forgets the enemy without counting a defeat (a culler is about to free it).
    void remove_enemy_silent(Node* enemy);

    int64_t get_spawned_count() const { return _spawned; }
    int64_t get_defeated_count() const { return _defeated; }
    int64_t get_spawn_depth() const { return _spawn_depth; }
    int64_t get_pending_normals() const { return _pending_normals; }
    const std::vector<int64_t>& get_pending_boss_depths() const { return _pending_bosses; }
    std::vector<Enemy*> get_live_enemies() const;

    void _process(double delta) override;

protected:
    struct Look {
        float offset_x = 48.0f;
        float offset_y = 40.0f;
        float snap = 48.0f;
        const char* camp_meta = "";
    };

    // The shared set-up (steps 1 to 3): key, position, depth, the pending work, generator and roots.
    void _begin(const std::string& key, Vector2 center, int64_t depth, int64_t normals, bool spawn_boss,
                int64_t extra_bosses, const RandomNumberGenerator& rng, Node2D* enemies_root, TileMapLayer* nav);
    // Turns per-frame work on and spawns the first batch.
    void _start_pumping();
    void _pump(int budget);
    virtual void _spawn_normal() = 0;
    virtual void _spawn_boss(int64_t depth) = 0;
    virtual Look _look() const = 0;
    // Depth scaling (and for the other world the boss registration); `type_id` empty for ordinary ones.
    virtual void _scale(Enemy* enemy, int64_t depth, bool boss, const std::string& type_id) = 0;
    // A spawned enemy left the camp (died or culled).
    virtual void _on_enemy_gone(Enemy* enemy) { (void)enemy; }
    virtual void _record_cleared() = 0;

    // Spawns one enemy of `scene`; none (and nothing drawn) without a scene, a root or an enemy.
    Enemy* _spawn_enemy(const std::string& scene, int64_t depth, bool boss, const std::string& type_id = "");
    void _on_enemy_died(ObjectID enemy);

    RandomNumberGenerator _rng;
    int64_t _spawn_depth = 1;
    int64_t _pending_normals = 0;
    std::vector<int64_t> _pending_bosses;
    int64_t _spawned = 0;
    int64_t _defeated = 0;
    std::vector<ObjectID> _live;
    ObjectID _enemies_root_id;
    ObjectID _nav_layer_id;
};
