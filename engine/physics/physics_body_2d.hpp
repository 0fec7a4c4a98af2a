#pragma once
// Solid bodies: StaticBody2D (never moved by the world), CharacterBody2D (moved by code with
// move_and_slide), RigidBody2D (moved by the world: velocity, gravity scale, bounce, friction).

#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/collision_object_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"

// Surface of a body: how much it bounces (0..1) and grips (0 = ice).
struct PhysicsMaterial {
    float friction = 1.0f;
    float bounce = 0.0f;
};

// One collision of a body's move.
struct KinematicCollision2D {
    Vector2 position;  // contact point
    Vector2 normal;    // from the collider towards the moving body
    Vector2 travel;    // how far the body moved before the contact
    Vector2 remainder; // the part of the motion that was blocked
    float depth = 0.0f;
    ObjectID collider_id;
    Node2D* collider = nullptr; // check get_collider() before use: it may have been freed since
    int collider_shape = 0;
    Vector2 collider_velocity;

    Node2D* get_collider() const;
    // Angle between the normal and `up` (radians, 0..PI).
    float get_angle(Vector2 up = Vector2(0.0f, -1.0f)) const;
};

class PhysicsBody2D : public CollisionObject2D {
    QM_CLASS(PhysicsBody2D, CollisionObject2D)
public:
    static constexpr float DEFAULT_SAFE_MARGIN = 0.08f;

    // Bodies excepted from collisions with this one (both ways: either side's list is enough).
    void add_collision_exception_with(Node* body);
    void remove_collision_exception_with(Node* body);
    std::vector<Node*> get_collision_exceptions() const;

    // Moves the body along `motion` until it touches something; answers that contact.
    // test_only leaves the body where it is.
    std::optional<KinematicCollision2D> move_and_collide(Vector2 motion, bool test_only = false,
                                                         float safe_margin = DEFAULT_SAFE_MARGIN,
                                                         bool recovery_as_collision = false);
    // Would moving from `from` along `motion` hit something? Nothing moves.
    bool test_move(const Transform2D& from, Vector2 motion, KinematicCollision2D* collision = nullptr,
                   float safe_margin = DEFAULT_SAFE_MARGIN, bool recovery_as_collision = false);

protected:
    // Fills `c` in place (a collision built aside and copied into a body's list stalls on its copy).
    static void _to_collision(const PhysicsMotionResult& r, KinematicCollision2D& c);
};

class StaticBody2D : public PhysicsBody2D {
    QM_CLASS(StaticBody2D, PhysicsBody2D)
public:
    PhysicsObjectKind get_physics_kind() const override { return PhysicsObjectKind::STATIC; }

    void set_physics_material_override(std::shared_ptr<PhysicsMaterial> m) { _material = std::move(m); }
    const std::shared_ptr<PhysicsMaterial>& get_physics_material_override() const { return _material; }
    // A velocity the body reports to whatever touches it (it does not move).
    void set_constant_linear_velocity(Vector2 v) {
        if (v == _constant_velocity) return;
        _constant_velocity = v;
        // The world keeps a copy, so a body that meets this one reads no node.
        _physics_state_changed();
    }
    Vector2 get_constant_linear_velocity() const { return _constant_velocity; }
    Vector2 _get_physics_velocity() const override { return _constant_velocity; }

private:
    std::shared_ptr<PhysicsMaterial> _material;
    Vector2 _constant_velocity;
};

// A body that code moves. The game is seen from above, so every contact counts as a wall.
class CharacterBody2D : public PhysicsBody2D {
    QM_CLASS(CharacterBody2D, PhysicsBody2D)
public:
    PhysicsObjectKind get_physics_kind() const override { return PhysicsObjectKind::CHARACTER; }

    Vector2 velocity;

    void set_velocity(Vector2 v) { velocity = v; }
    Vector2 get_velocity() const { return velocity; }

    // Moves by velocity x the physics step (1/60 s), sliding along whatever it hits, up to
    // max_slides contacts. Velocity loses its part into the walls it met. True when it hit anything.
    bool move_and_slide();

    int get_slide_collision_count() const { return int(_slides.size()); }
    // Out-of-range indices answer an empty collision (collider nullptr).
    KinematicCollision2D get_slide_collision(int index) const;
    std::optional<KinematicCollision2D> get_last_slide_collision() const;
    bool is_on_wall() const { return _on_wall; }
    Vector2 get_wall_normal() const { return _wall_normal; }
    // Distance actually covered by the last move_and_slide, per second.
    Vector2 get_real_velocity() const { return _real_velocity; }
    Vector2 get_position_delta() const { return _position_delta; }
    Vector2 get_last_motion() const { return _last_motion; }

    void set_max_slides(int n) { _max_slides = n < 1 ? 1 : n; }
    int get_max_slides() const { return _max_slides; }
    // Hitting a wall more head-on than this stops the move instead of sliding (radians).
    void set_wall_min_slide_angle(float a) { _wall_min_slide_angle = a < 0 ? 0 : a; }
    float get_wall_min_slide_angle() const { return _wall_min_slide_angle; }
    void set_safe_margin(float m) { _safe_margin = m < 0.001f ? 0.001f : m; }
    float get_safe_margin() const { return _safe_margin; }

    Vector2 _get_physics_velocity() const override { return velocity; }

private:
    std::vector<KinematicCollision2D> _slides;
    Vector2 _wall_normal;
    Vector2 _real_velocity;
    Vector2 _position_delta;
    Vector2 _last_motion;
    int _max_slides = 4;
    float _wall_min_slide_angle = 0.2617994f; // 15 degrees
    float _safe_margin = DEFAULT_SAFE_MARGIN;
    bool _on_wall = false;
};

// A body the world moves: simple and sturdy rather than a full solver. It integrates velocity
// (world gravity x gravity_scale, forces, damping), sweeps its shapes along the motion so that
// fast bodies cannot tunnel through thin walls, bounces and rubs against what it hits, and
// trades momentum with other rigid bodies.
class RigidBody2D : public PhysicsBody2D {
    QM_CLASS(RigidBody2D, PhysicsBody2D)
public:
    enum FreezeMode { FREEZE_MODE_STATIC, FREEZE_MODE_KINEMATIC };

    RigidBody2D();

    PhysicsObjectKind get_physics_kind() const override { return PhysicsObjectKind::RIGID; }

    void set_linear_velocity(Vector2 v);
    Vector2 get_linear_velocity() const { return _linear_velocity; }
    void set_angular_velocity(float w);
    float get_angular_velocity() const { return _angular_velocity; }
    void set_mass(float m) { _mass = m > 0.001f ? m : 0.001f; }
    float get_mass() const { return _mass; }
    // Scale of the world gravity. 0 by default: the world is seen from above.
    void set_gravity_scale(float s) { _gravity_scale = s; }
    float get_gravity_scale() const { return _gravity_scale; }
    void set_linear_damp(float d) { _linear_damp = d < 0 ? 0 : d; }
    float get_linear_damp() const { return _linear_damp; }
    void set_angular_damp(float d) { _angular_damp = d < 0 ? 0 : d; }
    float get_angular_damp() const { return _angular_damp; }
    void set_physics_material_override(std::shared_ptr<PhysicsMaterial> m) { _material = std::move(m); }
    const std::shared_ptr<PhysicsMaterial>& get_physics_material_override() const { return _material; }
    void set_lock_rotation_enabled(bool l) { _lock_rotation = l; }
    bool is_lock_rotation_enabled() const { return _lock_rotation; }

    // A frozen body does not move; it still blocks others.
    void set_freeze_enabled(bool f);
    bool is_freeze_enabled() const { return _freeze; }
    void set_freeze_mode(FreezeMode m) { _freeze_mode = m; }
    FreezeMode get_freeze_mode() const { return _freeze_mode; }

    // A body that stays nearly still for half a second falls asleep until something wakes it.
    void set_can_sleep(bool c);
    bool is_able_to_sleep() const { return _can_sleep; }
    void set_sleeping(bool s);
    bool is_sleeping() const { return _sleeping; }

    // Shape sweeping is always on; the switch is kept so scenes can state it.
    void set_continuous_collision_detection(bool on) { _ccd = on; }
    bool is_continuous_collision_detection_enabled() const { return _ccd; }

    // Contact reports: body_entered/body_exited and get_colliding_bodies, for up to
    // max_contacts_reported bodies, while contact_monitor is on.
    void set_contact_monitor(bool on);
    bool is_contact_monitor_enabled() const { return _contact_monitor; }
    void set_max_contacts_reported(int n) { _max_contacts = n < 0 ? 0 : n; }
    int get_max_contacts_reported() const { return _max_contacts; }
    std::vector<Node2D*> get_colliding_bodies() const;
    int get_contact_count() const { return int(_contacts.size()); }

    void apply_central_impulse(Vector2 impulse);
    void apply_impulse(Vector2 impulse, Vector2 position_offset);
    void apply_torque_impulse(float torque);
    // Forces act during the next step only.
    void apply_central_force(Vector2 force);
    void apply_torque(float torque);

    Signal<Node2D*> body_entered;
    Signal<Node2D*> body_exited;
    Signal<> sleeping_state_changed;

    Vector2 _get_physics_velocity() const override { return _linear_velocity; }
    // One world step; called by the world.
    void _integrate(double delta);

private:
    float _inverse_inertia() const;
    float _bounce() const { return _material ? _material->bounce : 0.0f; }
    float _friction() const { return _material ? _material->friction : 1.0f; }
    void _update_contacts(const std::vector<ObjectID>& touching);

    Vector2 _linear_velocity;
    float _angular_velocity = 0.0f;
    float _mass = 1.0f;
    float _gravity_scale = 0.0f;
    float _linear_damp = 0.0f;
    float _angular_damp = 0.0f;
    std::shared_ptr<PhysicsMaterial> _material;
    Vector2 _force;
    float _torque = 0.0f;
    float _still_time = 0.0f;
    FreezeMode _freeze_mode = FREEZE_MODE_STATIC;
    bool _freeze = false;
    bool _can_sleep = true;
    bool _sleeping = false;
    bool _lock_rotation = false;
    bool _ccd = false;
    bool _contact_monitor = false;
    int _max_contacts = 0;
    std::vector<ObjectID> _contacts;
};
