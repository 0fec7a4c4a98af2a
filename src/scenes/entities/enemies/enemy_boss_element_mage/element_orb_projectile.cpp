/*
 * Flies one homing orb from launch to its end. The constructor builds trail, sprite and hit area,
 * setup() stores target, damage and the drawn flight values, and _enter_tree() applies them once,
 * so setup() has to run before the orb is added to a parent. After that a physics step picks a
 * wanted heading, turns _move_direction toward it by a bounded angle, sweeps the coming motion for
 * a hit and then moves. A hit, the time limit or the travel limit ends the flight through
 * finish().
 */
#include "src/scenes/entities/enemies/enemy_boss_element_mage/element_orb_projectile.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/mesh_trail_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"

QM_REGISTER_SCENE(ElementOrbProjectile::SCENE_PATH, ElementOrbProjectile)

static_assert(ElementOrbProjectile::PLAYER_HURT_AREA_MASK == PhysicsLayers::PLAYER_HURT);

namespace {

// The limit is on the squared length, so a vector shorter than 0.0001 counts as zero and is kept
// away from normalizing and angle steps.
bool is_zero(Vector2 v) { return v.length_squared() < 1e-8f; }
bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
// A quarter turn that keeps the length: (1, 0) becomes (0, -1), which is up where y grows
// downward.
Vector2 left_perp(Vector2 d) { return Vector2(d.y, -d.x); }

} // namespace

ElementOrbProjectile::ElementOrbProjectile()
    : ElementOrbProjectile("res://assets/Enemies/enemy_boss_element_mage/element_orb") {}

ElementOrbProjectile::ElementOrbProjectile(const char* texture) {
    set_name("ElementOrbProjectile");
    speed = 280.0;
    damage = 10;
    _build(texture);
}

void ElementOrbProjectile::_build(const char* texture) {
    _trail = make_child<MeshTrail2D>();
    _trail->set_name("MeshTrail2D");
    _trail->head_width = 6.0f;
    _trail->max_points = 16;
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite2D");
    _sprite->set_position({SPRITE_FORWARD_OFFSET, 0.0f});
    // A texture that fails to load is skipped; the orb still flies and hits, without a picture.
    if (Ref<Texture2D> t = TextureLoader::load(texture)) _sprite->set_texture(t);
    _hit_area = make_child<HitArea2D>();
    _hit_area->set_name("HitArea2D");
    // On no layer: the orb finds the player by its own sweep, so a hurt area never takes it twice.
    _hit_area->set_collision_layer(0);
    _hit_area->set_collision_mask(0);
    // The same forward offset as the sprite, so the hit circle stays on the picture as the orb
    // rotates to its heading.
    _hit_area->set_position({SPRITE_FORWARD_OFFSET, 0.0f});
    auto* shape = _hit_area->make_child<CollisionShape2D>();
    auto c = std::make_shared<CircleShape2D>();
    c->set_radius(4.0f);
    shape->set_shape(c);
}

void ElementOrbProjectile::setup(Vector2 spawn_global, Node2D* target, Vector2 launch_dir, int64_t amount,
                                 double move_speed, Enemy* enemy, double max_travel) {
    set_position(spawn_global);
    _spawn_global = spawn_global;
    _target = WeakRef<Node2D>(target);
    // Finiteness is tested first, since one NaN here would spread through the heading into the
    // position.
    const Vector2 d = finite(launch_dir) && !is_zero(launch_dir) ? launch_dir.normalized() : Vector2(1.0f, 0.0f);
    _fallback_direction = d;
    _move_direction = d;
    direction = d;
    damage = std::max<int64_t>(1, amount);
    speed = std::isfinite(move_speed) ? std::max(MIN_SPEED, move_speed) : MIN_SPEED;
    _source = WeakRef<Node>(enemy);
    if (std::isfinite(max_travel) && max_travel > 0.0) _max_travel_px = max_travel;
    // Has to follow the speed assignment, because the jitter multiplies the speed stored above.
    _randomize_flight_feel();
}

Node* ElementOrbProjectile::get_source_enemy() const { return _source.get(); }

// The speed factor lies between 0.92 and 1.08 and comes after the floor, so an orb set to 120
// flies at 110.4 to 129.6. Turn rate and weave speed are in radians per second: at 3.2 one full
// weave takes about 2 seconds.
void ElementOrbProjectile::_randomize_flight_feel() {
    _weave_phase = randf_range(0.0, Math::TAU);
    _weave_speed = randf_range(2.2, 3.2);
    _weave_amp = randf_range(0.05, 0.14);
    _turn_rate = randf_range(3.0, 4.2);
    _launch_angle_bias = randf_range(-LAUNCH_ANGLE_JITTER_RAD, LAUNCH_ANGLE_JITTER_RAD);
    _aim_lateral_offset = randf_range(-AIM_LATERAL_JITTER_PX, AIM_LATERAL_JITTER_PX);
    speed *= randf_range(1.0 - SPEED_JITTER, 1.0 + SPEED_JITTER);
}

void ElementOrbProjectile::_enter_tree() {
    // A second entry into the tree must not throw the orb back to its spawn point or add the
    // launch bias again.
    if (_entered) return;
    _entered = true;
    // setup() could set just the local position; now that the parent is known, the spawn point is
    // applied in global space.
    set_global_position(_spawn_global);
    if (_hit_area != nullptr) {
        _hit_area->set_damage(damage);
        _hit_area->enabled(true);
    }
    if (_trail != nullptr) {
        _trail->configure_pastel_rainbow(float(randf_range(0.0, 1.0)), float(randf_range(0.24, 0.4)),
                                         float(randf_range(0.3, 0.48)), float(randf_range(0.94, 1.0)),
                                         float(randf_range(0.62, 0.82)));
        _trail->clear_trail();
    }
    // The bias turns the fallback direction as well, so an orb that loses its target returns to
    // its own jittered course, not to the exact launch line. From angle 0, a bias of 0.2 gives
    // about (0.98, 0.20).
    if (std::abs(_launch_angle_bias) > 0.000001) {
        const double a = double(_fallback_direction.angle()) + _launch_angle_bias;
        _fallback_direction = Vector2(float(std::cos(a)), float(std::sin(a)));
        _move_direction = _fallback_direction;
    }
    _face_heading();
}

// A player whose health component reads zero counts as lost even while the node still exists. A
// target of another type, or a player without that component, is valid as long as it is not being
// deleted.
bool ElementOrbProjectile::is_target_valid() const {
    Node2D* t = _target.get();
    if (t == nullptr || t->is_queued_for_deletion()) return false;
    if (dynamic_cast<Player*>(t) != nullptr)
        if (auto* hc = dynamic_cast<HealthComponent*>(t->find_child(HealthComponent::NODE_NAME, false)))
            return hc->get_current_health() > 0;
    return true;
}

// The sideways shift is taken from the current line between orb and target, so the aim point
// swings round the target as the orb moves. From (0, 0) to a target at (100, 0), an offset of 10
// gives (100, -10).
Vector2 ElementOrbProjectile::approach_destination() const {
    Node2D* t = _target.get();
    if (t == nullptr) return get_global_position();
    const Vector2 at = t->get_global_position();
    const Vector2 to = at - get_global_position();
    if (std::abs(_aim_lateral_offset) <= 0.01 || to.length() <= 0.001f) return at;
    return at + left_perp(to.normalized()) * float(_aim_lateral_offset);
}

Vector2 ElementOrbProjectile::_weave(Vector2 u, double amp) const {
    if (is_zero(u)) return u;
    return (u + left_perp(u) * float(std::sin(_weave_phase) * amp)).normalized();
}

void ElementOrbProjectile::_steer_toward(Vector2 wanted, double max_turn) {
    if (is_zero(wanted)) return;
    if (is_zero(_move_direction)) {
        _move_direction = wanted.normalized();
        return;
    }
    const double cur = double(_move_direction.angle());
    // The remainder brings the difference into -pi to pi, so the orb turns the short way round.
    // From 3.0 to -3.0 the raw difference is -6.0, but the turn is about +0.28.
    const double diff = std::remainder(double(wanted.angle()) - cur, Math::TAU);
    const double a = cur + std::clamp(diff, -max_turn, max_turn);
    _move_direction = Vector2(float(std::cos(a)), float(std::sin(a)));
}

void ElementOrbProjectile::_face_heading() {
    if (!is_zero(_move_direction)) set_rotation(_move_direction.angle());
    direction = _move_direction;
}

void ElementOrbProjectile::_physics_process(double delta) {
    if (_finished) return;
    _mode_time += delta;
    _weave_phase += delta * _weave_speed;
    // Tested before the step moves, so the last step may carry the orb slightly past its travel
    // limit.
    if (_mode_time >= APPROACH_MAX_SEC || _outbound_traveled >= _max_travel_px) {
        finish();
        return;
    }
    if (is_target_valid()) {
        const Vector2 aim = approach_destination();
        const Vector2 to = aim - get_global_position();
        // Close to the aim point the direction to it would swing wildly, so within ARRIVAL_PX the
        // orb holds its heading and flies through.
        const Vector2 wanted = double(to.length()) > ARRIVAL_PX ? to.normalized() : _move_direction;
        _steer_toward(_weave(wanted, _weave_amp), _turn_rate * delta);
    } else {
        // Without a target the orb eases back to its launch course, with about half the turn rate
        // and weave.
        _steer_toward(_weave(_fallback_direction, 0.45 * _weave_amp), 0.55 * _turn_rate * delta);
    }
    const Vector2 motion = _move_direction * float(speed * delta);
    // Sweeps the path still ahead, from the current position, so it has to run before the move.
    if (motion.length_squared() > 0.000001f) sweep_hits(motion, PLAYER_HURT_AREA_MASK);
    // on_sweep_hit() may have ended the flight during the sweep; the orb then stays where it was.
    if (_finished) return;
    set_global_position(get_global_position() + motion);
    _outbound_traveled += double(motion.length());
    _travelled = _outbound_traveled;
    _face_heading();
}

void ElementOrbProjectile::on_sweep_hit(Node* target) {
    (void)target;
    if (_hit_area != nullptr) _hit_area->enabled(false);
    finish();
}
