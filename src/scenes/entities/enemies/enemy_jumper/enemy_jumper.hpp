#pragma once
// EnemyJumper: leaps onto the spot where the player stood. A random windup ("charge_attack"), a
// straight flight to that spot at the jump speed with the wall bit cleared from its mask (it passes over
// walls and props) while only its drawing rises on an arc, then a landing that doubles its hit area's
// shape and switches it on for 0.15 s. Every way out of the flight restores the mask; when that leaves
// the body inside a wall or prop it steps back along its flight line to the nearest free point.

#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

class CollisionShape2D;

class EnemyJumper : public Enemy {
    QM_CLASS(EnemyJumper, Enemy)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_jumper/enemy_jumper";
    static constexpr double LANDING_HIT_SEC = 0.15;
    static constexpr float LANDING_SHAPE_SCALE = 2.0f;
    static constexpr int FREE_POINT_STEPS = 24;

    enum class ChargePhase { NONE = 0, WINDUP = 1, JUMP = 2, LANDING = 3 };

    EnemyJumper();

    double jump_windup_min = 0.5;
    double jump_windup_max = 0.75;
    double jump_speed = 250.0;
    double max_jump_speed = 380.0;
    double jump_height = 30.0;
    double jump_cooldown = 4.0;
    CollisionShape2D* hit_collision_shape = nullptr;

    void register_base_jump_speed();
    void multiply_jump_speed(double mult);
    double get_effective_jump_speed();
    void _begin_jump_pass_over_obstacles();
    // Brings the saved mask back; a body left inside a wall or prop steps back to the nearest free point.
    void _restore_obstacle_collision();
    bool can_start_attack() override;
    void update_facing_direction() override;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;

    ChargePhase get_charge_phase() const { return _charge_phase; }
    bool is_passing_obstacles() const { return _jump_passes_obstacles; }
    Vector2 get_target_jump_position() const { return _target_jump_position; }
    double get_jump_duration() const { return _jump_duration; }

protected:
    void _enter_tree() override;

private:
    void _set_shape_scale(float s);
    bool _overlaps_environment_at(Vector2 p);

    double _base_jump_speed = 0.0;
    ChargePhase _charge_phase = ChargePhase::NONE;
    double _phase_timer = 0.0;
    Vector2 _target_jump_position;
    Vector2 _jump_start_position;
    double _jump_duration = 0.1;
    uint32_t _attack_collision_mask_backup = ENVIRONMENT_COLLISION_MASK;
    bool _jump_passes_obstacles = false;
    bool _landing_hit_on = false;
};
