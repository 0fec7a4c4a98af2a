#include "src/scenes/effects/projectile.hpp"

void Projectile::_physics_process(double delta) {
    if (_finished) return;
    const Vector2 from = get_global_position();
    advance(delta);
    const Vector2 to = get_global_position();
    _travelled += (to - from).length();
    _age += delta;
    sweep(from, to);
    if (_finished) return;
    if ((max_distance > 0.0 && _travelled >= max_distance) || (lifetime_sec > 0.0 && _age >= lifetime_sec)) finish();
}

void Projectile::advance(double delta) {
    set_global_position(get_global_position() + direction * static_cast<float>(speed * delta));
}

void Projectile::finish() {
    if (_finished) return;
    _finished = true;
    set_physics_process(false);
    if (!on_finished()) queue_free();
}
