#pragma once
// OtherWorldLevel (scene res://scenes/levels/other_world_scenes/other_world_scenes): the other world,
// "异界": endless ash islands over a void, with lava, streamed round the player. At start-up it tints the
// world, titles it, lights the player and, at the end of the frame, builds the world on one seed: the
// streamer, the camp spawner, the enemy culler and the chest spawner. It counts the ordinary kills under
// its "Enemies" root and calls up a boss after every KILLS_PER_CUMULATIVE_BOSS of them (one try, not
// retried), of a type that has no live boss, on open land about four tiles from the player, while fewer
// than the culler's boss limit are alive. The game scene clears the other world's saved camps and chests
// before it creates the level; the player leaves it for the main menu.

#include <cstdint>

#include "engine/core/rng.hpp"
#include "engine/core/signal.hpp"
#include "src/scenes/levels/level.hpp"

class CanvasLayer;
class CanvasModulate;
class Enemy;
class InfiniteOtherWorldStreamer;
class Label;
class OtherWorldCampSpawner;
class OtherWorldEnemyCuller;
class OtherWorldTreasureChestSpawner;
class TileMapLayer;

class OtherWorldLevel : public Level {
    QM_CLASS(OtherWorldLevel, Level)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/other_world_scenes/other_world_scenes";
    static constexpr const char* PLAYER_SCENE = "res://scenes/entities/player/player";
    static constexpr const char* TITLE = "异界";
    static constexpr Color OTHER_WORLD_MODULATE{0.589f, 0.42f, 0.503f, 1.0f};
    static constexpr double OTHER_WORLD_LIGHT_SCALE = 1.0;
    static constexpr int64_t KILLS_PER_CUMULATIVE_BOSS = 80;

    int64_t generation_seed = 0;
    bool build_world_on_start = true;
    // Whether start-up makes a player in "YSort" when the scene has none (tests of the world alone: off).
    bool create_player_when_missing = true;

    OtherWorldLevel();

    void _enter_tree() override;
    void _exit_tree() override;

    Kind get_level_kind() const override { return Kind::OTHER_WORLD; }
    void shutdown_streamers() override;
    Vector2 get_player_spawn_position() const override;

    // Builds or rebuilds the world (a nonzero override becomes the streamer's seed).
    void regenerate_world(int64_t seed_override = 0);
    int64_t get_world_generation_seed() const;
    int64_t get_cumulative_kills() const { return _kills; }

    // The boss the next multiple of 80 kills calls, worked out now: its depth and where it would stand.
    int64_t cumulative_boss_depth() const;
    Vector2 cumulative_boss_position() const;
    // One try at the periodic boss; the boss, or none when refused.
    Enemy* try_spawn_cumulative_boss();
    void set_boss_rng_seed(uint64_t seed) { _boss_rng.set_seed(seed); }

    InfiniteOtherWorldStreamer* get_streamer() const { return _streamer; }
    OtherWorldCampSpawner* get_camp_spawner() const { return _camps; }
    OtherWorldTreasureChestSpawner* get_chest_spawner() const { return _chests; }
    OtherWorldEnemyCuller* get_culler() const { return _culler; }
    TileMapLayer* get_ground() const { return _ground; }
    Label* get_title_label() const { return _title; }

protected:
    void start_level() override;

private:
    void _on_enemy_died(Node* enemy);
    void _light_player();
    Node2D* _resolve_player() const;

    TileMapLayer* _ground = nullptr;
    TileMapLayer* _lava = nullptr;
    TileMapLayer* _deco = nullptr;
    CanvasModulate* _tint = nullptr;
    Node2D* _camps_root = nullptr;
    Node2D* _props_root = nullptr;
    InfiniteOtherWorldStreamer* _streamer = nullptr;
    OtherWorldCampSpawner* _camps = nullptr;
    OtherWorldTreasureChestSpawner* _chests = nullptr;
    OtherWorldEnemyCuller* _culler = nullptr;
    CanvasLayer* _hud = nullptr;
    Label* _title = nullptr;
    Connection _kill_connection;
    RandomNumberGenerator _boss_rng;
    int64_t _kills = 0;
};
