#pragma once
// IslandNightSpawner: at night it sends monsters at the player — one attempt per spawn interval, just
// outside the visible screen on the navigation mesh, of a kind drawn from a pool that widens with the
// survival day, stronger for every day survived, now and then an elite. Every fifth night it raises the
// milestone boss (scaled like the dungeon's boss at a depth equal to the day); the milestone counts as
// cleared only when the boss dies after the player damaged it. By day it spawns nothing and burns the
// monsters that outlived the night (a fifth of their maximum health a second); bosses never burn.
//
// The pools and the boss-by-milestone table are rows of data/resources/world/island_night_spawns.json.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/node.hpp"

class DayNightCycle;
class Enemy;
class Node2D;
class Texture2D;

class IslandNightSpawner : public Node {
    QM_CLASS(IslandNightSpawner, Node)

public:
    static constexpr const char* TABLE_PATH = "res://resources/world/island_night_spawns";
    static constexpr const char* MILESTONE_META = "island_boss_milestone";
    static constexpr double BOSS_RETRY_SEC = 0.35;
    static constexpr int MAX_BOSS_RETRIES = 120;
    static constexpr double DAY_BURN_STEP_SEC = 0.5;
    static constexpr double PRUNE_INTERVAL_SEC = 1.0;

    IslandNightSpawner();

    // ---- spawning
    double spawn_interval_sec = 2.8;
    double spawn_radius_min = 260.0;
    double spawn_radius_max = 420.0;
    int max_alive_enemies = 30;
    int max_alive_shooters = 6;
    int spawn_attempts = 24;
    double nav_snap_max_distance = 28.0;
    double spawn_offscreen_margin = 32.0;
    double spawn_offscreen_radius_extra = 100.0;
    // ---- difficulty scaling
    double health_scale_per_day = 0.15;
    double damage_scale_per_day = 0.15;
    int damage_late_game_pivot = 30;
    double damage_late_game_accel = 0.005;
    double speed_scale_per_day = 0.05;
    double cooldown_scale_per_day = 0.01;
    double loot_scale_per_day = 0.08;
    double spawn_rate_scale_per_day = 0.03;
    double min_spawn_interval_sec = 0.45;
    int max_scale_days = 200;
    // ---- elites and the day burn
    double elite_spawn_chance_base = 0.12;
    double elite_spawn_chance_per_day = 0.015;
    double elite_spawn_chance_max = 0.6;
    int elite_max_alive = 4;
    double elite_health_multiplier = 2.0;
    double elite_damage_multiplier = 1.35;
    double elite_speed_multiplier = 1.1;
    int64_t elite_loot_bonus = 3;
    double elite_visual_scale = 1.25;
    double day_burn_damage_ratio = 0.2;
    double day_burn_tick_sec = 1.0;
    // ---- bosses
    int boss_spawn_interval_days = 5;
    std::string boss_scene; // the boss below the first unlock day; empty: the minotaur
    int64_t boss_loot_bonus_per_day = 2;
    double boss_spawn_offscreen_margin = 80.0;
    double boss_spawn_radius_max_extra = 220.0;
    double boss_nav_snap_max_distance = 48.0;

    bool active = false;
    int64_t current_day = 1;

    void setup(Node2D* spawn_root, Node* navigation_world, DayNightCycle* cycle);
    void set_active(bool on);
    void set_day(int64_t day);

    int64_t get_current_boss_milestone() const;
    int64_t get_active_boss_milestone() const;
    void try_spawn_boss_for_milestone(int64_t milestone);
    void reset_boss_spawn_retries();
    void reset_uncleared_boss_encounters();
    bool is_boss_alive() const;

    // Rasterises the art of what the night can spawn, and of their corpses and death bursts, when the
    // level loads: a monster's first appearance at night draws from the cache. That is today's pool and
    // the bosses of the open milestone and of today's, planned again when the day turns at dawn (after
    // that frame, never inside it), so the next milestone's boss is warm ahead of its night; the art of
    // what left the plan is let go, freed unless something live still uses it.
    void _ready() override;
    // The monster and boss scenes whose art is kept now, sorted.
    std::vector<std::string> warm_plan() const;
    std::vector<std::string> get_warmed_scenes() const;
    void _process(double delta) override;

    // ---- the rules, for the level and tests
    int64_t scaled_day() const;
    double scaled_interval() const;
    double elite_chance() const;
    // The monster scene drawn for `roll` (a raw random number) from the day's pool.
    std::string pick_monster_scene(uint32_t roll, bool shooters_allowed) const;
    std::string boss_scene_for_milestone(int64_t milestone) const;
    // Day scaling and elite promotion of a freshly spawned regular monster of `kind`.
    void apply_day_scaling(Enemy* enemy, const std::string& kind) const;
    // A point off-screen on the navigation mesh round `around`, or false.
    bool find_spawn_point(Vector2 around, Vector2& out);
    bool find_boss_spawn_point(Vector2 around, Vector2& out);
    // Spawns one regular monster now (the timer step calls it); false when none came.
    bool spawn_one();

    int get_alive_count() const { return _non_boss_count; }
    int get_shooter_count() const { return _shooter_count; }
    std::vector<Enemy*> get_alive() const;
    bool is_burning(const Enemy* enemy) const;
    // The view half-size the off-screen test uses; set by tests (none: the viewport's).
    void set_view_half_size_override(Vector2 half) { _half_override = half; }

    static std::string kind_of_scene(const std::string& scene);

private:
    struct Entry {
        ObjectID id;
        std::string kind;
        bool boss = false;
    };
    struct PoolRow {
        int64_t from_day = 1;
        std::vector<std::pair<std::string, int64_t>> weights; // kind, weight, in pick order
    };
    struct BossRow {
        int64_t from_day = 1;
        std::string scene;
    };

    void _load_tables();
    Node2D* _player();
    bool _view_half(Vector2& half) const;
    bool _offscreen(Vector2 p, Vector2 player, double margin, bool have_half, Vector2 half) const;
    bool _ring_search(Vector2 around, double inner, double outer, double snap, int tries, double margin, Vector2& out);
    static bool _counts_as_boss(const Enemy* e);
    void _register(Enemy* e, const std::string& kind, bool boss);
    void _on_died(ObjectID id);
    void _prune();
    void _recount();
    void _on_night_started();
    void _schedule_retry(int64_t milestone, bool counted);
    void _on_retry();
    void _raise_boss(int64_t milestone);
    void _start_burn(Enemy* e);
    void _stop_burn(ObjectID id);
    void _work_burn(double step);
    bool _can_burn(const Enemy* e) const;
    bool _is_day() const;
    void _queue_warming();
    void _warm_to_plan();

    ObjectID _spawn_root_id, _nav_world_id, _cycle_id, _player_id;
    std::vector<Entry> _alive;
    int _non_boss_count = 0;
    int _shooter_count = 0;
    double _spawn_timer = 0.0;
    double _prune_acc = 0.0;
    double _day_acc = 0.0;
    int64_t _retry_milestone = 0;
    int _retry_count = 0;
    bool _night_connected = false;
    std::unordered_map<uint64_t, double> _burn;
    std::vector<PoolRow> _pools;                          // by from_day, ascending
    std::vector<BossRow> _bosses;                         // by from_day, descending
    std::unordered_map<std::string, std::string> _scenes; // kind -> scene
    Vector2 _half_override{-1.0f, -1.0f};
    std::map<std::string, std::vector<Ref<Texture2D>>> _warm_art; // scene -> the art it and its leavings use
    bool _warm_queued = false;
};
