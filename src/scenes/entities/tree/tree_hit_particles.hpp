#pragma once
// Bits of bark and leaves for a chop (`HitParticles`) and a fall (`DeathParticles`); freed once done.

#include "engine/scene/node2d.hpp"

class CPUParticles2D;

class TreeHitParticles : public Node2D {
    QM_CLASS(TreeHitParticles, Node2D)

public:
    TreeHitParticles();
    void spawn_hit_particles();
    void spawn_death_particles();

private:
    void _start(CPUParticles2D* emitter);
    CPUParticles2D* _hit = nullptr;
    CPUParticles2D* _death = nullptr;
};
