/*
 * Configures a one-shot particle burst in its constructor and counts its own age until it queues
 * itself for deletion.
 */
#include "src/scenes/effects/enemy_death_burst/enemy_death_burst.hpp"

#include "engine/scene/scene_registry.hpp"

QM_REGISTER_SCENE(EnemyDeathBurst::SCENE_PATH, EnemyDeathBurst)

EnemyDeathBurst::EnemyDeathBurst() {
    set_name("EnemyDeathBurst");
    set_one_shot(true);
    set_amount(18);
    set_lifetime(LIFETIME_SEC);
    set_explosiveness(1.0f);
    set_spread(180.0f);
    set_initial_velocity(25.0f, 70.0f);
    set_damping(90.0f);
    set_scale_amount(1.5f, 3.0f);
    set_scale_end(0.1f);
    set_emission_shape(EMISSION_SHAPE_SPHERE);
    set_emission_sphere_radius(5.0f);
    set_position({0.0f, -6.0f});
    set_color(Color::from_html("#F4F1E8"));
    // Zero alpha makes the particles fade out while they shrink.
    set_color_end(Color(0.42f, 0.39f, 0.5f, 0.0f));
    set_emitting(true);
}

void EnemyDeathBurst::_process(double delta) {
    CPUParticles2D::_process(delta);
    _age += delta;
    // With the 0.1 s margin the node goes at the first frame past 0.65 s.
    if (_age > LIFETIME_SEC + 0.1) queue_free();
}
