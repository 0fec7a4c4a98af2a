#pragma once
// EnemyManager: the enemy spawner of a dungeon room (the room scene's child "EnemyManager"). When the
// room starts its fight it asks for one round at the floor's depth:
//   - a Normal room fills at once with a depth-dependent count of ordinary monsters picked from the
//     weighted pool of the depth band, scaled by depth, some of them elites;
//   - a Boss room gets the boss of its depth band (unless that depth's boss was beaten before), scaled by
//     the boss's own rules, and the boss music;
// then it follows what it listed; when the last one is gone while the room fights it emits
// `room_completed`, whose own handler clears the room. A boss kill is saved as a cleared boss depth
// before the room hears of it.
//
// A listed monster that could never report its death would lock the room for good, so: a monster
// without a HealthComponent is freed with an error instead of being listed, one that leaves the tree
// without dying is dropped from the list, and a boss round checks completion too (a boss that could not
// be placed leaves an empty round, which opens).
//
// Pools, the round settings and the boss bands are rows of DungeonRoundTable.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_round_table.hpp"

class BaseRoom;
class Enemy;
class SpawnRectMarker;
class RandomNumberGenerator;

class EnemyManager : public Node2D {
    QM_CLASS(EnemyManager, Node2D)
public:
    static constexpr const char* NODE_NAME = "EnemyManager";
    static constexpr int SPAWN_MAX_ATTEMPTS = 50;
    static constexpr double BOSS_SPAWN_DEFAULT_BODY_RADIUS = 40.0;
    static constexpr uint32_t SPAWN_WALL_COLLISION_MASK = PhysicsLayers::WALLS;
    static constexpr double BOSS_MIN_BODY_RADIUS = 16.0;
    enum STATE { IDLE = 0, COMBAT = 1, CLEARED = 2 };

    EnemyManager();

    // The round settings (a room scene or a test may change them before the round).
    DungeonRoundSettings settings;
    // The pools and boss bands; none: the packaged table (an arena level may hand its own).
    const DungeonRoundTable* round_table = nullptr;
    const DungeonRoundTable& table() const { return round_table ? *round_table : DungeonRoundTable::get(); }
    // The spawn rectangle (the room's SpawnArea/SpawnRect); none: the fallback positions.
    WeakRef<SpawnRectMarker> spawn_rect;
    // What this round listed and has not seen die yet (the arena levels append and erase directly).
    std::vector<WeakRef<Enemy>> active_enemies;
    int64_t current_depth = 1;

    Signal<> room_completed;

    void _enter_tree() override;

    void begin_round(int64_t depth = 1);
    void check_room_completed();
    Enemy* spawn_enemy(bool as_elite = false);
    Enemy* spawn_boss_enemy();
    // Rasterises the art of the boss the depth's band sends (and what it leaves behind), so that it
    // appears without a hitch: a boss room warms it when it is set up with its floor.
    void warm_boss_for_depth(int64_t depth) const;
    Vector2 get_random_spawn_position(double body_radius = 0.0, double min_dist_from_player = 0.0);
    Vector2 get_boss_spawn_position(Enemy* enemy);
    Rect2 get_boss_arena_bounds(Enemy* enemy = nullptr) const;
    Node* get_enemy_spawn_root() const { return _spawn_root.get(); }
    BaseRoom* get_base_room() const;
    bool is_round_spawn_in_progress() const { return _round_spawn_in_progress; }
    // The handler that clears the room; the boss challenge level disconnects it and connects its own.
    Connection& room_completed_connection() { return _completed_connection; }

    // ---------------------------------------------------------------- the round's numbers
    struct CountRange {
        int64_t min = 0;
        int64_t max = 0;
    };
    // Smallest and largest ordinary count at depth step b (b = scaled depth - 1, at least 0), saturating.
    static CountRange round_count_range(const DungeonRoundSettings& s, int64_t b);
    // The chance that a Normal room at scaled depth s has elites, within 0 .. elite_room_chance_max.
    static double elite_room_chance(const DungeonRoundSettings& s, int64_t scaled_depth);
    // The kind index the running sum of `weights` picks for a draw r (0 .. total - 1); `skip` (a kind
    // index, -1 for none) counts 0. An empty pool (no weight above 0) gives the first kind ("normal").
    static int pick_kind(const std::vector<int64_t>& weights, int64_t r, int skip = -1);
    // The total of `weights` with `skip` counting 0.
    static int64_t pool_total(const std::vector<int64_t>& weights, int skip = -1);
    // The depth scaling of an ordinary monster before it enters the tree (steps 1 to 9 in order).
    static void scale_monster(Enemy& enemy, const DungeonRoundSettings& s, int64_t depth);
    // The body radius used to keep a boss clear of walls at its spawn position.
    static double boss_body_radius(Enemy& boss);

private:
    void _on_enemy_died(ObjectID id);
    void _on_enemy_left_tree(ObjectID id);
    void _on_room_completed();
    int _roll_elite_count(int64_t scaled_depth);
    int64_t _live_non_boss_count() const;
    int64_t _live_shooter_count() const;
    bool _list_and_add(Enemy* enemy, std::unique_ptr<Node> owned);
    Vector2 _fallback_position() const;
    void _prune();

    WeakRef<Node> _spawn_root;
    Connection _completed_connection;
    bool _round_spawn_in_progress = false;
};
