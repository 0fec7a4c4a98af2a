#pragma once
// SixFlyingSwordsController: the squadron of the six-swords skill
// (res://scenes/tools/sword_scene/six_flying_swords_controller). When it first enters the tree it makes
// six SixSwordBlade children standing in a row 16 px behind its owner, opposite the owner's aim, 8 px
// apart (side offsets -20 ... 20 px), and every physics step turns the row with the aim. Every 0.5 s a
// launch turn sends the next resting blade in the order 0, 1, ... 5, 0, ... after the nearest live enemy
// within `target_range` of the player, or, with none in range, makes it flourish. A squadron of any other
// owner finds no launch target (its blades only rest and flourish).
//
// It has no lifetime of its own: it lives while its owner does, and frees its blades and itself at the
// first physics step after the owner is gone. Taken out of the tree with its level and put back, it
// resumes where it was with the same blades; it never makes a second set.

#include <cstdint>
#include <vector>

#include "engine/scene/node2d.hpp"

class SixSwordBlade;

class SixFlyingSwordsController : public Node2D {
    QM_CLASS(SixFlyingSwordsController, Node2D)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/sword_scene/six_flying_swords_controller";
    static constexpr int BLADE_COUNT = 6;
    static constexpr double LAUNCH_INTERVAL = 0.5;
    static constexpr float BEHIND_DISTANCE = 16.0f;
    static constexpr float SPREAD = 8.0f;

    int64_t damage = 10;
    double speed = 520.0;
    double target_range = 260.0;

    SixFlyingSwordsController();

    // Before it enters the tree: damage at least 1, speed at least 120 px/s.
    void setup(Node2D* owner_player, int64_t dmg, double spd, double range_px);

    // The rest offset of blade `index` for the aim `aim`.
    static Vector2 rest_offset_for(int index, Vector2 aim);
    // The owner's aim as a unit vector, right when it has none.
    Vector2 owner_aim() const;

    Node2D* get_owner_node() const;
    // Blade `index` while it lives, else none.
    SixSwordBlade* get_blade(int index) const;
    int get_blade_count() const { return int(_blade_ids.size()); }
    int get_launch_index() const { return _launch_index; }

    void _enter_tree() override;
    void _physics_process(double delta) override;

    // One launch turn now (the physics step runs one every 0.5 s).
    void launch_turn();

private:
    Node2D* launch_target() const;
    Node2D* query_target() const;
    void spawn_blades();

    ObjectID _owner_id;
    std::vector<ObjectID> _blade_ids;
    int _launch_index = 0;
    double _launch_timer = 0.0;
    bool _spawned = false;
};
