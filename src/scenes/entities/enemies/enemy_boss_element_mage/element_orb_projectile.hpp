#pragma once
// ElementOrbProjectile: the element mage's homing orb. It leaves along a slightly jittered launch
// direction, turns smoothly (with a gentle weave) toward a point up to 16 px beside its target, and
// deals its damage once to the first player hurt area its shape touches along its path: a 4 px shape
// sweep on the player-hurt mask (256) each physics step, so a fast orb never skips the player. Walls do
// not stop it; it ends on its hit, after APPROACH_MAX_SEC of flight or after its longest travel. Each orb
// draws its own flight feel, so a wave fans out and converges untidily. The curse orb is a subclass.

#include "src/scenes/effects/projectile.hpp"

class Enemy;
class MeshTrail2D;
class Sprite2D;

class ElementOrbProjectile : public Projectile {
    QM_CLASS(ElementOrbProjectile, Projectile)
public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/entities/enemies/enemy_boss_element_mage/element_orb/element_orb_projectile";
    static constexpr uint32_t PLAYER_HURT_AREA_MASK = 256;
    static constexpr float SPRITE_FORWARD_OFFSET = 6.0f;
    static constexpr double LAUNCH_ANGLE_JITTER_RAD = 22.0 * 3.14159265358979323846 / 180.0;
    static constexpr double AIM_LATERAL_JITTER_PX = 16.0;
    static constexpr double SPEED_JITTER = 0.08;
    static constexpr double APPROACH_MAX_SEC = 5.5;
    static constexpr double ARRIVAL_PX = 14.0;
    static constexpr double MIN_SPEED = 120.0;
    static constexpr double DEFAULT_MAX_TRAVEL_PX = 420.0;

    ElementOrbProjectile();
    explicit ElementOrbProjectile(const char* texture);

    // Before the orb enters the level. A zero or non-finite launch direction flies along (1, 0); a
    // non-positive or non-finite max_travel keeps 420 px; speed is at least 120 before its jitter.
    void setup(Vector2 spawn_global, Node2D* target, Vector2 launch_dir, int64_t amount, double move_speed,
               Enemy* enemy, double max_travel = -1.0);

    Node* get_source_enemy() const override;
    bool is_enemy_projectile() const override { return true; }
    HitArea2D* get_hit_area() const override { return _hit_area; }

    void _enter_tree() override;
    void _physics_process(double delta) override;

    Vector2 get_move_direction() const { return _move_direction; }
    Vector2 get_fallback_direction() const { return _fallback_direction; }
    double get_max_travel_px() const { return _max_travel_px; }
    double get_mode_time() const { return _mode_time; }
    double get_outbound_traveled() const { return _outbound_traveled; }
    double get_turn_rate() const { return _turn_rate; }
    double get_launch_angle_bias() const { return _launch_angle_bias; }
    double get_aim_lateral_offset() const { return _aim_lateral_offset; }
    // The point the orb homes on: the target shifted sideways by the lateral offset.
    Vector2 approach_destination() const;
    bool is_target_valid() const;

protected:
    void on_sweep_hit(Node* target) override;

private:
    void _build(const char* texture);
    void _randomize_flight_feel();
    Vector2 _weave(Vector2 u, double amp) const;
    void _steer_toward(Vector2 wanted, double max_turn);
    void _face_heading();

    WeakRef<Node2D> _target;
    WeakRef<Node> _source;
    HitArea2D* _hit_area = nullptr;
    Sprite2D* _sprite = nullptr;
    MeshTrail2D* _trail = nullptr;
    Vector2 _fallback_direction{1.0f, 0.0f};
    Vector2 _move_direction{1.0f, 0.0f};
    double _weave_phase = 0.0;
    double _weave_speed = 3.0;
    double _weave_amp = 0.1;
    double _turn_rate = 3.8;
    double _launch_angle_bias = 0.0;
    double _aim_lateral_offset = 0.0;
    double _mode_time = 0.0;
    double _outbound_traveled = 0.0;
    double _max_travel_px = DEFAULT_MAX_TRAVEL_PX;
    Vector2 _spawn_global;
    bool _entered = false;
};
