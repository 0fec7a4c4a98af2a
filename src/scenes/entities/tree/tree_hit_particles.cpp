/*
 * Builds two idle one-shot emitters under one node and plays one of them on request. When that
 * burst finishes, the whole node queues itself for deletion, so an instance serves a single chop
 * or fall.
 */
#include "src/scenes/entities/tree/tree_hit_particles.hpp"

#include "engine/scene/cpu_particles_2d.hpp"

namespace {
CPUParticles2D* make_emitter(Node* parent, const char* name, int amount, float speed_hi, Color from, Color to) {
    auto* p = parent->make_child<CPUParticles2D>();
    p->set_name(name);
    p->set_emitting(false);
    p->set_one_shot(true);
    p->set_amount(amount);
    p->set_lifetime(0.5);
    // Full explosiveness releases all the bits at once, so a burst lasts about one lifetime, half
    // a second.
    p->set_explosiveness(1.0f);
    p->set_direction({0.0f, -1.0f});
    p->set_spread(70.0f);
    p->set_gravity({0.0f, 260.0f});
    p->set_initial_velocity(30.0f, speed_hi);
    p->set_scale_amount(1.0f, 2.0f);
    p->set_scale_end(0.3f);
    p->set_color(from);
    // Both callers pass an end colour with alpha 0, so the bits fade out instead of vanishing
    // abruptly.
    p->set_color_end(to);
    return p;
}
} // namespace

TreeHitParticles::TreeHitParticles() {
    set_name("TreeHitParticles");
    _hit =
        make_emitter(this, "HitParticles", 6, 60.0f, Color(0.62f, 0.42f, 0.24f, 1.0f), Color(0.36f, 0.7f, 0.4f, 0.0f));
    _death = make_emitter(this, "DeathParticles", 14, 90.0f, Color(0.36f, 0.7f, 0.4f, 1.0f),
                          Color(0.24f, 0.5f, 0.28f, 0.0f));
    _hit->set_position({0.0f, -14.0f});
    _death->set_position({0.0f, -22.0f});
}

void TreeHitParticles::_start(CPUParticles2D* emitter) {
    emitter->restart();
    WeakRef<TreeHitParticles> self(this);
    // Freeing the node takes both emitters with it, including the one that never played.
    emitter->finished.connect(
        [self] {
            if (TreeHitParticles* p = self.get()) p->queue_free();
        },
        this, CONNECT_ONE_SHOT);
}

void TreeHitParticles::spawn_hit_particles() { _start(_hit); }
void TreeHitParticles::spawn_death_particles() { _start(_death); }
