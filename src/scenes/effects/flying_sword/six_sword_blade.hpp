#pragma once
// SixSwordBlade: one of the six blades of the six-swords squadron (res://scenes/effects/flying_sword/
// six_sword_blade). Its controller keeps it in a row behind the owner (REST, closing on its place at
// 5 per second, with an optional 0.35 s flourish of 26 px) and launches it at a target (ATTACK). An
// attack run circles the owner (HOVER: 70-120 px out at 5-10.2 rad/s, slower while the movement looks
// away from the target) until its point faces the target within an aim tolerance that widens from
// 0.3 rad toward 130 degrees, dashes through the target at twice its speed (DASH: ends 18 px short of it
// or 70 px past it), flies on 60 px (PASS) and circles again. It drops a target more than 280 px away
// (asking its query for another), and returns to the row when more than 360 px from its owner.
//
// Hits: only the sweep of DASH and PASS deals damage: the hit shape is tested every 4 px along the
// step's motion for enemy hurt areas (8 results each), and each target takes at most one hit of this
// blade per 0.3 s. The hit area itself never watches overlaps. Each hit is a weapon hit of the owner.
//
// Leaving the scene tree (its level detached for a dungeon trip) is not an ending: the blade keeps its
// state and flies on when its level comes back. Only its deletion finishes it.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/physics/physics_world_2d.hpp"
#include "src/scenes/effects/projectile.hpp"

class MeshTrail2D;
class Sprite2D;

class SixSwordBlade : public Projectile {
    QM_CLASS(SixSwordBlade, Projectile)

public:
    enum class BladeState { REST, ATTACK };
    enum class AttackPhase { HOVER, DASH, PASS };
    using TargetQuery = std::function<Node2D*()>;

    static constexpr const char* SCENE_PATH = "res://scenes/effects/flying_sword/six_sword_blade";
    static constexpr uint32_t ENEMY_HURT_AREA_MASK = 2;
    static constexpr float HIT_SWEEP_STEP_PX = 4.0f;
    static constexpr int SWEEP_MAX_RESULTS = 8;
    static constexpr float SPRITE_FORWARD_OFFSET = 6.0f;
    static constexpr double TARGET_RANGE = 280.0;
    static constexpr double RECALL_DISTANCE = 360.0;
    static constexpr double ATTACK_INTERVAL = 0.3;
    static constexpr double FOLLOW_LERP = 5.0;
    static constexpr float FLOURISH_DIST = 26.0f;
    static constexpr double FLOURISH_SEC = 0.35;
    static constexpr double ORBIT_RADIUS_MIN = 70.0;
    static constexpr double ORBIT_RADIUS_MAX = 120.0;
    static constexpr double ORBIT_SPEED_MIN = 5.0;
    static constexpr double ORBIT_SPEED_MAX = 10.2;
    static constexpr double HOVER_TURN_EASE = 3.0;
    static constexpr double AIM_LOCK_ANGLE = 0.3;
    static constexpr double MAX_AIM_LOCK_ANGLE = 130.0 * 3.14159265358979323846 / 180.0;
    static constexpr double AIM_LOCK_WIDEN_RATE = 1.2;
    static constexpr double PASS_EXTENSION = 70.0;
    static constexpr double PASS_FLY_DIST = 60.0;
    static constexpr double DASH_TURN_EASE = 18.0;
    static constexpr double DASH_SPEED_MULT = 2.0;
    static constexpr double DASH_ARRIVE = 18.0;
    static constexpr double HOVER_SPEED_MULT = 0.45;
    static constexpr double ALIGN_SPEED_REF = 1.2;
    static constexpr double MIN_SPEED = 120.0;
    // The pictures of the six blades, by index.
    static constexpr const char* TEXTURES[6] = {
        "res://assets/Icons/武士刀",
        "res://assets/Icons/tools/weapons/sword/长剑",
        "res://assets/Icons/tools/weapons/sword/匕首",
        "res://assets/Icons/tools/weapons/sword/柴刀",
        "res://assets/Icons/深海剑鱼2",
        "res://assets/Icons/fishes/岩浆剑鱼2",
    };

    SixSwordBlade();

    void setup(Node* owner_source, int64_t dmg, double spd, Vector2 rest_offset, TargetQuery query,
               double hover_seed = 0.0, int blade_index = 0);
    void set_rest_offset(Vector2 offset) { _rest_offset = offset; }
    bool is_attacking() const { return _state == BladeState::ATTACK; }
    void launch(Node2D* target);
    void flourish();

    HitArea2D* get_hit_area() const override { return _hit; }
    BladeState get_state() const { return _state; }
    AttackPhase get_phase() const { return _phase; }
    Node2D* get_target() const;
    Vector2 get_move_direction() const { return _direction; }
    Vector2 get_face_direction() const { return _face; }
    Vector2 get_rest_offset() const { return _rest_offset; }
    double get_clock() const { return _clock; }
    double get_flourish_time() const { return _flourish_time; }
    double get_orbit_radius() const { return _orbit_radius; }
    int get_blade_index() const { return _index; }
    bool is_blade_finished() const { return _blade_finished; }
    // Marks the blade as ending for good (its controller is freeing it).
    void finish_blade() { _blade_finished = true; }
    int get_hits_landed() const { return _hits_landed; }

    void _enter_tree() override;
    void _physics_process(double delta) override;

private:
    Node2D* owner_2d() const;
    bool target_valid(Node2D* target) const;
    Vector2 target_point(Node2D* target) const;
    void update_rest(double delta);
    void update_attack(double delta);
    void to_rest();
    void hit_off();
    void sweep_motion(Vector2 motion);
    void apply_facing();
    double last_hit_of(uint64_t id) const;
    void remember_hit(uint64_t id);

    HitArea2D* _hit = nullptr;
    Sprite2D* _sprite = nullptr;
    MeshTrail2D* _trail = nullptr;
    ObjectID _owner_id;
    ObjectID _target_id;
    TargetQuery _query;
    BladeState _state = BladeState::REST;
    AttackPhase _phase = AttackPhase::HOVER;
    Vector2 _rest_offset;
    Vector2 _direction{1.0f, 0.0f};
    Vector2 _face{1.0f, 0.0f};
    Vector2 _dash_dir{1.0f, 0.0f};
    Vector2 _flourish_dir{1.0f, 0.0f};
    double _orbit_angle = 0.0;
    double _orbit_dir = 1.0;
    double _orbit_speed = ORBIT_SPEED_MIN;
    double _orbit_radius = ORBIT_RADIUS_MIN;
    double _aim_lock = AIM_LOCK_ANGLE;
    double _pass_distance = 0.0;
    double _last_attack_clock = -999.0;
    double _clock = 0.0;
    double _flourish_time = 0.0;
    int _index = 0;
    int _hits_landed = 0;
    bool _blade_finished = false;
    bool _dressed = false;
    std::vector<std::pair<uint64_t, double>> _hit_memory;
    PhysicsShapeQueryParameters2D _query_params;
    std::vector<PhysicsShapeResult> _results;
};
