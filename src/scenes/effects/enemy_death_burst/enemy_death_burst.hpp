#pragma once
// EnemyDeathBurst: the puff a monster leaves as it dies — one explosive round of dust and sparks that
// frees itself once its particles are gone.

#include "engine/scene/cpu_particles_2d.hpp"

class EnemyDeathBurst : public CPUParticles2D {
    QM_CLASS(EnemyDeathBurst, CPUParticles2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/enemy_death_burst/enemy_death_burst";
    static constexpr double LIFETIME_SEC = 0.55;

    EnemyDeathBurst();
    void _process(double delta) override;

private:
    double _age = 0.0;
};
