#pragma once
// EnemyBat: the normal monster's swing with a straight flight: no paths, no avoidance, no stuck
// recovery; it halts inside 0.9 x attack_range and lets knock-back carry it.

#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"

class EnemyBat : public EnemyNormal {
    QM_CLASS(EnemyBat, EnemyNormal)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_bat/enemy_bat";

    EnemyBat();
    explicit EnemyBat(const EnemySceneSpec& spec) : EnemyNormal(spec) {}

    // After the base's set-up: the agent's avoidance off.
    void _enter_tree() override;
    // Straight at the target, in the frame step.
    void move(Vector2 target_position) override;
};
