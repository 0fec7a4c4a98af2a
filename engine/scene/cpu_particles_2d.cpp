#include "engine/scene/cpu_particles_2d.hpp"

#include <cmath>

void CPUParticles2D::set_emitting(bool e) {
    if (e == _emitting) return;
    _emitting = e;
    if (e) _wake_process(false);
    if (e && _round_done) {
        _round_done = false;
        _cycle = 0.0;
        _spawned = 0;
    }
}

void CPUParticles2D::restart() {
    _particles.clear();
    _cycle = 0.0;
    _spawned = 0;
    _round_done = false;
    _emitting = true;
    _wake_process(false);
    queue_redraw();
}

int CPUParticles2D::get_alive_count() const {
    int n = 0;
    for (const Particle& p : _particles) n += p.alive;
    return n;
}

void CPUParticles2D::_ready() { _rng.set_seed(get_instance_id().value * 2654435761u + 1); }

void CPUParticles2D::_spawn(Particle& p) {
    Vector2 at;
    switch (_shape) {
    case EMISSION_SHAPE_SPHERE: {
        float a = float(_rng.randf() * Math::TAU), r = _sphere_radius * std::sqrt(float(_rng.randf()));
        at = Vector2(std::cos(a), std::sin(a)) * r;
        break;
    }
    case EMISSION_SHAPE_RECTANGLE:
        at = {float(_rng.randf_range(-_rect_extents.x, _rect_extents.x)),
              float(_rng.randf_range(-_rect_extents.y, _rect_extents.y))};
        break;
    default: break;
    }
    float spread = float(Math::deg_to_rad(_spread));
    float angle = _direction.angle() + float(_rng.randf_range(-spread, spread));
    float speed = float(_rng.randf_range(_vel_min, _vel_max));
    Vector2 vel = Vector2(std::cos(angle), std::sin(angle)) * speed;
    if (!_local) {
        Transform2D g = get_global_transform();
        at = g.xform(at);
        vel = g.basis_xform(vel);
    }
    p.alive = true;
    p.pos = at;
    p.vel = vel;
    p.age = _rng.randf() * _randomness * _lifetime * 0.5;
    p.scale = float(_rng.randf_range(_scale_min, _scale_max));
}

void CPUParticles2D::_process(double delta) {
    if (int(_particles.size()) != _amount) _particles.resize(size_t(_amount));
    // Idle: nothing lived after the last step (only a step brings particles to life) and nothing is to be
    // emitted. Every monster carries an emitter for its hit sparks; an idle one does not walk its particles,
    // and leaves the tree's per-frame list until it emits again (set_emitting, restart).
    if (!_emitting && !_drew_alive) {
        _rest_process_if(typeid(CPUParticles2D), false);
        return;
    }
    bool any_alive = false;
    for (Particle& p : _particles) {
        if (!p.alive) continue;
        p.age += delta;
        if (p.age >= _lifetime) {
            p.alive = false;
            continue;
        }
        p.vel += _gravity * float(delta);
        if (_damping > 0.0f) p.vel = p.vel.move_toward({0, 0}, _damping * float(delta));
        p.pos += p.vel * float(delta);
        any_alive = true;
    }
    if (_emitting && !_round_done) {
        _cycle += delta;
        // Particle i is due at i/amount of the (non-explosive part of the) lifetime.
        double span = _lifetime * (1.0 - _explosiveness);
        while (_spawned < _amount) {
            double due = span * double(_spawned) / double(_amount);
            if (due > _cycle) break;
            _spawn(_particles[size_t(_spawned)]);
            any_alive = true;
            ++_spawned;
        }
        if (_cycle >= _lifetime) {
            if (_one_shot) {
                _round_done = true;
            } else {
                _cycle -= _lifetime;
                _spawned = 0;
            }
        }
    }
    if (_one_shot && _round_done && !any_alive && _emitting) {
        _emitting = false;
        finished.emit();
    }
    // Living particles move (and, in world coordinates, stay put while the emitter moves): drawn afresh
    // each frame. Once the last one is gone, one more redraw clears them; an idle emitter draws nothing
    // and asks for nothing.
    if (any_alive || _drew_alive) queue_redraw();
    _drew_alive = any_alive;
}

void CPUParticles2D::_draw() {
    Transform2D to_local = _local ? Transform2D() : get_global_transform().affine_inverse();
    for (const Particle& p : _particles) {
        if (!p.alive) continue;
        float t = float(p.age / _lifetime);
        Color c = _has_color_end ? _color.lerp(_color_end, t) : _color;
        float s = p.scale * (1.0f + (_scale_end - 1.0f) * t);
        Vector2 at = to_local.xform(p.pos);
        if (_texture) {
            Vector2 size = _texture->get_size() * s;
            draw_texture_rect(_texture, Rect2(at - size * 0.5f, size), false, c);
        } else {
            draw_rect(Rect2(at - Vector2(s, s) * 0.5f, Vector2(s, s)), c);
        }
    }
}
