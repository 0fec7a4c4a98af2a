/*
 * Moves bodies through the collision world and responds to what they hit. Moves inside the world
 * go through body_test_motion, which fills a PhysicsMotionResult; the body applies its travel and
 * then decides what to do with the rest. move_and_collide stops at the first contact,
 * move_and_slide turns the rest along the surface, and RigidBody2D::_integrate exchanges impulses
 * and tries again with the unused part of the step. Other bodies are remembered by ObjectID and
 * looked up when needed, because they can be freed in between.
 */
#include "engine/physics/physics_body_2d.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/scene/scene_tree.hpp"

Node2D* KinematicCollision2D::get_collider() const { return object_from_id<Node2D>(collider_id); }

float KinematicCollision2D::get_angle(Vector2 up) const {
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    // With up (0, -1), a normal of (0, -1) gives 0 and a normal of (1, 0) gives a quarter turn.
    float d = std::clamp(normal.dot(up.normalized()), -1.0f, 1.0f);
    return std::acos(d);
}

// Changes this body's list only. Null, the body itself and repeats are ignored, so an id is stored
// once and a single erase is enough to remove it.
void PhysicsBody2D::add_collision_exception_with(Node* body) {
    if (!body || body == this) return;
    ObjectID id = body->get_instance_id();
    if (_has_collision_exception(id)) return;
    _exceptions.push_back(id);
    _physics_state_changed();
}

void PhysicsBody2D::remove_collision_exception_with(Node* body) {
    if (!body) return;
    auto it = std::find(_exceptions.begin(), _exceptions.end(), body->get_instance_id());
    if (it != _exceptions.end()) {
        _exceptions.erase(it);
        _physics_state_changed();
    }
}

std::vector<Node*> PhysicsBody2D::get_collision_exceptions() const {
    std::vector<Node*> out;
    // Ids of freed nodes stay in the list and are skipped here, so the result can be shorter than
    // _exceptions.
    for (ObjectID id : _exceptions)
        if (Node* n = object_from_id<Node>(id)) out.push_back(n);
    return out;
}

void PhysicsBody2D::_to_collision(const PhysicsMotionResult& r, KinematicCollision2D& c) {
    c.position = r.position;
    c.normal = r.normal;
    c.travel = r.travel;
    c.remainder = r.remainder;
    c.depth = r.depth;
    c.collider_id = r.collider_id;
    c.collider = r.collider;
    c.collider_shape = r.collider_shape;
    c.collider_velocity = r.collider_velocity;
}

std::optional<KinematicCollision2D> PhysicsBody2D::move_and_collide(Vector2 motion, bool test_only, float safe_margin,
                                                                    bool recovery_as_collision) {
    PhysicsWorld2D* world = get_physics_world();
    // Outside the world nothing can be hit, so the whole motion is applied and no collision is
    // reported.
    if (!world || !is_in_physics()) {
        if (!test_only) set_global_position(get_global_position() + motion);
        return std::nullopt;
    }
    PhysicsMotionResult r;
    bool hit = world->body_test_motion(this, get_global_transform(), motion, safe_margin, r, recovery_as_collision);
    // Travel is applied whether or not there was a hit. Skipping a zero travel avoids a transform
    // change that would mark the body as moved.
    if (!test_only && (r.travel.x != 0.0f || r.travel.y != 0.0f)) set_global_position(get_global_position() + r.travel);
    if (!hit) return std::nullopt;
    KinematicCollision2D c;
    _to_collision(r, c);
    return c;
}

// Tries the motion from any placement without moving the node. `collision` may be null and is
// written only on a hit.
bool PhysicsBody2D::test_move(const Transform2D& from, Vector2 motion, KinematicCollision2D* collision,
                              float safe_margin, bool recovery_as_collision) {
    PhysicsWorld2D* world = get_physics_world();
    if (!world || !is_in_physics()) return false;
    PhysicsMotionResult r;
    bool hit = world->body_test_motion(this, from, motion, safe_margin, r, recovery_as_collision);
    if (hit && collision) _to_collision(r, *collision);
    return hit;
}

// ---------------------------------------------------------------- CharacterBody2D

namespace {
// The cosine of a wall limit, worked out again only when it differs from the last one asked for (bodies
// nearly all keep the default).
float limit_cosine(float angle) {
    // The starting pair is itself correct, cos(0) = 1, so the first call needs no special case.
    // Being thread_local, the pair is never shared between threads.
    thread_local float last_angle = 0.0f;
    thread_local float last_cosine = 1.0f;
    if (angle != last_angle) {
        last_angle = angle;
        last_cosine = std::cos(angle);
    }
    return last_cosine;
}
} // namespace

bool CharacterBody2D::move_and_slide() {
    _slides.clear();
    // Room for every contact of a move from the first one on, so later moves allocate nothing.
    if (_slides.capacity() < size_t(_max_slides)) _slides.reserve(size_t(_max_slides));
    _on_wall = false;
    _wall_normal = Vector2();
    // Velocity is per second and is scaled by the fixed physics step, so this is meant to run once
    // per physics step.
    const float delta = float(SceneTree::PHYSICS_DELTA);
    const Vector2 start = get_global_position();
    const Vector2 original_velocity = velocity;
    Vector2 motion = velocity * delta;
    _last_motion = Vector2();

    PhysicsWorld2D* world = get_physics_world();
    if (!world || !is_in_physics()) {
        set_global_position(start + motion);
        _last_motion = motion;
        _position_delta = motion;
        _real_velocity = velocity;
        return false;
    }

    // Each slide starts where the last one ended; the node itself is moved once, after the last slide, so a
    // move of several slides moves the node's subtree and its place in the world once instead of each time.
    Transform2D at = get_global_transform();
    bool moved = false;
    bool first = true;
    for (int i = 0; i < _max_slides; ++i) {
        PhysicsMotionResult r;
        // `at` carries the position reached so far, because the node stays at its starting place
        // until the loop is over.
        bool hit = world->body_test_motion(this, at, motion, _safe_margin, r);
        if (r.travel.x != 0.0f || r.travel.y != 0.0f) {
            at.origin += r.travel;
            moved = true;
        }
        _last_motion += r.travel;
        if (!hit) break;

        _to_collision(r, _slides.emplace_back());
        _on_wall = true;
        _wall_normal = r.normal;
        // A velocity already leading away from the surface is kept; sliding it too would take away
        // the part that separates the body.
        if (velocity.dot(r.normal) < 0.0f) velocity = velocity.slide(r.normal);

        if (r.remainder.length_squared() < 1e-10f) {
            motion = Vector2();
            break;
        }
        // The angle is looked at only for the first contact, the one it decides about: the angle between the
        // normal and the way back is below the limit when their dot product is above the limit's cosine (no
        // arc cosine a hit); a limit of half a turn or more takes every hit. The way is worked out only here:
        // most moves hit nothing.
        if (first && _wall_min_slide_angle > 0.0f &&
            (_wall_min_slide_angle >= 3.14159265f ||
             r.normal.dot(-original_velocity.normalized()) > limit_cosine(_wall_min_slide_angle))) {
            // Nearly straight into the wall: stop rather than creep sideways.
            motion = Vector2();
        } else if (first) {
            // Keep the remaining length along the wall, so a glancing hit does not slow the body.
            Vector2 along = r.remainder.slide(r.normal).normalized();
            // With a motion of 10 and a travel of 4, 6 is left to go along the wall, even if the
            // slid remainder is shorter. The max stops a travel longer than the motion from
            // turning the direction round.
            motion = along * std::max(0.0f, motion.length() - r.travel.length());
        } else {
            motion = r.remainder.slide(r.normal);
        }
        // A slide that would lead back against the velocity the move began with ends the move, so
        // the body does not jitter between two walls in a corner. The stop chosen above also
        // passes here with a dot product of 0, and the length check then leaves the loop.
        if (motion.dot(original_velocity) <= 0.0f) motion = Vector2();
        first = false;
        if (motion.length_squared() < 1e-10f) break;
    }
    if (moved) set_global_position(at.origin);
    _position_delta = get_global_position() - start;
    // Measured from where the node really ended up, so unlike `velocity` it shows the motion lost
    // to contacts.
    _real_velocity = _position_delta / delta;
    return !_slides.empty();
}

KinematicCollision2D CharacterBody2D::get_slide_collision(int index) const {
    // An index out of range gives a default collision rather than an error.
    if (index < 0 || index >= int(_slides.size())) return {};
    return _slides[size_t(index)];
}

std::optional<KinematicCollision2D> CharacterBody2D::get_last_slide_collision() const {
    if (_slides.empty()) return std::nullopt;
    return _slides.back();
}

// ---------------------------------------------------------------- RigidBody2D

namespace {
constexpr float SLEEP_LINEAR = 2.0f;      // px/s
constexpr float SLEEP_ANGULAR = 0.14f;    // rad/s
constexpr float SLEEP_TIME = 0.5f;        // s
constexpr float BOUNCE_THRESHOLD = 20.0f; // slower hits do not bounce, so resting bodies settle
constexpr float RIGID_MARGIN = 0.08f;

// The material of a rigid or static body (null for anything else), told by its physics kind, not a cast.
const PhysicsMaterial* material_of(const Node2D* n) {
    // The static_casts below depend on get_physics_kind telling the truth: a class that answers
    // RIGID or STATIC must derive from RigidBody2D or StaticBody2D.
    if (!n || !n->is_kind(Node::KIND_COLLISION_OBJECT)) return nullptr;
    const auto* o = static_cast<const CollisionObject2D*>(n);
    switch (o->get_physics_kind()) {
    case PhysicsObjectKind::RIGID: return static_cast<const RigidBody2D*>(o)->get_physics_material_override().get();
    case PhysicsObjectKind::STATIC: return static_cast<const StaticBody2D*>(o)->get_physics_material_override().get();
    default: return nullptr;
    }
}

// Bounces are added together in _integrate, so a missing material counts as 0 and adds nothing.
float material_bounce(const Node2D* n) {
    const PhysicsMaterial* m = material_of(n);
    return m ? m->bounce : 0.0f;
}

// The lower of two frictions wins in _integrate, so a missing material counts as 1 and leaves a
// lower value on the other side to decide.
float material_friction(const Node2D* n) {
    const PhysicsMaterial* m = material_of(n);
    return m ? m->friction : 1.0f;
}

// Velocity of a point at offset r on a body turning at w: with w = 2 and r = (3, 0) it is (0, 6),
// at right angles to the offset.
inline Vector2 spin_velocity(float w, Vector2 r) { return Vector2(-w * r.y, w * r.x); }
} // namespace

RigidBody2D::RigidBody2D() = default;

void RigidBody2D::set_linear_velocity(Vector2 v) {
    _linear_velocity = v;
    // Waking does not clear velocities, so the value just set survives. A zero velocity leaves a
    // sleeping body asleep.
    if (v.length_squared() > 0.0f) set_sleeping(false);
}

void RigidBody2D::set_angular_velocity(float w) {
    _angular_velocity = w;
    if (w != 0.0f) set_sleeping(false);
}

void RigidBody2D::set_freeze_enabled(bool f) {
    // Velocities are left as they are, so a body that is unfrozen goes on with them.
    _freeze = f;
    _still_time = 0.0f;
}

void RigidBody2D::set_can_sleep(bool c) {
    _can_sleep = c;
    if (!c) set_sleeping(false);
}

// Falling asleep drops both velocities, and any change of state restarts the still time. The
// signal goes out last, so handlers see the finished state, and not at all when nothing changes.
void RigidBody2D::set_sleeping(bool s) {
    if (_sleeping == s) return;
    _sleeping = s;
    _still_time = 0.0f;
    if (s) {
        _linear_velocity = Vector2();
        _angular_velocity = 0.0f;
    }
    sleeping_state_changed.emit();
}

void RigidBody2D::set_contact_monitor(bool on) {
    _contact_monitor = on;
    // Contacts are forgotten without body_exited. When monitoring is switched on again, bodies
    // still touching are reported as entered.
    if (!on) _contacts.clear();
}

std::vector<Node2D*> RigidBody2D::get_colliding_bodies() const {
    std::vector<Node2D*> out;
    for (ObjectID id : _contacts)
        if (Node2D* n = object_from_id<Node2D>(id)) out.push_back(n);
    return out;
}

void RigidBody2D::apply_central_impulse(Vector2 impulse) {
    _linear_velocity += impulse / _mass;
    set_sleeping(false);
}

void RigidBody2D::apply_impulse(Vector2 impulse, Vector2 position_offset) {
    _linear_velocity += impulse / _mass;
    // An offset of (2, 0) with an impulse of (0, 3) gives a cross product of 6, scaled by the
    // inverse inertia. An impulse through the centre, or a locked rotation, adds no spin.
    _angular_velocity += position_offset.cross(impulse) * _inverse_inertia();
    set_sleeping(false);
}

void RigidBody2D::apply_torque_impulse(float torque) {
    _angular_velocity += torque * _inverse_inertia();
    set_sleeping(false);
}

void RigidBody2D::apply_central_force(Vector2 force) {
    // Unlike an impulse, a force is only summed here; the next _integrate multiplies it by the
    // step and clears the sum, so a lasting push must be applied again each step.
    _force += force;
    set_sleeping(false);
}

void RigidBody2D::apply_torque(float torque) {
    _torque += torque;
    set_sleeping(false);
}

float RigidBody2D::_inverse_inertia() const {
    if (_lock_rotation) return 0.0f;
    // A disc as wide as the body's shapes: good enough for marbles, crates and corpses.
    float r = 0.0f;
    for (Node* c : get_children()) {
        auto* cs = dynamic_cast<CollisionShape2D*>(c);
        if (!cs || !cs->get_shape()) continue;
        Rect2 rect = cs->get_shape()->get_rect();
        Vector2 p = cs->get_position();
        // r grows to the farthest edge along either axis, not to the corners: a centred 10 by 10
        // box gives 5. The child's position counts, its rotation and scale do not.
        r = std::max(r, std::max(std::fabs(rect.position.x + p.x), std::fabs(rect.end().x + p.x)));
        r = std::max(r, std::max(std::fabs(rect.position.y + p.y), std::fabs(rect.end().y + p.y)));
    }
    // Keeps the division below finite for a body with no shapes or tiny ones.
    if (r < 0.5f) r = 0.5f;
    // The inertia of a disc is m * r * r / 2, and this is its inverse: mass 2 and r = 5 give 2 /
    // 50 = 0.04.
    return 2.0f / (_mass * r * r);
}

// Reports the difference between the old and new contact sets: from {A, B} to {B, C}, A exits and
// then C enters. Repeats are dropped and the list is cut at _max_contacts in the order given, so
// callers put the most important ids first.
void RigidBody2D::_update_contacts(const std::vector<ObjectID>& touching) {
    std::vector<ObjectID> now;
    for (ObjectID id : touching) {
        if (int(now.size()) >= _max_contacts) break;
        if (std::find(now.begin(), now.end(), id) == now.end()) now.push_back(id);
    }
    std::vector<ObjectID> before;
    before.swap(_contacts);
    // Stored before any signal goes out, so a handler that asks for the colliding bodies gets the
    // new set. The loops run over local copies, which a handler cannot change.
    _contacts = now;
    ObjectID self = get_instance_id();
    for (ObjectID id : before) {
        if (std::find(now.begin(), now.end(), id) != now.end()) continue;
        if (Node2D* n = object_from_id<Node2D>(id)) body_exited.emit(n);
        // A handler may free this body; after that no member may be touched.
        if (!ObjectDB::is_valid(self)) return;
    }
    for (ObjectID id : now) {
        if (std::find(before.begin(), before.end(), id) != before.end()) continue;
        if (Node2D* n = object_from_id<Node2D>(id)) body_entered.emit(n);
        if (!ObjectDB::is_valid(self)) return;
    }
}

void RigidBody2D::_integrate(double delta_d) {
    const float dt = float(delta_d);
    PhysicsWorld2D* world = get_physics_world();
    if (!world || !is_in_physics()) return;
    if (_freeze || _sleeping) {
        // Dropped rather than kept, or forces applied to a frozen body would pile up and act all
        // at once when it is released.
        _force = Vector2();
        _torque = 0.0f;
        if (_contact_monitor && _max_contacts > 0) _update_contacts(world->body_touching(this, RIGID_MARGIN * 2.0f));
        return;
    }
    ObjectID self = get_instance_id();
    const float inv_mass = 1.0f / _mass;
    const float inv_inertia = _inverse_inertia();

    // Velocity is updated before the body moves, so this step's motion already includes gravity
    // and forces.
    _linear_velocity += (world->get_gravity_at(get_global_position()) * _gravity_scale + _force * inv_mass) * dt;
    _angular_velocity += _torque * inv_inertia * dt;
    _force = Vector2();
    _torque = 0.0f;
    // With a damp of 3 and a step of 0.1 the velocity keeps 0.7 of itself. The max stops a strong
    // damp from reversing it.
    _linear_velocity *= std::max(0.0f, 1.0f - dt * _linear_damp);
    _angular_velocity *= std::max(0.0f, 1.0f - dt * _angular_damp);

    std::vector<ObjectID> touched;
    float remaining = 1.0f;
    // `remaining` is the share of the step not yet used. Hits at fractions 0.25 and 0.5 take it
    // from 1 to 0.75 to 0.375; each pass moves with the velocity the last contact left.
    for (int iteration = 0; iteration < 4 && remaining > 1e-3f; ++iteration) {
        Vector2 motion = _linear_velocity * dt * remaining;
        if (motion.length_squared() < 1e-10f) break;
        PhysicsMotionResult r;
        bool hit = world->body_test_motion(this, get_global_transform(), motion, RIGID_MARGIN, r);
        if (r.travel.x != 0.0f || r.travel.y != 0.0f) set_global_position(get_global_position() + r.travel);
        if (!ObjectDB::is_valid(self)) return;
        if (!hit) break;
        // Noted before the parting test below, so a contact counts even when no impulse is
        // exchanged.
        touched.push_back(r.collider_id);
        remaining *= (1.0f - r.fraction);

        const Vector2 n = r.normal;
        auto* other = object_from_id<RigidBody2D>(r.collider_id);
        bool other_moves = other && other != this && !other->_freeze;
        Vector2 other_velocity = other_moves ? other->_linear_velocity : r.collider_velocity;
        // An inverse mass of 0 makes static, frozen and other non-rigid colliders immovable in the
        // impulse formulas, with no separate case for them.
        const float other_inv_mass = other_moves ? 1.0f / other->_mass : 0.0f;
        float vn = (_linear_velocity - other_velocity).dot(n);
        if (vn >= 0.0f) continue; // already parting

        const Node2D* other_node = r.collider;
        float e = std::clamp(_bounce() + (other_node ? material_bounce(other_node) : 0.0f), 0.0f, 1.0f);
        if (-vn < BOUNCE_THRESHOLD) e = 0.0f;
        // With an inverse mass of 1, an immovable collider, vn = -100 and e = 0.5, jn is 150 and
        // the body leaves at 50. jn is positive here because vn is negative, which the friction
        // limit below relies on.
        float jn = -(1.0f + e) * vn / (inv_mass + other_inv_mass);
        _linear_velocity += n * (jn * inv_mass);
        if (other_moves) {
            other->_linear_velocity -= n * (jn * other_inv_mass);
            other->set_sleeping(false);
        }

        // Friction at the contact point, which also spins the body (a marble rolls).
        float mu = std::min(_friction(), other_node ? material_friction(other_node) : 1.0f);
        Vector2 arm = r.position - get_global_position();
        // Uses the velocity after the bounce, including the spin at the contact point, so a body
        // that rolls without slipping gets almost no friction.
        Vector2 vc = _linear_velocity + spin_velocity(_angular_velocity, arm) - other_velocity;
        Vector2 vt = vc - n * vc.dot(n);
        float vt_len = vt.length();
        if (mu > 0.0f && vt_len > 1e-4f) {
            Vector2 t = vt / vt_len;
            float arm_t = arm.cross(t);
            // How much the sliding speed changes per unit of impulse along t, counting both masses
            // and this body's spin. Dividing by it gives the impulse that would stop the sliding
            // completely.
            float k = inv_mass + other_inv_mass + inv_inertia * arm_t * arm_t;
            float jt = -vt_len / k;
            // Both values are negative, so max picks the weaker one: with mu = 0.5 and jn = 10
            // friction is at most 5, and a faster slide goes on, only slowed.
            jt = std::max(jt, -mu * jn);
            _linear_velocity += t * (jt * inv_mass);
            _angular_velocity += arm.cross(t * jt) * inv_inertia;
            if (other_moves) other->_linear_velocity -= t * (jt * other_inv_mass);
        }
    }

    if (!_lock_rotation && _angular_velocity != 0.0f) set_rotation(get_rotation() + _angular_velocity * dt);
    if (!ObjectDB::is_valid(self)) return;

    // Both speeds must stay low for SLEEP_TIME in a row; one faster step starts the count again.
    if (_can_sleep && _linear_velocity.length() < SLEEP_LINEAR && std::fabs(_angular_velocity) < SLEEP_ANGULAR) {
        _still_time += dt;
        if (_still_time >= SLEEP_TIME) set_sleeping(true);
    } else {
        _still_time = 0.0f;
    }
    // Falling asleep emits a signal whose handler may have freed the body.
    if (!ObjectDB::is_valid(self)) return;

    if (_contact_monitor && _max_contacts > 0) {
        // Bodies hit during the move come first, so they are the last to be lost to the contact
        // limit. Ids found again by the query are dropped in _update_contacts.
        std::vector<ObjectID> touching = touched;
        for (ObjectID id : world->body_touching(this, RIGID_MARGIN * 2.0f)) touching.push_back(id);
        _update_contacts(touching);
    }
}
