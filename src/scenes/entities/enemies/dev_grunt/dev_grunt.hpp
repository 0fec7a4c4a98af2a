#pragma once
// DevGrunt: the plain monster of the developer scenes — an Enemy with a timed swing (its hit area is on
// from 0.2 s to 0.35 s of the "attack" clip, in animation time), a corpse and a death burst. It is what
// the crowd scene and the enemy tests spawn; the real kinds live in their own folders.

#include "src/scenes/entities/enemies/enemy.hpp"

class DevGrunt : public Enemy {
    QM_CLASS(DevGrunt, Enemy)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/dev_grunt/dev_grunt";
    static constexpr const char* CORPSE_PATH = "res://scenes/entities/enemies/dev_grunt/dev_grunt_corpse";
    static constexpr double HIT_WINDOW_START = 0.2;
    static constexpr double HIT_WINDOW_END = 0.35;

    DevGrunt();

    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;

    bool is_hit_window_open() const { return _window_open; }

private:
    bool _window_open = false;
};
