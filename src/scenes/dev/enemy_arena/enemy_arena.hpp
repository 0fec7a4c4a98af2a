#pragma once
// The enemy arena dev scene: a walled room with a pillar and its navigation map, the player with the
// starter sword, and keys that bring each monster kind 40 px beside the player to fight: 1 normal,
// 2 zombie, 3 giant, 4 bat, 5 charger, 6 sword fish, 7 lava sword fish, 8 jumper, 9 shooter, 0 skull,
// T the training scarecrow (S walks the player). E and B make the next one an elite or a boss, I
// inspects the nearest monster. A death revives the player after a moment.
// QUELMOR_DEV_PAGE=2: a glade of trees and rocks on a navigation map rebuilt every few seconds, and a
// normal in the island boss mode walking through them to the player. 3: every kind at once round the room.

#include <string>

#include "src/scenes/levels/level.hpp"

class Enemy;
class Label;
class Player;

class EnemyArena : public Level {
    QM_CLASS(EnemyArena, Level)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/enemy_arena";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr const char* STARTER_SWORD = "res://resources/tools/weapons/sword/长剑";
    static constexpr float ROOM_W = 480.0f;
    static constexpr float ROOM_H = 270.0f;
    static constexpr float WALL = 10.0f;
    static constexpr double MAP_REBUILD_SEC = 3.0;
    static constexpr double REVIVE_SEC = 1.5;

    EnemyArena();
    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;
    Vector2 get_player_spawn_position() const override { return {120.0f, 135.0f}; }

    // Brings the kind's scene 40 px beside the player (the other side when a wall is there); answers it.
    Enemy* spawn_beside_player(const char* scene);
    Player* get_arena_player() const;
    bool is_next_elite() const { return _next_elite; }
    bool is_next_boss() const { return _next_boss; }

private:
    void _build_room(bool glade);
    void _build_glade();
    bool _blocked(Vector2 p, float margin) const;
    void _refresh_hud();

    ObjectID _player;
    Node* _enemies = nullptr;
    Label* _hud = nullptr;
    std::vector<Rect2> _solids;
    bool _next_elite = false;
    bool _next_boss = false;
    bool _glade = false;
    double _map_rebuild_left = MAP_REBUILD_SEC;
    double _revive_left = -1.0;
};
