// Enemy: damage intake, super and hyper armour, hit feedback, knock-back and elites.

#include <cmath>

#include "engine/core/deferred.hpp"
#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/cpu_particles_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scripts/game_camera.hpp"

namespace {

// Deferred calls keep an id and look the enemy up again here, so they get null instead of a
// dangling pointer.
Enemy* enemy_by_id(ObjectID id) { return dynamic_cast<Enemy*>(ObjectDB::get_instance(id)); }

// Missing settings count as allowed.
bool particles_allowed() {
    auto* settings = autoload<GameSettings>();
    return settings == nullptr || settings->is_particles_enabled();
}

// Rounds to the nearest whole number and never returns less than 1: 12 x 1.5 gives 18, while 1 x
// 0.2 rounds to 0 and becomes 1. The limit of 9.0e18 lies a little below INT64_MAX, so a large
// product is replaced before the cast could overflow.
int64_t round_scaled(int64_t value, double mult) {
    const double v = std::round(double(value) * mult);
    if (!std::isfinite(v) || v > 9.0e18) return INT64_MAX;
    return std::max<int64_t>(1, int64_t(v));
}

} // namespace

double Enemy::super_armor_clock_sec() { return double(Time::get_ticks_msec()) * 0.001; }

// Bosses qualify at any depth, elites only from ELITE_SUPER_ARMOR_MIN_DEPTH; for other enemies
// hits are not counted and the timed window has no effect.
bool Enemy::uses_sustained_super_armor() const {
    return _is_boss || (_is_elite && dungeon_depth >= ELITE_SUPER_ARMOR_MIN_DEPTH);
}

bool Enemy::is_super_armor_active() const {
    return uses_sustained_super_armor() && super_armor_clock_sec() < _super_armor_until_sec;
}

// A boss is armoured throughout ATTACK as well as in the timed window; an elite only in the
// window.
bool Enemy::_is_hyper_armor_active() const {
    if (_is_boss) return active_state == State::ATTACK || is_super_armor_active();
    return is_super_armor_active();
}

void Enemy::take_damage(int64_t amount, bool is_critical) {
    if (!is_damageable()) return;
    if (uses_sustained_super_armor()) {
        const double now = super_armor_clock_sec();
        // Hits form one run while no gap between two of them exceeds the limit; a longer pause
        // starts the count again.
        if (now - _last_sustained_hit_sec > sustained_hit_max_gap_sec) _consecutive_sustained_hits = 0;
        _last_sustained_hit_sec = now;
        ++_consecutive_sustained_hits;
        // With a threshold of 5, the fifth hit of a run opens the window and sets the count back
        // to 0, so the next window needs five more. A threshold of 0 or less turns this off.
        if (sustained_hits_for_super_armor > 0 && _consecutive_sustained_hits >= sustained_hits_for_super_armor) {
            _super_armor_until_sec = now + (_is_boss ? super_armor_duration_sec : elite_super_armor_duration_sec);
            _consecutive_sustained_hits = 0;
        }
    }
    // Read after the counting, so the hit that completes a run already gets the armoured response,
    // and before the damage, so that nothing the damage sets off can change the choice.
    const bool armoured = _is_hyper_armor_active();
    const ObjectID id = get_instance_id();
    if (health_component != nullptr) health_component->take_damage(amount);
    // Code reached from the damage call may delete this enemy. The id was copied beforehand, so
    // this test touches no member, and it is repeated after the feedback for the same reason.
    if (!ObjectDB::is_valid(id)) return;
    if (armoured)
        _apply_boss_hyper_armor_hit_feedback(amount, is_critical);
    else
        _apply_hit_feedback(amount, is_critical);
    if (!ObjectDB::is_valid(id)) return;
    const bool dead = health_component != nullptr && health_component->get_current_health() <= 0;
    if (dead) {
        // Several lethal hits can land before the deferred call runs; the flag lets only the first
        // of them queue a death.
        if (_death_queued) return;
        _death_queued = true;
        call_deferred([id]() {
            if (Enemy* e = enemy_by_id(id)) {
                e->_death_queued = false;
                e->_finalize_death();
            }
        });
    } else if (!armoured) {
        // The state change waits until the current call chain is over, and an armoured enemy skips
        // it, so its attack is not interrupted by HURT.
        call_deferred([id]() {
            if (Enemy* e = enemy_by_id(id)) e->switch_state(State::HURT);
        });
    }
}

void Enemy::_apply_hit_feedback(int64_t amount, bool is_critical) {
    const ObjectID id = get_instance_id();
    // Listeners run inside emit and may delete the enemy, hence the check before any member is
    // used again.
    hit.emit();
    if (!ObjectDB::is_valid(id)) return;
    if (auto* events = autoload<GameEvents>()) events->emit_engine_freeze();
    if (animation_player != nullptr && animation_player->has_animation("hit")) animation_player->play("hit");
    GameCamera::shake(is_critical ? 2.0f : 1.0f);
    if (hit_gpu_particles != nullptr && particles_allowed()) {
        hit_gpu_particles->restart();
        hit_gpu_particles->set_emitting(true);
    }
    DamageFloaterUtil::spawn_damage(this, damage_spawning_point, amount, is_critical);
    if (health_bar != nullptr && health_component != nullptr) {
        health_bar->set_visible(true);
        health_bar->change_value(double(health_component->get_current_health()));
    }
}

// Differs from _apply_hit_feedback in leaving out the engine freeze and the "hit" animation, so
// the animation of an armoured attack plays on. Shake, particles, damage number and health bar are
// the same; a change to those belongs in both.
void Enemy::_apply_boss_hyper_armor_hit_feedback(int64_t amount, bool is_critical) {
    const ObjectID id = get_instance_id();
    hit.emit();
    if (!ObjectDB::is_valid(id)) return;
    GameCamera::shake(is_critical ? 2.0f : 1.0f);
    if (hit_gpu_particles != nullptr && particles_allowed()) {
        hit_gpu_particles->restart();
        hit_gpu_particles->set_emitting(true);
    }
    DamageFloaterUtil::spawn_damage(this, damage_spawning_point, amount, is_critical);
    if (health_bar != nullptr && health_component != nullptr) {
        health_bar->set_visible(true);
        health_bar->change_value(double(health_component->get_current_health()));
    }
}

void Enemy::knock_back(Vector2 source_position, double power) {
    if (_is_hyper_armor_active()) return;
    const Vector2 here = get_global_position();
    // The added half turn points the burst away from the source of the hit.
    if (hit_gpu_particles != nullptr) hit_gpu_particles->set_rotation(here.angle_to_point(source_position) + Math::PI);
    if (!std::isfinite(power)) return;
    // The random part is added before the power is applied, so both scale together: a force of 30,
    // a roll of 10 and a power of 2 give 80.
    const double strength = (knockback_force + double(randi_range(KNOCKBACK_RANDOM_MIN, KNOCKBACK_RANDOM_MAX))) * power;
    const Vector2 away = here - source_position;
    // An enemy exactly on the source has no direction to be pushed in and gets no push.
    pushback_force = away.is_zero_approx() ? Vector2() : away.normalized() * float(strength);
}

void Enemy::apply_as_elite(double hp_mult, double dmg_mult, double spd_mult, int64_t loot_bonus, double visual_scale) {
    // A second call would multiply the already raised stats again.
    if (_is_elite) return;
    // The nodes are looked up here when still unset, so the method can also be used before the
    // enemy has entered the tree.
    if (health_component == nullptr)
        health_component = dynamic_cast<HealthComponent*>(get_node_or_null(HealthComponent::NODE_NAME));
    if (health_bar == nullptr) health_bar = dynamic_cast<CustomHealthBar*>(get_node_or_null("CustomHealthBar"));
    if (visuals == nullptr) visuals = dynamic_cast<Node2D*>(_find_scene_child("Visuals"));
    if (hit_area == nullptr) hit_area = dynamic_cast<HitArea2D*>(_find_scene_child("HitArea2D"));
    // Takes the first Node2D child of the visuals whose name does not contain "Shadow", so the
    // tint and the scale do not land on the shadow.
    if (_body_sprite == nullptr && visuals != nullptr)
        for (Node* c : visuals->get_children())
            if (auto* s = dynamic_cast<Node2D*>(c); s != nullptr && c->get_name().find("Shadow") == std::string::npos) {
                _body_sprite = s;
                break;
            }
    // This check and the next return before any stat is changed, and _is_elite stays false, so a
    // refused call can be repeated later.
    if (health_component == nullptr || visuals == nullptr) {
        push_warning("Enemy.apply_as_elite: missing nodes on " + get_name());
        return;
    }
    if (!std::isfinite(hp_mult) || !std::isfinite(dmg_mult) || !std::isfinite(spd_mult) ||
        !std::isfinite(visual_scale)) {
        push_warning("Enemy.apply_as_elite: a factor that is not finite on " + get_name());
        return;
    }
    _elite_visual_scale = visual_scale;
    multiply_move_speed(spd_mult);
    attack_damage = round_scaled(attack_damage, dmg_mult);
    // A negative bonus can lower the drop, but not below one coin.
    coin_drop_amount = std::max<int64_t>(1, coin_drop_amount + loot_bonus);
    // Health is refilled to the new maximum: 90 with a factor of 2.5 becomes 225 of 225, whatever
    // was left before.
    const int64_t max_hp = round_scaled(health_component->get_max_health(), hp_mult);
    health_component->set_max_health(max_hp);
    health_component->set_current_health(max_hp);
    if (health_bar != nullptr) health_bar->setup_health_bar(double(max_hp));
    // Stored before the elite scale is applied, because _apply_elite_body_sprite_scale computes
    // from this value; storing it afterwards would build the enlargement into the base.
    if (_body_sprite != nullptr) _body_sprite_base_scale = _body_sprite->get_scale();
    _is_elite = true;

    visuals->set_modulate(Color(1, 1, 1, 1));
    if (_body_sprite != nullptr) _body_sprite->set_modulate(ELITE_TINT_BASE);
    update_facing_direction();
    if (_body_sprite != nullptr) _apply_elite_body_sprite_scale();

    // Outside the tree the enemy keeps the plain tint set above and gets no pulse.
    if (_body_sprite != nullptr && is_inside_tree()) {
        // An earlier pulse left running would write the same colour as the new one.
        if (_elite_body_pulse_tween) _elite_body_pulse_tween->kill();
        Node2D* body = _body_sprite;
        body->set_modulate(ELITE_TINT_BASE);
        auto set = [body](Color c) { body->set_modulate(c); };
        auto get = [body]() { return body->get_modulate(); };
        _elite_body_pulse_tween = create_tween();
        _elite_body_pulse_tween->set_loops(0);
        // The two halves go from the base tint to the pulse tint and back, so each loop ends on
        // the colour it starts from.
        _elite_body_pulse_tween->tween_property<Color>(set, get, ELITE_TINT_PULSE, ELITE_PULSE_HALF_SEC)
            .set_trans(TweenEasing::TRANS_SINE)
            .set_ease(TweenEasing::EASE_IN_OUT);
        _elite_body_pulse_tween->tween_property<Color>(set, get, ELITE_TINT_BASE, ELITE_PULSE_HALF_SEC)
            .set_trans(TweenEasing::TRANS_SINE)
            .set_ease(TweenEasing::EASE_IN_OUT);
    }
    if (alert_sprite != nullptr && is_inside_tree()) {
        Node2D* a = alert_sprite;
        a->set_visible(true);
        a->set_modulate(ELITE_ALERT_TINT);
        a->set_scale({0.0f, 0.0f});
        if (alert_tween) alert_tween->kill();
        auto set = [a](Vector2 s) { a->set_scale(s); };
        auto get = [a]() { return a->get_scale(); };
        alert_tween = create_tween();
        // The mark pops up in 0.22 s, holds for 0.35 s and shrinks away in 0.28 s, 0.85 s in
        // total.
        alert_tween->tween_property<Vector2>(set, get, Vector2(1.35f, 1.35f), 0.22)
            .set_trans(TweenEasing::TRANS_BACK)
            .set_ease(TweenEasing::EASE_OUT);
        alert_tween->tween_interval(0.35);
        alert_tween->tween_property<Vector2>(set, get, Vector2(0.0f, 0.0f), 0.28)
            .set_trans(TweenEasing::TRANS_BACK)
            .set_ease(TweenEasing::EASE_IN);
    }
    // The hit area is given its damage separately from the field, so the raised value has to be
    // passed on.
    if (hit_area != nullptr) hit_area->set_damage(attack_damage);
}

// Computes from the stored base and not from the current scale, so repeated calls do not add up.
// With a factor of 1.5 a base of (-1, 1) gives (1.5, 1.5): the x sign is dropped, so a mirrored
// base does not flip the sprite.
void Enemy::_apply_elite_body_sprite_scale(double flip_x) {
    (void)flip_x;
    if (_body_sprite == nullptr) return;
    const float k = float(_elite_visual_scale);
    const Vector2 scale(std::abs(_body_sprite_base_scale.x) * k, _body_sprite_base_scale.y * k);
    if (_body_sprite->get_scale() != scale) _body_sprite->set_scale(scale);
}
