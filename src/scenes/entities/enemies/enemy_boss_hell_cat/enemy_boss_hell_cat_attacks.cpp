// EnemyBossHellCat: the four attacks (bullet burst, grenade volley, charge, jump with its landing blast),
// the gun sound and the way out of ATTACK.

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_loader.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/rng.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/packaged_cache.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_boss_hell_cat.hpp"
#include "src/scenes/entities/enemies/enemy_boss_hell_cat/enemy_projectile/hell_cat_grenade_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_windup.hpp"

namespace {

// Damage never falls below 1: 0.3 rounds to 0 and is raised, and NaN or infinity also gives 1. The
// clamp keeps the value inside the int64_t range (about 9.2e18), beyond which llround has no
// defined result.
int64_t round_at_least_one(double v) {
    if (!std::isfinite(v)) return 1;
    return std::max<int64_t>(1, int64_t(std::llround(std::clamp(v, -4.0e18, 4.0e18))));
}

// A null area is accepted, so callers need no check of their own.
void switch_area(HitArea2D* area, bool on) {
    if (area != nullptr) area->enabled_immediate(on);
}

} // namespace

int64_t EnemyBossHellCat::get_skill_damage() const {
    return round_at_least_one(double(attack_damage) * skill_damage_mult);
}

// With attack_damage 18 and the default ratio, 18 * 0.12 = 2.16 becomes 2 per bullet.
int64_t EnemyBossHellCat::get_bullet_damage() const {
    return round_at_least_one(double(attack_damage) * bullet_damage_ratio);
}

// ------------------------------------------------------------------------------------------- entry

void EnemyBossHellCat::_enter_state_attack() {
    // exit_attack_state plays the matching shrink.
    BossConventions::play_alert_pop(*this, alert_tween_sec);
    set_velocity(Vector2());
    // Picking advances the pattern and may flip the special toggle, so it must happen exactly once
    // per entry.
    _attack_kind = _pick_attack_kind();
    update_facing_direction();
    // Both damage areas start switched off, whatever attack follows; the charge and the landing
    // switch on their own when due.
    switch_area(_charge_hit_area, false);
    _set_landing_blast(false);
    switch (_attack_kind) {
    case AttackKind::GRENADE:
        // The cooldown is set on entry, not after the last throw. A windup that is called off sets
        // it back to 0.
        attack_cooldown = grenade_attack_cooldown;
        _grenade_throw_index = 0;
        _firing_sub_timer = 0.0;
        _attack_phase = AttackPhase::WINDUP;
        _phase_timer = grenade_windup_sec;
        BossConventions::play_windup_animation(*this, "idle", grenade_windup_sec);
        return;
    case AttackKind::BULLET:
        attack_cooldown = bullet_attack_cooldown;
        _attack_phase = AttackPhase::BULLET;
        _bullet_burst_index = 0;
        _bullet_burst_elapsed = 0.0;
        _bullet_burst_started = false;
        _firing_sub_timer = 0.0;
        BossConventions::set_anim_speed(*this, attack_anim_speed_mult);
        // The animation also limits the burst: _update_bullet leaves ATTACK as soon as nothing is
        // playing, so one of these two must exist and last long enough for the shots.
        if (animation_player != nullptr)
            animation_player->play(animation_player->has_animation("ranged") ? "ranged" : "attack");
        return;
    case AttackKind::CHARGE:
        _attack_phase = AttackPhase::WINDUP;
        // The answer is the windup time, which EnemyWindup::tick then counts down in _phase_timer.
        // The jump uses the same animation, so the two specials start alike.
        _phase_timer = BossConventions::start_windup(*this, charge_cooldown, charge_windup_min, charge_windup_max,
                                                     "charge_attack");
        return;
    case AttackKind::JUMP:
        _attack_phase = AttackPhase::WINDUP;
        _phase_timer =
            BossConventions::start_windup(*this, jump_cooldown, jump_windup_min, jump_windup_max, "charge_attack");
        return;
    case AttackKind::NONE: break;
    }
    // _pick_attack_kind answers one of the four real kinds, so this only guards against NONE.
    _attack_phase = AttackPhase::NONE;
    switch_state(State::IDLE);
}

void EnemyBossHellCat::_update_state_attack(double delta) {
    switch (_attack_kind) {
    case AttackKind::BULLET: _update_bullet(delta); return;
    case AttackKind::GRENADE: _update_grenade(delta); return;
    case AttackKind::CHARGE: _update_charge(delta); return;
    case AttackKind::JUMP: _update_jump(delta); return;
    case AttackKind::NONE: switch_state(State::IDLE); return;
    }
}

// ------------------------------------------------------------------------------------------- bullets

void EnemyBossHellCat::_update_bullet(double delta) {
    // Turned first, because _combat_positioning may drift along the facing axis.
    update_facing_direction();
    _combat_positioning(bullet_attack_move_speed_mult, delta);
    // A finished animation ends the burst even if some bullets have not been fired.
    if (animation_player == nullptr || !animation_player->is_playing()) {
        _stop_gun_sound();
        switch_state(State::IDLE);
        return;
    }
    _bullet_burst_elapsed += delta;
    if (_bullet_burst_elapsed < bullet_burst_start_sec) return;
    // Runs once per burst. The zeroed timer lets the first bullet leave in this same tick.
    if (!_bullet_burst_started) {
        _bullet_burst_started = true;
        _firing_sub_timer = 0.0;
        _start_gun_sound();
    }
    // A count of zero or less still fires one bullet.
    const int n = std::max(1, bullet_burst_count);
    if (_bullet_burst_index >= n) {
        // Waits out a short tail after the last shot. With the defaults that is 0.12 + 10 * 0.09 +
        // 0.12 = 1.14 s after entry.
        if (_bullet_burst_elapsed >= bullet_burst_start_sec + double(n) * bullet_burst_gap_sec + 0.12) {
            _stop_gun_sound();
            switch_state(State::IDLE);
        }
        return;
    }
    // At most one bullet leaves per tick, and the timer restarts from the full gap without
    // carrying over the overshoot. At 60 ticks a second a gap of 0.09 s therefore takes 6 ticks,
    // or 0.1 s.
    _firing_sub_timer -= delta;
    if (_firing_sub_timer > 0.0) return;
    _fire_bullet(_bullet_burst_index, n);
    ++_bullet_burst_index;
    _firing_sub_timer = bullet_burst_gap_sec;
}

Node2D* EnemyBossHellCat::_fire_bullet(int i, int n) {
    if (bullet_scene.empty()) return nullptr;
    update_facing_direction();
    // Falls back from the muzzle to the hand pivot and then to the boss itself; a node's global
    // position is used only while it is in the tree.
    const Vector2 from = _muzzle != nullptr && _muzzle->is_inside_tree()           ? _muzzle->get_global_position()
                         : _hand_pivot != nullptr && _hand_pivot->is_inside_tree() ? _hand_pivot->get_global_position()
                                                                                   : get_global_position();
    Vector2 forward = _facing_axis();
    if (_muzzle != nullptr && _muzzle->is_inside_tree()) {
        // The global axis already includes the mirroring and any turn of the art. A length of
        // zero, as from a zero scale, keeps the facing axis instead.
        const Vector2 axis = _muzzle->get_global_transform().x;
        if (axis.length_squared() > 0.0f) forward = axis.normalized();
    }
    const Vector2 to = _predict_player_position(bullet_lead_sec) - from;
    // Aims at the predicted point only if it lies in front of the barrel; otherwise the bullet
    // goes straight along the barrel, so none flies out backwards.
    Vector2 dir = to.length_squared() > 0.0f && to.dot(forward) > 0.0f ? to.normalized() : forward;
    const double s = Math::deg_to_rad(std::isfinite(bullet_spread_deg) ? bullet_spread_deg : 0.0);
    if (s > 0.0) {
        // Bullets sweep evenly across the spread, with some jitter. For 6 degrees and 10 bullets,
        // i = 0 gives -3, i = 9 gives +3, and the jitter adds up to 2.1 either way. A single
        // bullet gets no fan, which also avoids dividing by n - 1 = 0.
        const double fan = n > 1 ? (double(i) / double(n - 1) - 0.5) * s : 0.0;
        const double angle = double(dir.angle()) + fan + randf_range(-0.35 * s, 0.35 * s);
        dir = Vector2(float(std::cos(angle)), float(std::sin(angle)));
    }
    return BossConventions::fire_shot(*this, bullet_scene, from, dir, get_bullet_damage(), bullet_speed);
}

// ------------------------------------------------------------------------------------------- grenades

void EnemyBossHellCat::_update_grenade(double delta) {
    // The boss stands still for the whole volley.
    set_velocity(Vector2());
    update_facing_direction();
    _phase_timer -= delta;
    switch (_attack_phase) {
    case AttackPhase::WINDUP:
        // Losing range or sight during the windup calls the volley off. The cooldown is cleared so
        // that the chase can attack again at once, but the pattern slot stays used up. Once the
        // throwing has begun, this is no longer tested.
        if (!_in_range_and_sight(grenade_attack_range)) {
            attack_cooldown = 0.0;
            switch_state(State::CHASE);
            return;
        }
        if (_phase_timer > 0.0) return;
        _attack_phase = AttackPhase::FIRING;
        // With the timer at zero the first grenade leaves on the next tick.
        _firing_sub_timer = 0.0;
        BossConventions::set_anim_speed(*this, 1.0);
        if (animation_player != nullptr && animation_player->has_animation("idle")) animation_player->play("idle");
        return;
    case AttackPhase::FIRING: {
        const int n = std::max(1, grenade_count);
        _firing_sub_timer -= delta;
        if (_firing_sub_timer > 0.0) return;
        _throw_grenade(_grenade_throw_index, n);
        ++_grenade_throw_index;
        _firing_sub_timer = grenade_throw_gap_sec;
        if (_grenade_throw_index >= n) {
            // _phase_timer went on falling during the throws, so it must be set anew for the
            // recovery.
            _attack_phase = AttackPhase::RECOVER;
            _phase_timer = grenade_recover_sec;
        }
        return;
    }
    case AttackPhase::RECOVER:
        if (_phase_timer <= 0.0) switch_state(State::IDLE);
        return;
    default: switch_state(State::IDLE); return;
    }
}

// Null means nothing was thrown; _update_grenade counts the throw all the same, so a missing scene
// cannot stall the volley.
Node2D* EnemyBossHellCat::_throw_grenade(int i, int n) {
    if (grenade_scene.empty()) return nullptr;
    update_facing_direction();
    const Vector2 aim = _predict_player_position(grenade_lead_sec);
    // Each grenade gets its own sector round the aim point: with n = 3 they lie at 0, 120 and 240
    // degrees, each shifted by up to about 20 (0.35 rad).
    const double angle = Math::TAU * double(i) / double(std::max(1, n)) + randf_range(-0.35, 0.35);
    const double radius = std::max(0.0, std::isfinite(grenade_spread_radius) ? grenade_spread_radius : 0.0);
    // The lower limit keeps the grenades from all landing on the aim point: a radius of 32 gives
    // 11.2 to 32.
    const double len = randf_range(0.35 * radius, radius);
    // Clamped after the scatter, since the offset could push the landing point out of the arena.
    const Vector2 target =
        _clamp_point_to_arena(aim + Vector2(float(std::cos(angle) * len), float(std::sin(angle) * len)));
    const Vector2 from = _hand_pivot != nullptr && _hand_pivot->is_inside_tree() ? _hand_pivot->get_global_position()
                                                                                 : get_global_position();
    Node* parent = get_parent();
    // made owns the new node until add_child takes it, so the early return below also frees it.
    std::unique_ptr<Node> made = SceneRegistry::instantiate(grenade_scene);
    auto* shot = dynamic_cast<Node2D*>(made.get());
    if (shot == nullptr || parent == nullptr) return nullptr;
    // The shot gets its damage, source and path before it enters the tree, so they are already
    // there when its entry code runs.
    if (auto* g = dynamic_cast<HellCatGrenadeProjectile*>(shot)) {
        g->setup_throw(from, target, get_skill_damage(), this, grenade_arc_height, grenade_flight_duration,
                       grenade_explosion_radius);
    } else {
        shot->set_position(from);
        if (auto* p = dynamic_cast<EnemyProjectile*>(shot)) {
            p->damage = get_skill_damage();
            p->set_source_enemy(this);
        }
    }
    parent->add_child(std::move(made));
    // A local position matches the global one only under an untransformed parent, so the start is
    // set again in global terms once the shot is in the tree.
    shot->set_global_position(from);
    return shot;
}

// ------------------------------------------------------------------------------------------- charge

void EnemyBossHellCat::_update_charge(double delta) {
    if (_attack_phase == AttackPhase::WINDUP) {
        switch_area(_charge_hit_area, false);
        _set_landing_blast(false);
        if (!EnemyWindup::tick(*this, _phase_timer, delta)) return;
        // The direction is fixed once, at the end of the windup, and the dash does not follow the
        // target afterwards. The lead is 0.38 * 0.65, about 0.25 s, with the default duration.
        _charge_direction = BossConventions::aim_dash(*this, charge_duration * 0.65, 0.0f, _facing_axis());
        _attack_phase = AttackPhase::DASH;
        _phase_timer = charge_duration;
        BossConventions::set_anim_speed(*this, 1.45);
        if (animation_player != nullptr && animation_player->has_animation("walk")) animation_player->play("walk");
        return;
    }
    if (_attack_phase == AttackPhase::DASH) {
        // Tested each tick, so the area comes on at the first step of the dash and returns if
        // something else switched it off.
        if (_charge_hit_area != nullptr && !_charge_hit_area->is_switched_on()) switch_area(_charge_hit_area, true);
        bool touched = false;
        // During a knockback the dash does not move the body, yet its time still runs down.
        // Undisturbed at 480 for 0.38 s it covers about 182.
        if (!_is_knockback_steering()) {
            set_velocity(_charge_direction * float(get_effective_charge_speed()));
            // Taken before the move, because the stuck recovery compares the place before it with
            // the velocity used.
            const Vector2 pre = get_global_position();
            move_and_slide();
            touched = get_slide_collision_count() > 0;
            if (_island_boss_navigation_prepared) _tick_island_boss_stuck_recovery(pre, get_velocity());
            _clamp_to_arena();
        }
        _phase_timer -= delta;
        // Touching anything while sliding ends the dash early.
        if (touched || _phase_timer <= 0.0) {
            switch_area(_charge_hit_area, false);
            switch_state(State::IDLE);
        }
        return;
    }
    switch_state(State::IDLE);
}

// ------------------------------------------------------------------------------------------- jump

void EnemyBossHellCat::_update_jump(double delta) {
    switch (_attack_phase) {
    case AttackPhase::WINDUP: {
        if (!EnemyWindup::tick(*this, _phase_timer, delta)) return;
        _attack_phase = AttackPhase::JUMP;
        // The flight answers its own duration, which step then counts down through _phase_timer.
        _phase_timer = _flight.begin(*this, get_effective_jump_speed());
        BossConventions::set_anim_speed(*this, 1.25);
        if (animation_player != nullptr && animation_player->has_animation("RESET")) animation_player->play("RESET");
        return;
    }
    case AttackPhase::JUMP: {
        // The boss deals no landing damage while it is in the air.
        _set_landing_blast(false);
        // False means still flying; the first true is the touchdown, and the landing is set up in
        // that tick.
        if (!_flight.step(*this, _phase_timer, delta, jump_height)) return;
        _attack_phase = AttackPhase::LANDING;
        _phase_timer = jump_landing_hit_sec;
        _landing_anim_elapsed = 0.0;
        BossConventions::set_anim_speed(*this, attack_anim_speed_mult);
        if (animation_player != nullptr && animation_player->has_animation("attack")) animation_player->play("attack");
        _play_landing_effect();
        _set_landing_blast(true);
        return;
    }
    case AttackPhase::LANDING: {
        set_velocity(Vector2());
        _landing_anim_elapsed += delta;
        // The blast is switched off on the tick after the timer reaches zero, not on the same one.
        if (_phase_timer > 0.0) {
            _phase_timer -= delta;
        } else {
            _set_landing_blast(false);
        }
        const bool attacking = BossConventions::is_playing(*this, "attack");
        // The minimum time must pass first, then either the end of the hit window or the end of
        // the animation lets the boss go. With the defaults the window (0.12 s) closes before the
        // minimum (0.22 s), so the minimum decides.
        if (_landing_anim_elapsed >= jump_landing_anim_min_sec && (_phase_timer <= 0.0 || !attacking)) {
            _set_landing_blast(false);
            switch_state(State::IDLE);
        }
        return;
    }
    default: switch_state(State::IDLE); return;
    }
}

// The enlarged shape and the switched-on area go together, and _landing_blast_on records both.
// Since this is the ordinary melee shape, it must return to a scale of 1 afterwards. Repeated
// calls with the same value do nothing, so the updates may call it every tick.
void EnemyBossHellCat::_set_landing_blast(bool on) {
    if (on == _landing_blast_on) return;
    _landing_blast_on = on;
    const float s = on ? float(jump_landing_aoe_scale) : 1.0f;
    if (_melee_hit_shape != nullptr) _melee_hit_shape->set_scale({s, s});
    switch_area(hit_area, on);
}

void EnemyBossHellCat::_play_landing_effect() { _landing.start(attack_anim_speed_mult); }

void EnemyBossHellCat::_stop_landing_effect() { _landing.stop(); }

// ------------------------------------------------------------------------------------------- gun sound

bool EnemyBossHellCat::is_gun_sound_playing() const {
    return _machine_gun_player != nullptr && _machine_gun_player->is_playing();
}

void EnemyBossHellCat::_start_gun_sound() {
    // A sound that is already running goes on instead of starting over.
    if (is_gun_sound_playing()) return;
    // Created at the first burst and then reused; the boss owns it as a child and keeps only a
    // pointer.
    if (_machine_gun_player == nullptr) {
        auto sfx = std::make_unique<AudioStreamPlayer>();
        sfx->set_name("MachineGunSfx");
        sfx->set_bus(AudioManager::BUS_SFX);
        _machine_gun_player = add_child(std::move(sfx));
    }
    // Kept once read; a sound that could not be read is asked for again at the next burst.
    static Ref<AudioStream> clip;
    // A static initialiser runs once, so the clean-up is registered a single time however many
    // bosses fire. It drops the shared clip when the cache is cleared.
    static const bool forgets = PackagedCache::on_clear([] { clip.reset(); });
    (void)forgets;
    if (clip == nullptr) clip = AudioLoader::load_named(SFX_GATLING_BURST);
    if (clip == nullptr) return;
    // The clip is shared by every boss of this kind, so looping is set on a copy.
    auto copy = std::dynamic_pointer_cast<AudioStream>(clip->duplicate());
    if (copy == nullptr) return;
    copy->set_loop(true);
    _machine_gun_player->set_stream(copy);
    _machine_gun_player->play();
}

// The player does not exist before the first burst, so the exits may call this after any attack.
void EnemyBossHellCat::_stop_gun_sound() {
    if (_machine_gun_player != nullptr) _machine_gun_player->stop();
}

// ------------------------------------------------------------------------------------------- exit

void EnemyBossHellCat::exit_attack_state() {
    _stop_gun_sound();
    // An attack can be cut short in mid-flight, where step never reached the touchdown, so the
    // obstacle pass has to be ended here as well.
    _flight.end_obstacle_pass(*this);
    _stop_landing_effect();
    switch_area(_charge_hit_area, false);
    _landing_blast_on = true; // forces the switch-off and the shape reset
    _set_landing_blast(false);
    set_velocity(Vector2());
    _attack_kind = AttackKind::NONE;
    _attack_phase = AttackPhase::NONE;
    _phase_timer = 0.0;
    _charge_direction = Vector2();
    _landing_anim_elapsed = 0.0;
    _firing_sub_timer = 0.0;
    _grenade_throw_index = 0;
    _bullet_burst_index = 0;
    _bullet_burst_elapsed = 0.0;
    _bullet_burst_started = false;
    // Returns the art to its rest place wherever the attack left it.
    if (visuals != nullptr) visuals->set_position(Vector2());
    // The attacks set speeds from 1.0 to 1.45; without this the next state's animations would keep
    // the last one.
    BossConventions::set_anim_speed(*this, 1.0);
    BossConventions::play_alert_shrink(*this, alert_tween_sec);
}
