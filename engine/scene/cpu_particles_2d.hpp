#pragma once
// Particles simulated on the CPU: `amount` particles per `lifetime`, spread in a cone round `direction`,
// pulled by gravity, shrinking or growing between two scales and fading between two colours. One-shot
// emitters stop after one round and emit `finished` once the last particle dies.

#include "engine/core/rng.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node2d.hpp"

class CPUParticles2D : public Node2D {
    QM_CLASS(CPUParticles2D, Node2D)
public:
    enum EmissionShape { EMISSION_SHAPE_POINT, EMISSION_SHAPE_SPHERE, EMISSION_SHAPE_RECTANGLE };

    void set_emitting(bool e);
    bool is_emitting() const { return _emitting; }
    void restart(); // clears live particles and starts a new round
    void set_amount(int n) {
        _amount = std::max(1, n);
        _particles.clear();
    }
    int get_amount() const { return _amount; }
    void set_lifetime(double s) { _lifetime = std::max(0.01, s); }
    double get_lifetime() const { return _lifetime; }
    void set_one_shot(bool o) { _one_shot = o; }
    bool get_one_shot() const { return _one_shot; }
    void set_explosiveness(float e) { _explosiveness = Math::clamp(e, 0.0f, 1.0f); }
    void set_randomness(float r) { _randomness = Math::clamp(r, 0.0f, 1.0f); }
    void set_local_coords(bool l) { _local = l; }
    void set_direction(Vector2 d) { _direction = d.normalized(); }
    void set_spread(float degrees) { _spread = Math::clamp(degrees, 0.0f, 180.0f); }
    void set_gravity(Vector2 g) { _gravity = g; }
    void set_initial_velocity(float lo, float hi) {
        _vel_min = lo;
        _vel_max = std::max(lo, hi);
    }
    void set_damping(float d) { _damping = std::max(0.0f, d); }
    void set_scale_amount(float lo, float hi) {
        _scale_min = lo;
        _scale_max = std::max(lo, hi);
    }
    void set_scale_end(float s) { _scale_end = s; } // factor reached at the end of life
    void set_color(Color c) { _color = c; }
    void set_color_end(Color c) {
        _color_end = c;
        _has_color_end = true;
    }
    void set_texture(Ref<Texture2D> t) { _texture = std::move(t); }
    void set_emission_shape(EmissionShape s) { _shape = s; }
    void set_emission_sphere_radius(float r) { _sphere_radius = std::max(0.0f, r); }
    void set_emission_rect_extents(Vector2 e) { _rect_extents = e; }
    int get_alive_count() const;

    void _ready() override;
    void _process(double delta) override;
    void _draw() override;

    Signal<> finished;

private:
    struct Particle {
        bool alive = false;
        Vector2 pos, vel;
        double age = 0.0;
        float scale = 1.0f;
    };
    void _spawn(Particle& p);

    bool _emitting = true;
    int _amount = 8;
    double _lifetime = 1.0;
    bool _one_shot = false;
    float _explosiveness = 0.0f;
    float _randomness = 0.0f;
    bool _local = false;
    Vector2 _direction{1, 0};
    float _spread = 45.0f;
    Vector2 _gravity{0, 98};
    float _vel_min = 0.0f, _vel_max = 0.0f;
    float _damping = 0.0f;
    float _scale_min = 1.0f, _scale_max = 1.0f, _scale_end = 1.0f;
    Color _color{1, 1, 1, 1};
    Color _color_end{1, 1, 1, 1};
    bool _has_color_end = false;
    Ref<Texture2D> _texture;
    EmissionShape _shape = EMISSION_SHAPE_POINT;
    float _sphere_radius = 1.0f;
    Vector2 _rect_extents{1, 1};

    std::vector<Particle> _particles;
    double _cycle = 0.0; // time into the current round
    int _spawned = 0;    // particles spawned this round
    bool _round_done = false;
    bool _drew_alive = false; // the last redraw asked for by the step had living particles to draw
    RandomNumberGenerator _rng;
};
