#pragma once
// EnemyNormal: the plain melee monster. It walks up and swings; its hit area is live while the "attack"
// clip's position lies strictly between 0.2 s and 0.4 s (animation time, so a faster monster strikes
// sooner) and off at every other moment of the swing. The zombie and the giant are EnemyNormal scenes
// with their own stats and art; the bat and the skull derive from it.

#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

class EnemyNormal : public Enemy {
    QM_CLASS(EnemyNormal, Enemy)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_normal/enemy_normal";
    static constexpr double HIT_WINDOW_START = 0.2;
    static constexpr double HIT_WINDOW_END = 0.4;

    // The normal monster's own scene.
    EnemyNormal();
    // A scene with other art and sizes (the zombie, the giant, subclasses).
    explicit EnemyNormal(const EnemySceneSpec& spec);

    // Starts the swing: "attack", and the cooldown.
    void _enter_state_attack() override;
    // The hit window, then IDLE once the clip ended.
    void _update_state_attack(double delta) override;
    // A swing cut short (a stagger, the player's death) switches the hit area off.
    void exit_attack_state() override;

    bool is_hit_window_open() const { return _window_open; }

protected:
    bool _window_open = false;
};
