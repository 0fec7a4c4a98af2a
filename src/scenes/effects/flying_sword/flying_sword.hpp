#pragma once
// FlyingSword: the small homing blade a sword with the legendary `flying_sword` launches at the start of
// every hit window while fewer than 8 fly in the whole scene (res://scenes/effects/flying_sword/
// flying_sword). It leaves from the sword, homes on its target (or flies ahead when it has none),
// pierces 52 px through what it first hits, folds back and returns to its owner's hand, damaging each
// enemy on the way at most once with the swept hit of `Projectile`.
//
// Flight: APPROACH_ENEMY -> PIERCE on the first hit while approaching -> RETURN_TO_HAND after the
// pierce, at the outward limit (min(fallback travel, 200 px)) or after 3.8 s of approach -> FINISHED at
// the hand (12 px), after 4.0 s of return, when the owner is gone, or after 8.0 s in all. Each blade
// draws its own flight feel (turn rates, weave, launch and return bias, sideways shifts, a speed factor)
// from the feel generator at `setup`; tests inject one with `set_feel_generator`.

#include <cstdint>

#include "src/scenes/effects/projectile.hpp"

class MeshTrail2D;
class PointLight2D;
class RandomNumberGenerator;
class SceneTree;
class Sprite2D;

class FlyingSword : public Projectile {
    QM_CLASS(FlyingSword, Projectile)

public:
    enum class FlightMode { APPROACH_ENEMY, PIERCE, RETURN_TO_HAND, FINISHED };

    static constexpr const char* SCENE_PATH = "res://scenes/effects/flying_sword/flying_sword";
    static constexpr const char* TEXTURE = "res://assets/Effects/flying_sword/flying_sword";
    static constexpr float SPRITE_FORWARD_OFFSET = 6.0f;
    static constexpr float SPAWN_POSITION_EPSILON = 2.0f;
    static constexpr float SPAWN_MAX_PLAYER_DISTANCE = 0.0f;
    static constexpr double PIERCE_STRAIGHT_RATIO = 0.5;
    static constexpr double PIERCE_TURN_END_RATIO = 0.9;
    static constexpr double PIERCE_TURN_SHARPNESS = 5.0;
    static constexpr double LAUNCH_ANGLE_JITTER_DEG = 22.0;
    static constexpr double RETURN_GUIDE_JITTER_DEG = 30.0;
    static constexpr double SPAWN_LATERAL_JITTER_PX = 10.0;
    static constexpr double AIM_LATERAL_JITTER_PX = 16.0;
    static constexpr double SPEED_JITTER = 0.08;
    static constexpr double APPROACH_MAX_SEC = 3.8;
    static constexpr double RETURN_MAX_SEC = 4.0;
    static constexpr double MAX_LIFETIME_SEC = 8.0;
    static constexpr double MIN_SPEED = 120.0;
    static constexpr double OUTWARD_LIMIT_PX = 200.0;
    static constexpr double PIERCE_DISTANCE_PX = 52.0;
    static constexpr double ENEMY_ARRIVAL_PX = 14.0;
    static constexpr double PLAYER_ARRIVAL_PX = 12.0;
    static constexpr double DEFAULT_FALLBACK_TRAVEL = 200.0;

    // The random flight feel of one blade.
    struct Feel {
        double weave_phase = 0.0;
        double weave_speed = 2.7;
        double outward_weave_amplitude = 0.1;
        double approach_turn_rate = 3.5;
        double min_pierce_turn_rate = 0.6;
        double hand_turn_rate = 6.8;
        double launch_angle_bias = 0.0; // radians
        double return_guide_bias = 0.0; // radians
        double spawn_lateral_shift = 0.0;
        double aim_lateral_shift = 0.0;
        double speed_factor = 1.0;
    };

    FlyingSword();

    // Blades alive in the tree (the group "flying_sword"); 0 without a tree.
    static int get_active_count(SceneTree* tree);
    // The generator the flight feel is drawn from; the global one unless set (null restores it).
    static void set_feel_generator(RandomNumberGenerator* rng);
    static Feel draw_feel(RandomNumberGenerator& rng);

    // Before it enters the tree. `target` may be none; the fallback direction is right when zero; damage
    // at least 1; speed at least 120 px/s, then times the feel's speed factor; a fallback travel above 0
    // replaces the default.
    void setup(Vector2 spawn_global, Node2D* target, Vector2 fallback_dir, int64_t amount, double flight_speed,
               Node* source, double fallback_travel = -1.0);
    void place_at_spawn(Vector2 spawn_global, Vector2 dir);
    void place_at_spawn() { place_at_spawn(_spawn, Vector2()); }

    HitArea2D* get_hit_area() const override { return _hit; }
    FlightMode get_mode() const { return _mode; }
    bool is_ready_to_fly() const { return _ready_to_fly; }
    const Feel& get_feel() const { return _feel; }
    Vector2 get_move_direction() const { return _move_dir; }
    double get_pierced_distance() const { return _pierced; }
    double get_outward_distance() const { return _outward; }
    double get_mode_time() const { return _mode_time; }
    double get_lifetime() const { return _lifetime; }
    Node* get_owner_node() const;

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

protected:
    void advance(double delta) override;
    void on_sweep_hit(Node* target) override;
    bool on_finished() override;

private:
    void reveal();
    void set_mode(FlightMode mode);
    void step_approach(double delta);
    void step_pierce(double delta);
    void step_return(double delta);
    void move_along(double delta);
    void steer_toward(Vector2 desired, double max_angle);
    Vector2 weave(Vector2 base, double amplitude) const;
    Node2D* valid_target() const;
    Vector2 hand_position() const;

    HitArea2D* _hit = nullptr;
    Sprite2D* _sprite = nullptr;
    MeshTrail2D* _trail = nullptr;
    PointLight2D* _light = nullptr;
    Feel _feel;
    Vector2 _spawn;
    Vector2 _fallback_dir{1.0f, 0.0f};
    Vector2 _move_dir{1.0f, 0.0f};
    Vector2 _pierce_dir{1.0f, 0.0f};
    ObjectID _target_id;
    ObjectID _owner_id;
    FlightMode _mode = FlightMode::APPROACH_ENEMY;
    double _fallback_travel = DEFAULT_FALLBACK_TRAVEL;
    double _outward = 0.0;
    double _pierced = 0.0;
    double _mode_time = 0.0;
    double _lifetime = 0.0;
    int _placing_frame = 0;
    bool _ready_to_fly = false;
};
