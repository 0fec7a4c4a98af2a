/*
 * Runs a boss that keeps its distance and fires bullet patterns, and registers its scene and its
 * bullet. Idle and chase tick the attack cooldown and switch to the attack state once
 * can_start_attack agrees. Entering that state picks the pattern and zeroes the shared counters.
 * Each frame then works through WINDUP, FIRING and RECOVER, where FIRING calls the tick method of
 * the current pattern until it returns true. The three tick methods share _firing_sub_timer, so it
 * has to be zero when firing starts.
 */
#include "src/scenes/entities/enemies/enemy_boss_caster/enemy_boss_caster.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/enemies/boss_scene.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"

QM_REGISTER_SCENE(EnemyBossCaster::SCENE_PATH, EnemyBossCaster)

namespace {

// The caster's fire bolt: the straight enemy shot in the boss's orange.
const bool g_projectile = [] {
    // Registration happens during static initialisation; g_projectile exists to give the outer
    // lambda a place to run. The inner lambda is a factory that builds a new bolt per call and
    // gives up ownership of it as a plain Node pointer.
    SceneRegistry::register_scene(EnemyBossCaster::PROJECTILE_SCENE, [] {
        auto shot = std::make_unique<EnemyProjectile>("res://assets/Enemies/enemy_boss_caster/projectile",
                                                      Color::from_html("#FF7A2A"));
        shot->set_name("CasterProjectile");
        shot->speed = 80.0;
        shot->lifetime = 4.0;
        return std::unique_ptr<Node>(std::move(shot));
    });
    return true;
}();

// The attack_range here takes no part in the pattern checks below, which compare against
// danmaku_attack_max_range instead.
constexpr BossSceneParts PARTS{
    .name = "EnemyBossCaster",
    .kind = "enemy_boss_caster",
    .body_scale = 0.62f,
    .body_radius = 12.0f,
    .hurt_size = {28.0f, 44.0f},
    .hurt_offset = {0.0f, -24.0f},
    .hit_radius = 14.0f,
    .hit_reach = 16.0f,
    .max_health = 800,
    .top = -62.0f,
    .agent_radius = 14.0f,
    .speed = 30,
    .attack_damage = 12,
    .attack_range = 40.0,
    .coin_drop_amount = 25,
    .hand_pivot = true,
    .hand_at = {16.0f, -36.0f},
};

// Brings an angle into [-PI, PI). std::fmod keeps the sign of its input, so a negative remainder
// needs a full turn added: -260 degrees becomes -80 after the shift and fmod, then 280, and ends
// as 100.
double wrap_angle(double a) {
    a = std::fmod(a + Math::PI, Math::TAU);
    if (a < 0.0) a += Math::TAU;
    return a - Math::PI;
}

Vector2 dir_at(double angle) { return Vector2(float(std::cos(angle)), float(std::sin(angle))); }

} // namespace

EnemyBossCaster::EnemyBossCaster() { BossScene::build(*this, PARTS); }

void EnemyBossCaster::_enter_tree() {
    // Read before the base call, which may change both flags. The cooldown is cleared after it, so
    // a newly placed boss can attack as soon as a target is in range.
    const bool first = !is_set_up() && !_resolve_tried;
    Enemy::_enter_tree();
    if (first) attack_cooldown = 0.0;
}

bool EnemyBossCaster::apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth) {
    register_base_move_speed();
    const BossDepthFactors f = BossConventions::depth_factors(depth_scaling, depth);
    BossConventions::apply_common_scaling(*this, depth_scaling, f, loot_bonus_per_depth);
    attack_cooldown_sec = BossConventions::scale_cooldown(attack_cooldown_sec, f.cooldown_divisor, attack_cooldown_min);
    return true;
}

bool EnemyBossCaster::is_player_in_pattern_range() {
    if (!BossConventions::has_target(*this)) return false;
    return distance_to_player() <= danmaku_attack_max_range && can_see_player();
}

bool EnemyBossCaster::can_start_attack() {
    if (_should_ignore_player_combat()) return false;
    return attack_cooldown <= 0.0 && is_player_in_pattern_range();
}

void EnemyBossCaster::_update_state_idle(double delta) {
    update_attack_cooldown(delta);
    if (can_start_attack()) {
        switch_state(State::ATTACK);
        return;
    }
    if (BossConventions::has_target(*this) && distance_to_player() <= aggro_range) switch_state(State::CHASE);
}

void EnemyBossCaster::_update_state_chase(double delta) {
    update_facing_direction();
    update_attack_cooldown(delta);
    if (!BossConventions::has_target(*this)) return;
    const Vector2 here = get_global_position();
    const Vector2 target = get_player()->get_global_position();
    const double d = distance_to_player();
    // With the default ranges the boss backs off below 110, stands still from 110 to 180 and
    // closes in beyond 180. It may already attack from 220, so a pattern can start while it is
    // still approaching.
    if (d < retreat_range) {
        Vector2 away = here - target;
        // Standing exactly on the target gives no direction to normalise, so the retreat goes
        // left.
        if (away.length_squared() <= 0.0001f) away = Vector2(-1.0f, 0.0f);
        move(here + away.normalized() * float(RETREAT_STEP_PX));
    } else if (d > danmaku_attack_max_range || d > preferred_range) {
        move(target);
    } else {
        stop_movement();
    }
    if (can_start_attack()) switch_state(State::ATTACK);
}

void EnemyBossCaster::_enter_state_attack() {
    BossConventions::play_alert_pop(*this, ALERT_SEC);
    set_velocity(Vector2());
    // Set on entry, but _update_state_attack does not tick it; idle and chase count it down after
    // the pattern.
    attack_cooldown = attack_cooldown_sec;
    // The index advances here and not when the pattern finishes, so a broken-off windup still uses
    // up its turn.
    _current_pattern = PatternType(_pattern_cycle_index % 3);
    ++_pattern_cycle_index;
    _circle_wave_index = 0;
    _random_fired = 0;
    _carousel_index = 0;
    _firing_sub_timer = 0.0;
    // The carousel's first angle is fixed at the start of the windup, so a target that moves
    // during the windup is no longer exactly on it.
    if (carousel_start_toward_player && BossConventions::has_target(*this)) {
        const Vector2 to = get_player()->get_global_position() - get_global_position();
        _carousel_base_angle = to.length_squared() > 0.0f ? double(to.angle()) : 0.0;
    } else {
        _carousel_base_angle = randf_range(0.0, Math::TAU);
    }
    _attack_phase = AttackPhase::WINDUP;
    _phase_timer = pattern_windup_sec;
    if (animation_player == nullptr) return;
    // Plays the first clip that exists, in this order of preference.
    for (const char* name : {"confused", "attack", "idle"})
        if (animation_player->has_animation(name)) {
            animation_player->play(name);
            return;
        }
}

void EnemyBossCaster::_update_state_attack(double delta) {
    set_velocity(Vector2());
    update_facing_direction();
    _phase_timer -= delta;
    switch (_attack_phase) {
    case AttackPhase::WINDUP:
        // Tested before the timer, so losing the target on the very frame the windup would end
        // still cancels the attack. Clearing the cooldown lets chase start the next pattern as
        // soon as the target is back in range.
        if (!is_player_in_pattern_range()) {
            attack_cooldown = 0.0;
            switch_state(State::CHASE);
            return;
        }
        if (_phase_timer > 0.0) return;
        _attack_phase = AttackPhase::FIRING;
        _firing_sub_timer = 0.0;
        if (animation_player != nullptr && animation_player->has_animation("attack")) animation_player->play("attack");
        return;
    case AttackPhase::FIRING: {
        bool done = true;
        switch (_current_pattern) {
        case PatternType::CIRCLE_CROSS: done = tick_circle_cross(delta); break;
        case PatternType::RANDOM: done = tick_random(delta); break;
        case PatternType::CAROUSEL: done = tick_carousel(delta); break;
        }
        // The timer kept falling during FIRING without being read, so it is set afresh for the
        // recovery.
        if (done) {
            _attack_phase = AttackPhase::RECOVER;
            _phase_timer = pattern_recover_sec;
        }
        return;
    }
    case AttackPhase::RECOVER:
        if (_phase_timer <= 0.0) switch_state(State::IDLE);
        return;
    }
}

void EnemyBossCaster::exit_attack_state() {
    set_velocity(Vector2());
    BossConventions::play_alert_shrink(*this, ALERT_SEC);
}

bool EnemyBossCaster::tick_circle_cross(double delta) {
    // Each cross is two rings. With the defaults that makes 4 rings of 16 bullets, 22.5 degrees
    // apart, starting at 0, 11.25, 18 and 29.25 degrees: odd rings fill the gaps of the ring
    // before, and each new cross turns by 18.
    const int64_t rings = std::max<int64_t>(1, circle_cross_count) * 2;
    if (_circle_wave_index >= rings) return true;
    _firing_sub_timer -= delta;
    if (_firing_sub_timer > 0.0) return false;
    const int64_t n = std::max<int64_t>(1, circle_bullet_count);
    const int64_t cross = _circle_wave_index / 2;
    double offset = Math::deg_to_rad(18.0) * double(cross);
    if (_circle_wave_index % 2 == 1) offset += Math::PI / double(n);
    for (int64_t i = 0; i < n; ++i) fire_bullet(dir_at(offset + Math::TAU * double(i) / double(n)));
    ++_circle_wave_index;
    // Assigned rather than added, so a long frame delays the next ring instead of releasing
    // several at once.
    _firing_sub_timer = circle_wave_gap_sec;
    return _circle_wave_index >= rings;
}

double EnemyBossCaster::random_angle() {
    double a = randf_range(0.0, Math::TAU);
    if (BossConventions::has_target(*this) && random_toward_player_bias > 0.0) {
        const Vector2 to = get_player()->get_global_position() - get_global_position();
        const double toward = double(to.angle());
        // The wrapped difference gives the shorter way round. With a bias of 0.4, a roll of 350
        // degrees and a target at 90, the difference is 100, so the angle moves by 40 to 390,
        // which is 30 degrees.
        a += wrap_angle(toward - a) * std::clamp(random_toward_player_bias, 0.0, 1.0);
    }
    if (random_angle_jitter_deg > 0.0)
        a += Math::deg_to_rad(randf_range(-random_angle_jitter_deg, random_angle_jitter_deg));
    return a;
}

bool EnemyBossCaster::tick_random(double delta) {
    if (_random_fired >= random_bullet_count) return true;
    _firing_sub_timer -= delta;
    // Late time carries over, so the rate holds at low frame rates: from a timer of 0, a frame of
    // 0.2 s at an interval of 0.07 fires three shots and leaves 0.01 on the timer.
    while (_firing_sub_timer <= 0.0 && _random_fired < random_bullet_count) {
        fire_bullet(dir_at(random_angle()));
        ++_random_fired;
        // A non-positive interval fires the rest at once (the count bounds the loop).
        _firing_sub_timer += random_fire_interval_sec > 0.0 ? random_fire_interval_sec : 0.0;
    }
    return _random_fired >= random_bullet_count;
}

bool EnemyBossCaster::tick_carousel(double delta) {
    if (_carousel_index >= carousel_bullet_count) return true;
    _firing_sub_timer -= delta;
    const double sweep = Math::deg_to_rad(carousel_sweep_deg);
    // Dividing by one less than the count puts the last bullet at the full sweep: 28 bullets over
    // 360 degrees are about 13.3 apart, and the last repeats the first direction. The lower limit
    // of 1 avoids dividing by zero for a single bullet.
    const double steps = double(std::max<int64_t>(1, carousel_bullet_count - 1));
    while (_firing_sub_timer <= 0.0 && _carousel_index < carousel_bullet_count) {
        fire_bullet(dir_at(_carousel_base_angle + sweep * double(_carousel_index) / steps));
        ++_carousel_index;
        _firing_sub_timer += carousel_fire_interval_sec > 0.0 ? carousel_fire_interval_sec : 0.0;
    }
    return _carousel_index >= carousel_bullet_count;
}

void EnemyBossCaster::fire_bullet(Vector2 dir) {
    BossConventions::fire_shot(*this, projectile_scene, BossConventions::hand_position(*this), dir, attack_damage,
                               projectile_speed);
}
