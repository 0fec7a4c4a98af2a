#include "src/scenes/entities/enemies/boss_kiting_kit.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/animation_player.hpp"
#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

namespace {

bool is_zero(Vector2 v) { return v.length_squared() <= 0.0001f; }
Vector2 left_perp(Vector2 d) { return Vector2(d.y, -d.x); }
Vector2 unit_at(double a) { return Vector2(float(std::cos(a)), float(std::sin(a))); }

} // namespace

BossKitingKit::BossKitingKit(Enemy& boss, BossKitingTuning& tuning, bool art_faces_left)
    : _boss(boss), _t(tuning), _faces_left(art_faces_left) {
    _query.collision_mask = Enemy::ENVIRONMENT_COLLISION_MASK;
    // A lane that starts inside a wall is blocked there, not open: without this a boss pressed against a
    // wall reads the lanes inside it as free and slides straight through the wall.
    _query.hit_from_inside = true;
    _query.exclude.reserve(1);
}

bool BossKitingKit::_has_target() const {
    Node2D* p = _boss.get_player();
    return p != nullptr && !p->is_queued_for_deletion();
}

Vector2 BossKitingKit::_to_target_unit() const {
    if (!_has_target()) return Vector2();
    const Vector2 d = _boss.get_player()->get_global_position() - _boss.get_global_position();
    return is_zero(d) ? Vector2() : d.normalized();
}

float BossKitingKit::_facing_sign() const {
    if (_boss.visuals == nullptr) return 1.0f;
    const float x = _boss.visuals->get_scale().x;
    if (x == 0.0f) return 0.0f;
    const float s = x > 0.0f ? 1.0f : -1.0f;
    return _faces_left ? -s : s;
}

double BossKitingKit::_ray(Vector2 from, Vector2 to, bool& hit) {
    PhysicsWorld2D* world = PhysicsWorld2D::for_node(&_boss);
    hit = false;
    if (world == nullptr) return double(from.distance_to(to));
    _query.from = from;
    _query.to = to;
    if (_query.exclude.empty() || _query.exclude.front() != _boss.get_instance_id()) {
        _query.exclude.clear();
        _query.exclude.push_back(_boss.get_instance_id());
    }
    const PhysicsRayResult r = world->intersect_ray(_query);
    hit = r.hit;
    return r.hit ? double(from.distance_to(r.position)) : double(from.distance_to(to));
}

double BossKitingKit::compute_safe_distance(Vector2 dir, double wanted, double margin) {
    if (!(wanted > 0.0)) return 0.0;
    if (PhysicsWorld2D::for_node(&_boss) == nullptr || is_zero(dir)) return wanted;
    ++probe_count;
    dir = dir.normalized();
    const Vector2 side = left_perp(dir) * float(0.35 * _t.boss_collision_radius);
    const Vector2 at = _boss.get_global_position();
    double best = 0.0;
    for (float k : {-1.0f, 0.0f, 1.0f}) {
        const Vector2 from = at + side * k;
        bool hit = false;
        const double d = _ray(from, from + dir * float(wanted), hit);
        best = std::max(best, hit ? std::max(0.0, d - margin) : wanted);
    }
    return best;
}

Vector2 BossKitingKit::_get_flee_direction_from_player() {
    if (_has_target()) {
        const Vector2 away = _boss.get_global_position() - _boss.get_player()->get_global_position();
        if (!is_zero(away)) return away.normalized();
    }
    const float f = _facing_sign();
    if (f != 0.0f) return Vector2(-f, 0.0f);
    return Vector2(-1.0f, 0.0f);
}

bool BossKitingKit::_is_retreat_direction_blocked(Vector2 e) {
    if (is_zero(e)) return false;
    return _compute_safe_dodge_distance(e, _t.dodge_distance) <= 2.0 * _t.dodge_wall_margin;
}

bool BossKitingKit::_is_cornered() {
    const Vector2 e = _get_flee_direction_from_player();
    if (is_zero(e) || !_is_retreat_direction_blocked(e)) return false;
    const double wanted = 0.65 * _t.dodge_distance, limit = 2.0 * _t.dodge_wall_margin;
    return _compute_safe_dodge_distance(left_perp(e), wanted) <= limit &&
           _compute_safe_dodge_distance(-left_perp(e), wanted) <= limit;
}

Vector2 BossKitingKit::_get_forward_dodge_direction(Vector2 e) {
    const Vector2 to = _to_target_unit();
    if (!is_zero(to)) return to;
    if (!is_zero(e)) return -e.normalized();
    return Vector2(1.0f, 0.0f);
}

Vector2 BossKitingKit::pick_best_open_direction(double distance, double margin) {
    Vector2 best(1.0f, 0.0f);
    double best_score = -1.0;
    for (int i = 0; i < OPEN_DIRECTIONS; ++i) {
        const Vector2 d = unit_at(Math::TAU * double(i) / OPEN_DIRECTIONS);
        const double s = compute_safe_distance(d, distance, margin);
        if (s > best_score) {
            best_score = s;
            best = d;
        }
    }
    return best;
}

Vector2 BossKitingKit::_pick_lateral_dodge_direction(Vector2 e) {
    const Vector2 left = left_perp(e), right = -left;
    const double l = _compute_safe_dodge_distance(left, _t.dodge_distance);
    const double r = _compute_safe_dodge_distance(right, _t.dodge_distance);
    if (l <= _t.dodge_wall_margin && r <= _t.dodge_wall_margin) return _get_forward_dodge_direction(e);
    if (std::abs(l - r) <= 0.5 * _t.dodge_wall_margin && _has_target()) {
        const Vector2 away = _boss.get_global_position() - _boss.get_player()->get_global_position();
        return right.dot(away) > left.dot(away) ? right : left;
    }
    return r > l ? right : left;
}

Vector2 BossKitingKit::_get_corner_escape_direction() {
    const bool arena = _boss.has_arena_bounds();
    Vector2 to_centre;
    float centre_d2 = 0.0f;
    if (arena) {
        const Vector2 off = _boss.get_arena_rect().get_center() - _boss.get_global_position();
        centre_d2 = off.length_squared();
        if (centre_d2 > 0.0f) to_centre = off.normalized();
    }
    const Vector2 to_target = _to_target_unit();
    Vector2 candidates[4];
    int n = 0;
    if (arena && centre_d2 > 4.0f) candidates[n++] = to_centre;
    candidates[n++] = _get_forward_dodge_direction(_get_flee_direction_from_player());
    if (_has_target()) candidates[n++] = to_target;
    candidates[n++] = _pick_best_open_dodge_direction();
    Vector2 best(1.0f, 0.0f);
    double best_score = -1.0;
    for (int i = 0; i < n; ++i) {
        const Vector2 c = candidates[i];
        if (is_zero(c)) continue;
        double score = _compute_safe_dodge_distance(c, _t.dodge_distance);
        if (_has_target()) score += 24.0 * double(c.dot(to_target));
        if (arena && centre_d2 > 1.0f) score += 18.0 * double(c.dot(to_centre));
        if (score > best_score) {
            best_score = score;
            best = c;
        }
    }
    return best;
}

Vector2 BossKitingKit::pick_open_ground_direction(Vector2 f, double distance, double margin) {
    const double base = double(f.angle());
    Vector2 best = f;
    double best_score = -1.0;
    for (int i = 0; i < DODGE_SAMPLES; ++i) {
        const double offset = -0.95 * Math::PI + 1.9 * Math::PI * double(i) / double(DODGE_SAMPLES - 1);
        const Vector2 d = unit_at(base + offset);
        const double s = compute_safe_distance(d, distance, margin);
        if (s <= margin) continue;
        const double bias = std::clamp(0.5 * double(d.dot(f)) + 0.5, 0.0, 1.0);
        const double score = s * (0.2 + 0.8 * bias);
        if (score > best_score) {
            best_score = score;
            best = d;
        }
    }
    if (best_score <= 0.0) return pick_best_open_direction(distance, margin);
    return best;
}

Vector2 BossKitingKit::_pick_dodge_direction() {
    if (_is_cornered()) return _get_corner_escape_direction();
    const Vector2 f = _get_flee_direction_from_player();
    if (_is_retreat_direction_blocked(f)) return _pick_lateral_dodge_direction(f);
    return pick_open_ground_direction(f, _t.dodge_distance, _t.dodge_wall_margin);
}

Vector2 BossKitingKit::_resolve_combat_move_direction(Vector2 m) {
    if (is_zero(m)) return m;
    const Vector2 n = m.normalized();
    if (_is_cornered()) return _get_corner_escape_direction();
    const Vector2 f = _get_flee_direction_from_player();
    if (n.dot(f) > 0.35f && _is_retreat_direction_blocked(f)) {
        const Vector2 side = _pick_lateral_dodge_direction(f);
        if (_compute_safe_dodge_distance(side, 0.5 * _t.dodge_distance) > _t.dodge_wall_margin) return side;
        return _get_corner_escape_direction();
    }
    if (_compute_safe_dodge_distance(n, 0.45 * _t.dodge_distance) <= 1.5 * _t.dodge_wall_margin)
        return _pick_best_open_dodge_direction();
    return n;
}

void BossKitingKit::_update_combat_movement(double k, double delta) {
    if (!_has_target() || _boss._is_knockback_steering()) return;
    const double D = _boss.distance_to_player();
    const double v = double(_boss.get_move_speed()) * k;
    double band = 1.0;
    Vector2 wanted;
    if (D < _t.retreat_range) {
        const Vector2 away = _boss.get_global_position() - _boss.get_player()->get_global_position();
        wanted = is_zero(away) ? Vector2() : away.normalized();
    } else if (D > std::min(_t.preferred_range, _t.attack_max_range)) {
        wanted = _to_target_unit();
    } else {
        wanted = Vector2(_facing_sign() > 0.0f ? -1.0f : 1.0f, 0.0f);
        band = 0.85;
    }
    const Vector2 dir = _resolve_combat_move_direction(wanted);
    const Vector2 desired = dir * float(v * band);
    const Vector2 before = _boss.get_global_position();
    _boss.set_velocity(desired);
    _boss.move_and_slide();
    _try_combat_corner_slide(desired);
    _tick_combat_stuck_recovery(before, desired, delta);
    if (_boss.is_island_boss_navigation_prepared()) _boss._tick_island_boss_stuck_recovery(before, desired);
    _boss._clamp_to_arena();
}

void BossKitingKit::_try_combat_corner_slide(Vector2 u) {
    if (u.length_squared() <= 1.0f || _boss.get_slide_collision_count() == 0) return;
    const float S = float(_boss.get_move_speed());
    Vector2 r = u;
    for (int i = 0; i < _boss.get_slide_collision_count(); ++i) {
        const Vector2 nrm = _boss.get_slide_collision(i).normal;
        if (is_zero(nrm)) continue;
        const Vector2 n = nrm.normalized();
        r -= n * r.dot(n);
    }
    if (r.length_squared() <= 1.0f) {
        if (_is_cornered())
            r = _get_corner_escape_direction() * S;
        else if (_has_target())
            r = left_perp(_to_target_unit()) * S;
    }
    if (r.length_squared() <= 1.0f) return;
    _boss.set_velocity(r.limit_length(S));
    _boss.move_and_slide();
}

void BossKitingKit::_tick_combat_stuck_recovery(Vector2 p, Vector2 u, double delta) {
    if (u.length_squared() <= 1.0f) {
        _combat_stuck_time = 0.0;
        return;
    }
    const double dt = std::max(0.001, delta);
    if (double(p.distance_to(_boss.get_global_position())) <= COMBAT_STUCK_MOVE_EPSILON)
        _combat_stuck_time += dt;
    else
        _combat_stuck_time = std::max(0.0, _combat_stuck_time - 2.0 * dt);
    if (_combat_stuck_time < COMBAT_STUCK_RECOVERY_TIME) return;
    const Vector2 esc = _get_corner_escape_direction();
    if (is_zero(esc)) return;
    _boss.set_velocity(esc * float(_boss.get_move_speed()));
    _boss.move_and_slide();
    _combat_stuck_time *= 0.5;
}

void BossKitingKit::_sync_combat_walk_animation() {
    AnimationPlayer* a = _boss.animation_player;
    if (a == nullptr || _boss.get_velocity().length_squared() <= 4.0f) return;
    const std::string& cur = a->get_current_animation();
    for (const char* busy : {"attack", "confused", "shift", "heal", "elemental", "walk"})
        if (cur == busy && a->is_playing()) return;
    if (a->has_animation("walk")) a->play("walk");
}

void BossKitingKit::begin_slide(Vector2 dir, double length, double duration) {
    _dodge_start_position = _boss.get_global_position();
    const Vector2 wanted = _boss._clamp_point_to_arena(_dodge_start_position + dir * float(std::max(0.0, length)));
    // The slide places the boss frame by frame without colliding, so it must end where the body can
    // stand: the probe lanes measure from the feet and keep only the wall margin, while the body stands
    // above the feet and is wider than that margin (a slide along a wall, or onto the arena's edge, would
    // end with the body inside the wall, and the physics would push it out on the far side). The slide
    // keeps its direction and time and stops where the body first touches a wall or prop.
    _dodge_target_position = BossConventions::stop_at_first_contact(_boss, _dodge_start_position, wanted);
    _dodge_elapsed = 0.0;
    _slide_duration = duration;
}

void BossKitingKit::_begin_dodge_slide() {
    _boss.update_facing_direction();
    const Vector2 d = _pick_dodge_direction();
    begin_slide(d, _compute_safe_dodge_distance(d, _t.dodge_distance), _t.dodge_duration);
    _dodge_cooldown_timer = _t.dodge_cooldown;
    AnimationPlayer* a = _boss.animation_player;
    if (a == nullptr) return;
    if (a->has_animation("walk")) {
        a->play("walk");
        a->set_speed_scale(std::max(0.1, _t.attack_anim_speed_mult * 1.4));
    } else if (a->has_animation("idle")) {
        a->play("idle");
    }
}

bool BossKitingKit::_update_dodge_attack(double delta) {
    _dodge_elapsed += delta;
    const double p = std::clamp(_dodge_elapsed / std::max(0.08, _slide_duration), 0.0, 1.0);
    const double e = p * p * (3.0 - 2.0 * p);
    _boss.set_global_position(_dodge_start_position + (_dodge_target_position - _dodge_start_position) * float(e));
    _boss._clamp_to_arena();
    _boss.set_velocity(Vector2());
    if (p < 1.0) return false;
    _boss.set_global_position(_boss._clamp_point_to_arena(_dodge_target_position));
    return true;
}

void BossKitingKit::tick_dodge_cooldown(double delta) {
    if (_dodge_cooldown_timer > 0.0) _dodge_cooldown_timer = std::max(0.0, _dodge_cooldown_timer - delta);
}
