#pragma once
// BowProjectile (res://scenes/tools/bow_scene/bow_projectile/bow_projectile): the ordinary arrow. It flies
// a ballistic arc that ends on the aim point the bow gave it: flight time |aim - start| / max(speed, 40)
// kept within 0.18..1.15 s (at least 0.12 s), launch velocity chosen so the arc lands there under
// `arc_gravity`, capped at 4 x speed (the arc then falls short and keeps falling). Every physics step it
// sweeps its hit area along the motion at most every 3 px; the first hurt area whose hit applies uses
// the arrow's one hit and the arrow dissolves. It lands and sticks on its aim point or in a wall or prop
// it meets, stays 4 s, then dissolves over 1.4 s (ease-in cubic, also while paused); a moving body (an
// enemy, a monster) it meets makes it dissolve at once. The player and allied summons never stop it.
// Its lifetime, stuck and dissolve clocks run in real time, so a paused game still clears arrows.

#include <cstdint>

#include "engine/physics/physics_world_2d.hpp"
#include "src/scenes/effects/projectile.hpp"

class Sprite2D;

class BowProjectile : public Projectile {
    QM_CLASS(BowProjectile, Projectile)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/bow_scene/bow_projectile/bow_projectile";
    static constexpr const char* TEXTURE = "res://assets/Effects/bow_projectile/bow_projectile";
    static constexpr uint32_t ENEMY_HURT_AREA_MASK = 2;
    static constexpr uint32_t OBSTACLE_HURT_AREA_MASK = 8;
    static constexpr uint32_t HURT_AREA_SWEEP_MASK = 10;
    static constexpr float BOW_HIT_SWEEP_STEP_PX = 3.0f;
    static constexpr double MIN_FLIGHT_SEC = 0.18;
    static constexpr double MAX_FLIGHT_SEC = 1.15;
    static constexpr double FLOOR_FLIGHT_SEC = 0.12;
    static constexpr double VELOCITY_CAP_MULT = 4.0;

    BowProjectile();

    double lifetime = 10.0;
    double stuck_lifetime = 4.0;
    double arc_gravity = 320.0;
    Vector2 arc_gravity_direction{0.0f, 1.0f};
    Vector2 target_global;
    double ballistic_time = 0.0;
    double land_snap_radius = 10.0;
    double dissolve_duration = 1.4;
    double dissolve_noise_scale = 28.0;
    Vector2 velocity;
    uint32_t contact_mask = 0;

    void set_spawn_critical(bool value) { spawn_critical = value; }
    bool get_spawn_critical() const override { return spawn_critical; }
    HitArea2D* get_hit_area() const override { return _hit_area; }
    Sprite2D* get_sprite() const { return _sprite; }
    bool is_stuck() const { return _stuck; }
    bool is_dissolving() const { return _dissolving; }
    bool has_used_hit() const { return _hit_used; }
    double get_flight_time() const { return _flight_time; }
    bool has_aim() const { return _has_aim; }
    Vector2 get_aim_point() const { return _aim_point; }

    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
    void reset_for_reuse() override;

    // Sticks where it is (landed, or in a wall); dissolves after `stuck_lifetime`.
    void stick();
    // Starts the dissolve once; freed (back to the pool) at its end.
    void start_dissolve();

private:
    // The body met along `motion`: true when the arrow flies on.
    bool _on_body_contact(Node* body);
    int _sweep(Vector2 motion);

    HitArea2D* _hit_area = nullptr;
    Sprite2D* _sprite = nullptr;
    Vector2 _gravity;
    Vector2 _spawn_point;
    Vector2 _aim_point;
    bool _has_aim = false;
    bool _stuck = false;
    bool _dissolving = false;
    bool _hit_used = false;
    bool _dissolve_pending = false;
    double _flight_time = 0.0;
    double _clock = 0.0;
    double _stuck_clock = 0.0;
    double _dissolve_clock = 0.0;
    PhysicsRayQueryParameters2D _ray;
    PhysicsShapeQueryParameters2D _query;
    std::vector<PhysicsShapeResult> _results;
};
