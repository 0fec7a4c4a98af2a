#pragma once
// EnemyShooter: keeps its distance — backs away inside retreat_range, closes in beyond
// shooter_attack_range, stands between — and fires one straight EnemyProjectile 0.1 s into each attack,
// from its HandPivot. It hurts only through its shots (the shot's damage is attack_damage).

#include <string>

#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

class EnemyShooter : public Enemy {
    QM_CLASS(EnemyShooter, Enemy)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_shooter/enemy_shooter";
    static constexpr double SHOT_DELAY_SEC = 0.1;
    static constexpr double ATTACK_MIN_SEC = 0.4;
    static constexpr double RETREAT_STEP_PX = 150.0;

    EnemyShooter();

    double retreat_range = 120.0;
    double shooter_attack_range = 250.0;
    std::string projectile_scene; // empty: the shared default shot

    bool can_start_attack() override;
    void _update_state_chase(double delta) override;
    void _enter_state_idle(State previous_state) override;
    void _update_state_idle(double delta) override;
    void _enter_state_attack() override;
    // Fires one shot now at the target's current position (nothing without a scene, a target or a parent).
    virtual void shoot_projectile();
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;
    std::string _projectile_scene_packed() const;

private:
    double _attack_timer = 0.0;
    Node2D* _hand_pivot = nullptr;
};
