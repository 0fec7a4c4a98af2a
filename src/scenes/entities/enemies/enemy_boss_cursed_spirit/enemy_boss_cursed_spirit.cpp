/*
 * Drives a boss that on each attack picks a dodge, the next of eight curses, or a single ultimate
 * at low health. Entering ATTACK fixes the kind, its timer and the cooldown; _update_state_attack
 * then passes each frame to the dodge, curse or ultimate handler until _finish leaves the state.
 * Curses and the ultimate share _curse_phase and _curse_timer: a wind-up, the attack at its end,
 * then a recovery. Shots and ground circles go through the two spawners at the bottom, which apply
 * the caps on live ones.
 */
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/enemy_boss_cursed_spirit.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/health_component.hpp"
#include "src/scenes/entities/enemies/boss_scene.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"

QM_REGISTER_SCENE(EnemyBossCursedSpirit::SCENE_PATH, EnemyBossCursedSpirit)

namespace {

constexpr BossSceneParts PARTS{
    .name = "EnemyBossCursedSpirit",
    .kind = "enemy_boss_cursed_spirit",
    .body_scale = 1.0f,
    .body_radius = 11.0f,
    .hurt_size = {26.0f, 46.0f},
    .hurt_offset = {0.0f, -30.0f},
    .hit_radius = 12.0f,
    .hit_reach = 14.0f,
    .max_health = 2600,
    .top = -70.0f,
    .agent_radius = 13.0f,
    .speed = 34,
    .attack_damage = 28,
    .attack_range = 60.0,
    .coin_drop_amount = 70,
    .hand_pivot = true,
    .hand_at = {22.0f, -50.0f},
};

Vector2 unit_at(double a) { return Vector2(float(std::cos(a)), float(std::sin(a))); }
int64_t clamp_count(int64_t v, int64_t lo, int64_t hi) { return std::clamp(v, lo, hi); }
// v + b / every, truncated toward zero, without overflow.
int64_t grown(int64_t v, int64_t b, int64_t every) { return EnemyDamageScaling::add_stat(v, b / every); }

} // namespace

EnemyBossCursedSpirit::EnemyBossCursedSpirit() : _kit(*this, kiting, false) {
    BossScene::build(*this, PARTS);
    projectile_scene = CurseProjectile::SCENE_PATH;
    curse_ground_scene = CurseGroundHazard::SCENE_PATH;
    _curse_projectiles.reserve(64);
    // After its clamps the ultimate holds at most 72 + 60 = 132 shots, so this list never has to
    // grow.
    _ultimate_shots.reserve(160);
}

void EnemyBossCursedSpirit::_enter_tree() {
    // Read before the base call so that it describes the state on arrival. A later re-entry then
    // keeps its running cooldown.
    const bool first = !is_set_up() && !_resolve_tried;
    Enemy::_enter_tree();
    if (!first) return;
    _resolve_player();
    // The opening wait is 35 percent of the usual one: a cooldown of 2 s would give 0.7 s.
    attack_cooldown = 0.35 * normal_cooldown;
}

// Values are scaled in place, so a second call would scale them again; call it once per boss. The
// opening wait is worked out anew at the end because it has to follow the scaled normal_cooldown.
bool EnemyBossCursedSpirit::apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth) {
    register_base_move_speed();
    const BossDepthFactors f = BossConventions::depth_factors(depth_scaling, depth);
    BossConventions::apply_common_scaling(*this, depth_scaling, f, loot_bonus_per_depth);
    normal_cooldown = BossConventions::scale_cooldown(normal_cooldown, f.cooldown_divisor, NORMAL_COOLDOWN_MIN);
    kiting.dodge_cooldown =
        BossConventions::scale_cooldown(kiting.dodge_cooldown, f.cooldown_divisor, dodge_cooldown_min);
    dungeon_depth = f.depth;
    _apply_skill_depth_scaling(f.steps);
    attack_cooldown = 0.35 * normal_cooldown;
    return true;
}

// Integer division lets a count grow only after a number of depth steps, while speeds and the
// radius grow with each one. For b = 40 the bolts gain 2, the nova 4, the rain and spiral 5 and
// the ground circles none, while bolt speed gains 48. The attacks clamp the counts again when they
// fire, so bolts stop at 12.
void EnemyBossCursedSpirit::_apply_skill_depth_scaling(int64_t b) {
    if (b <= 0) return;
    const double db = double(b);
    kiting.dodge_distance = std::min(dodge_distance_max, kiting.dodge_distance + 2.5 * db);
    bolt_count = grown(bolt_count, b, 16);
    nova_count = grown(nova_count, b, 10);
    rain_count = grown(rain_count, b, 8);
    spiral_count = grown(spiral_count, b, 8);
    lance_count = grown(lance_count, b, 14);
    wall_count = grown(wall_count, b, 30);
    homing_count = grown(homing_count, b, 10);
    ultimate_nova_count = grown(ultimate_nova_count, b, 12);
    ultimate_spiral_count = grown(ultimate_spiral_count, b, 16);
    ultimate_ground_count = grown(ultimate_ground_count, b, 60);
    ground_count = grown(ground_count, b, 45);
    ground_radius += 0.35 * db;
    bolt_speed += 1.2 * db;
    nova_speed += 1.4 * db;
    rain_speed += 1.8 * db;
    spiral_speed += 1.4 * db;
    lance_speed += 2.0 * db;
    homing_speed += 1.0 * db;
    const double extra = std::min(0.4 * db, double(EnemyDamageScaling::MAX_SCALED_STAT));
    ground_damage_per_tick = EnemyDamageScaling::add_stat(ground_damage_per_tick, int64_t(extra));
}

// ---------------------------------------------------------------------------------------------- frame and states
void EnemyBossCursedSpirit::_process(double delta) {
    // Without a target the search is repeated each frame, ahead of the base update, so that a
    // player who appears later is still found.
    if (!BossConventions::has_target(*this)) _resolve_player();
    Enemy::_process(delta);
    // Keeps the boss facing its target during the dodge as well, as the dodge branch of
    // _update_state_attack does not turn it.
    if (active_state == State::ATTACK) update_facing_direction();
}

void EnemyBossCursedSpirit::_resolve_player() {
    if (BossConventions::has_target(*this) || !is_inside_tree()) return;
    Enemy::_resolve_player();
}

void EnemyBossCursedSpirit::take_damage(int64_t amount, bool is_critical) {
    // Set from the entry into the ultimate until its recovery runs out. Hits in between are
    // dropped before the base class sees them.
    if (_ultimate_invincible) return;
    Enemy::take_damage(amount, is_critical);
}

bool EnemyBossCursedSpirit::can_start_attack() {
    if (_should_ignore_player_combat() || !BossConventions::has_target(*this)) return false;
    // The larger reach counts: a maximum range of 300 against an aggro range of 500 at 0.7 lets
    // the boss attack from 350.
    const double reach = std::max(kiting.attack_max_range, aggro_range * attack_reengage_range_mult);
    return distance_to_player() <= reach && attack_cooldown <= 0.0;
}

void EnemyBossCursedSpirit::update_facing_direction() {
    if (!BossConventions::has_target(*this) || visuals == nullptr) return;
    const Vector2 target = get_player()->get_global_position();
    const float sign = target.x >= get_global_position().x ? 1.0f : -1.0f;
    const Vector2 s = visuals->get_scale();
    // Only the sign of the scale changes, not its size. A width near zero is replaced by 1, since
    // it would otherwise stay invisibly thin after each turn.
    const float mag = std::abs(s.x) < 0.01f ? 1.0f : std::abs(s.x);
    visuals->set_scale({sign * mag, s.y});
    if (_is_elite) _apply_elite_body_sprite_scale(sign);
}

void EnemyBossCursedSpirit::_update_state_idle(double delta) {
    update_attack_cooldown(delta);
    _kit.tick_dodge_cooldown(delta);
    // Attacking is tested before chasing, so a boss whose cooldown has run out can strike straight
    // from idle.
    if (can_start_attack())
        switch_state(State::ATTACK);
    else if (BossConventions::has_target(*this) && distance_to_player() <= aggro_range)
        switch_state(State::CHASE);
}

void EnemyBossCursedSpirit::_update_state_chase(double delta) {
    update_facing_direction();
    update_attack_cooldown(delta);
    _kit.tick_dodge_cooldown(delta);
    if (BossConventions::has_target(*this)) {
        _kit._update_combat_movement(1.0, delta);
        _kit._sync_combat_walk_animation();
    }
    if (can_start_attack()) switch_state(State::ATTACK);
}

void EnemyBossCursedSpirit::_update_state_hurt(double delta) {
    (void)delta;
    // The hit animation alone times this state; if it is not playing, the state ends on the first
    // frame.
    if (BossConventions::is_playing(*this, "hit")) return;
    if (BossConventions::has_target(*this) && distance_to_player() <= aggro_range)
        switch_state(State::CHASE);
    else
        switch_state(State::IDLE);
}

double EnemyBossCursedSpirit::health_ratio() const {
    const HealthComponent* hc = health_component;
    // Without usable health the ratio reads as full, which avoids a division by zero and keeps
    // thresholds below 1 from being met.
    if (hc == nullptr || hc->get_max_health() <= 0) return 1.0;
    return double(hc->get_current_health()) / double(hc->get_max_health());
}

// ---------------------------------------------------------------------------------------------- choice and entry
EnemyBossCursedSpirit::CurseAttack EnemyBossCursedSpirit::_pick_curse_attack() {
    const double ratio = health_ratio();
    // The ultimate comes first and only once, then a dodge by chance, then the next curse in the
    // ring. Only that last step advances _curse_cycle, so a dodge or the ultimate delays the order
    // without skipping a curse.
    if (!_ultimate_used && ratio <= ultimate_trigger_hp_ratio) return CurseAttack::ULTIMATE;
    if (_kit._dodge_cooldown_timer <= 0.0) {
        const bool low = ratio <= low_hp_dodge_threshold_ratio;
        const bool cornered = _kit._is_cornered();
        const bool crowded = BossConventions::has_target(*this) && distance_to_player() <= kiting.retreat_range;
        if (low || cornered || crowded) {
            // Cornered outranks low health, and low health outranks crowding: a cornered boss at
            // low health rolls with dodge_chance_cornered. A failed roll falls through to the
            // curses and leaves the dodge timer alone.
            const double chance = cornered ? dodge_chance_cornered : (low ? dodge_chance_low_hp : dodge_chance);
            if (randf() < chance) return CurseAttack::DODGE;
        }
    }
    ++_curse_cycle;
    // The count goes up before it is used, so from 0 the first pick is NOVA, the seventh HOMING
    // and the eighth (8 % 8 = 0) BOLT.
    switch (_curse_cycle % 8) {
    case 1: return CurseAttack::NOVA;
    case 2: return CurseAttack::RAIN;
    case 3: return CurseAttack::SPIRAL;
    case 4: return CurseAttack::GROUND;
    case 5: return CurseAttack::LANCE;
    case 6: return CurseAttack::WALL;
    case 7: return CurseAttack::HOMING;
    default: return CurseAttack::BOLT;
    }
}

// DODGE and NONE fall to 0 because neither uses the curse timer; the kit decides when a dodge is
// over.
double EnemyBossCursedSpirit::_windup_of(CurseAttack k) const {
    switch (k) {
    case CurseAttack::BOLT: return bolt_windup_sec;
    case CurseAttack::NOVA: return nova_windup_sec;
    case CurseAttack::RAIN: return rain_windup_sec;
    case CurseAttack::GROUND: return ground_windup_sec;
    case CurseAttack::SPIRAL: return spiral_windup_sec;
    case CurseAttack::LANCE: return lance_windup_sec;
    case CurseAttack::WALL: return wall_windup_sec;
    case CurseAttack::HOMING: return homing_windup_sec;
    case CurseAttack::ULTIMATE: return ultimate_windup_sec;
    default: return 0.0;
    }
}

double EnemyBossCursedSpirit::_recover_of(CurseAttack k) const {
    switch (k) {
    case CurseAttack::BOLT: return bolt_recover_sec;
    case CurseAttack::NOVA: return nova_recover_sec;
    case CurseAttack::RAIN: return rain_recover_sec;
    case CurseAttack::GROUND: return ground_recover_sec;
    case CurseAttack::SPIRAL: return spiral_recover_sec;
    case CurseAttack::LANCE: return lance_recover_sec;
    case CurseAttack::WALL: return wall_recover_sec;
    case CurseAttack::HOMING: return homing_recover_sec;
    case CurseAttack::ULTIMATE: return ultimate_recover_sec;
    default: return 0.0;
    }
}

double EnemyBossCursedSpirit::_cooldown_of(CurseAttack k) const {
    switch (k) {
    case CurseAttack::BOLT: return bolt_cooldown;
    case CurseAttack::NOVA: return nova_cooldown;
    case CurseAttack::RAIN: return rain_cooldown;
    case CurseAttack::GROUND: return ground_cooldown;
    case CurseAttack::SPIRAL: return spiral_cooldown;
    case CurseAttack::LANCE: return lance_cooldown;
    case CurseAttack::WALL: return wall_cooldown;
    case CurseAttack::HOMING: return homing_cooldown;
    case CurseAttack::ULTIMATE: return ultimate_recover_sec + 2.0;
    default: return 0.0;
    }
}

void EnemyBossCursedSpirit::_enter_state_attack() {
    BossConventions::play_alert_pop(*this, alert_tween_sec);
    _curse_kind = _pick_curse_attack();
    update_facing_direction();
    if (_curse_kind == CurseAttack::DODGE) {
        attack_cooldown = dodge_recover_cooldown;
        _attack_kind = AttackKind::DODGE;
        _attack_phase = AttackPhase::DODGE_SLIDE;
        _kit._begin_dodge_slide();
        if (animation_player != nullptr && animation_player->has_animation("shift")) animation_player->play("shift");
        return;
    }
    // Curses run on _curse_kind and _curse_phase. The other pair is cleared so that nothing is
    // left over from an earlier dodge.
    _attack_kind = AttackKind::NONE;
    _attack_phase = AttackPhase::NONE;
    if (_curse_kind == CurseAttack::ULTIMATE) {
        _ultimate_used = true;
        _ultimate_invincible = true;
        // Counts all batches as launched, so _update_ultimate fires nothing during the wind-up.
        // _execute_ultimate sets the count back to 0 once there are shots to send.
        _ultimate_batches_launched = ULTIMATE_BATCHES;
    }
    _curse_phase = CursePhase::WINDUP;
    _curse_timer = _windup_of(_curse_kind);
    attack_cooldown = _cooldown_of(_curse_kind);
    if (animation_player != nullptr)
        animation_player->play(animation_player->has_animation("confused") ? "confused" : "idle");
}

void EnemyBossCursedSpirit::_update_state_attack(double delta) {
    update_attack_cooldown(delta);
    _kit.tick_dodge_cooldown(delta);
    switch (_curse_kind) {
    case CurseAttack::DODGE:
        // A phase other than the slide leaves nothing to wait for, so the attack ends at once
        // instead of hanging.
        if (_attack_phase != AttackPhase::DODGE_SLIDE || _kit._update_dodge_attack(delta)) {
            BossConventions::set_anim_speed(*this, 1.0);
            _finish();
        }
        return;
    case CurseAttack::ULTIMATE: _update_ultimate(delta); return;
    case CurseAttack::NONE: _finish(); return;
    default: _update_curse(delta); return;
    }
}

void EnemyBossCursedSpirit::_finish() {
    BossConventions::set_anim_speed(*this, 1.0);
    if (BossConventions::has_target(*this) && distance_to_player() <= aggro_range)
        switch_state(State::CHASE);
    else
        switch_state(State::IDLE);
}

void EnemyBossCursedSpirit::exit_attack_state() {
    // _play_attack_animation may have raised the speed, and the next walk or idle clip would run
    // too fast if it stayed.
    BossConventions::set_anim_speed(*this, 1.0);
    update_facing_direction();
    BossConventions::play_alert_shrink(*this, 0.2);
}

// One timer serves both phases: the end of the wind-up fires the attack and loads the recovery,
// and the end of the recovery leaves the state. At most one step is taken a frame, so even a
// recovery of zero ends a frame after the attack.
void EnemyBossCursedSpirit::_update_curse(double delta) {
    set_velocity(Vector2());
    update_facing_direction();
    _curse_timer -= delta;
    if (_curse_timer > 0.0) return;
    if (_curse_phase == CursePhase::WINDUP) {
        _execute(_curse_kind);
        _curse_phase = CursePhase::RECOVER;
        _curse_timer = _recover_of(_curse_kind);
        return;
    }
    _finish();
}

void EnemyBossCursedSpirit::_play_attack_animation(double duration_sec) {
    if (animation_player == nullptr) return;
    if (!animation_player->has_animation("attack")) {
        if (animation_player->has_animation("idle")) animation_player->play("idle");
        return;
    }
    animation_player->play("attack");
    const double length = animation_player->get_animation("attack")->get_length();
    // Speeds a clip up to fit the time given but never slows it: 0.7 s of animation in 0.35 s
    // plays at 2, while a 0.3 s clip stays at 1.
    animation_player->set_speed_scale(duration_sec > 0.0 ? std::max(1.0, length / duration_sec) : 1.0);
}

// ---------------------------------------------------------------------------------------------- the eight attacks
Vector2 EnemyBossCursedSpirit::_facing_fallback() const {
    return Vector2(visuals != nullptr && visuals->get_scale().x < 0.0f ? -1.0f : 1.0f, 0.0f);
}

Vector2 EnemyBossCursedSpirit::_aim_direction(double lead) {
    // Aims from the hand to where the target is expected after lead seconds. If the two points
    // meet there is nothing to normalize, and the side the boss faces is used.
    const Vector2 d = BossConventions::predict_target_position(*this, lead) - BossConventions::hand_position(*this);
    return d.length_squared() <= 0.0001f ? _facing_fallback() : d.normalized();
}

int64_t EnemyBossCursedSpirit::_damage_for(double mult) const {
    // Rounds to the nearest whole number with a floor of 1, so a tiny multiplier still hurts: 28 *
    // 0.6 = 16.8 becomes 17. A NaN or infinite multiplier counts as 1.
    return std::max<int64_t>(1, std::llround(double(attack_damage) * (std::isfinite(mult) ? mult : 1.0)));
}

void EnemyBossCursedSpirit::_execute(CurseAttack kind) {
    const bool has_player = BossConventions::has_target(*this);
    // Only the nova goes ahead without a target. Other kinds do nothing then, though the caller
    // still goes through their recovery.
    if (kind != CurseAttack::NOVA && !has_player) return;
    const Vector2 centre = get_global_position();
    switch (kind) {
    case CurseAttack::BOLT: {
        update_facing_direction();
        const Vector2 base = _aim_direction(bolt_lead_sec);
        const int64_t n = clamp_count(bolt_count, 1, 12);
        const double s = Math::deg_to_rad(bolt_spread_deg);
        for (int64_t i = 0; i < n; ++i) {
            // Spreads the bolts evenly round the aim: 5 bolts over 40 degrees leave at -20, -10,
            // 0, 10 and 20.
            const double t = n > 1 ? double(i) / double(n - 1) : 0.0;
            _spawn_curse_projectile(base.rotated(float(-s / 2.0 + s * t)), bolt_speed, _damage_for(bolt_damage_mult));
        }
        _play_attack_animation(0.35);
        return;
    }
    case CurseAttack::NOVA: {
        const int64_t n = clamp_count(nova_count, 3, 48);
        // A random start angle moves the gaps from cast to cast, so no spot round the boss stays
        // clear each time. Twelve shots would stand 30 degrees apart.
        const double a0 = randf_range(0.0, Math::TAU);
        for (int64_t i = 0; i < n; ++i)
            _spawn_curse_projectile(unit_at(a0 + Math::TAU * double(i) / double(n)), nova_speed,
                                    _damage_for(nova_damage_mult), centre);
        _play_attack_animation(0.5);
        return;
    }
    case CurseAttack::RAIN: {
        const Vector2 c = get_player()->get_global_position();
        const int64_t n = clamp_count(rain_count, 1, 40);
        for (int64_t i = 0; i < n; ++i) {
            // Each shot starts at a random x on a line above the player but aims at the point
            // where the player stands now, so the shots converge there instead of falling side by
            // side.
            const Vector2 from(c.x + float(randf_range(-rain_spread, rain_spread)), c.y - float(rain_height));
            Vector2 d = c - from;
            // With neither height nor spread, start and goal are the same point; the shot then
            // goes straight down.
            if (d.length_squared() <= 0.0001f) d = Vector2(0.0f, 1.0f);
            // A start at exactly the zero vector would read as "the hand point": nudge it.
            _spawn_curse_projectile(d, rain_speed, _damage_for(rain_damage_mult),
                                    from.length_squared() == 0.0f ? Vector2(0.001f, 0.0f) : from);
        }
        _play_attack_animation(0.5);
        return;
    }
    case CurseAttack::GROUND: {
        const Vector2 c = get_player()->get_global_position();
        const int64_t n = clamp_count(ground_count, 1, 6);
        for (int64_t i = 0; i < n; ++i) {
            Vector2 at = c;
            // The first circle stays on the player, the second goes one offset to the right, the
            // third to the left and half an offset lower. From the fourth on the place is random
            // in a square round the player.
            if (i == 1) at = c + Vector2(float(ground_offset), 0.0f);
            if (i == 2) at = c + Vector2(float(-ground_offset), float(0.5 * ground_offset));
            if (i > 2)
                at = c + Vector2(float(randf_range(-ground_offset, ground_offset)),
                                 float(randf_range(-ground_offset, ground_offset)));
            _spawn_curse_ground(at, ground_damage_mult);
        }
        _play_attack_animation(0.5);
        return;
    }
    case CurseAttack::SPIRAL: {
        update_facing_direction();
        const double base = double(_aim_direction(0.5 * bolt_lead_sec).angle());
        // At least one arm is needed, since the arm count divides below.
        const int64_t n = clamp_count(spiral_count, 3, 60), k = clamp_count(spiral_arms, 1, 8);
        const double w = Math::deg_to_rad(spiral_twist_deg);
        // Shots are dealt to the arms in turn, and each full round twists on by w. With 3 arms and
        // 15 degrees, i = 7 falls on arm 1 in round 2, at 120 + 30 = 150 degrees from the aim.
        // They all leave in the same frame.
        for (int64_t i = 0; i < n; ++i)
            _spawn_curse_projectile(unit_at(base + double(i % k) * Math::TAU / double(k) + double(i / k) * w),
                                    spiral_speed, _damage_for(spiral_damage_mult));
        _play_attack_animation(0.5);
        return;
    }
    case CurseAttack::LANCE: {
        update_facing_direction();
        const Vector2 d = _aim_direction(bolt_lead_sec);
        const Vector2 hand = BossConventions::hand_position(*this);
        const int64_t n = clamp_count(lance_count, 1, 16);
        for (int64_t i = 0; i < n; ++i) {
            // Lines the shots up behind the hand along the aim, so that they pass one after
            // another: with a spacing of 20 the third starts 40 px back.
            Vector2 at = hand - d * float(double(i) * lance_spacing);
            if (at.length_squared() == 0.0f) at = Vector2(0.001f, 0.0f);
            _spawn_curse_projectile(d, lance_speed, _damage_for(lance_damage_mult), at);
        }
        _play_attack_animation(0.4);
        return;
    }
    case CurseAttack::WALL: {
        const Vector2 c = get_player()->get_global_position();
        Vector2 to = c - centre;
        to = to.length_squared() <= 0.0001f ? _facing_fallback() : to.normalized();
        // At right angles to the line from boss to player, so the row of circles lies across it.
        const Vector2 p(-to.y, to.x);
        const int64_t n = clamp_count(wall_count, 1, 12);
        const double g = std::max(1.5 * ground_radius, 60.0);
        for (int64_t i = 0; i < n; ++i) {
            const double t = n > 1 ? double(i) / double(n - 1) : 0.0;
            // Centres the row on the player: a ground radius of 72 gives a step of 108, so 3
            // circles sit at -108, 0 and 108. A single circle lands on the player, as both terms
            // are 0.
            _spawn_curse_ground(c + p * float(-g * double(n - 1) / 2.0 + g * double(n - 1) * t), wall_damage_mult);
        }
        _play_attack_animation(0.5);
        return;
    }
    case CurseAttack::HOMING: {
        update_facing_direction();
        const int64_t n = clamp_count(homing_count, 1, 16);
        const double a0 = randf_range(0.0, Math::TAU);
        // Starts as a ring like the nova; only the turn rate, converted to radians, makes the
        // shots curve in. The spawner passes it on to a CurseProjectile only.
        for (int64_t i = 0; i < n; ++i)
            _spawn_curse_projectile(unit_at(a0 + Math::TAU * double(i) / double(n)), homing_speed,
                                    _damage_for(homing_damage_mult), centre, Math::deg_to_rad(homing_turn_rate_deg));
        _play_attack_animation(0.5);
        return;
    }
    default: return;
    }
}

// ---------------------------------------------------------------------------------------------- the ultimate
void EnemyBossCursedSpirit::_update_ultimate(double delta) {
    set_velocity(Vector2());
    // Cleared each frame so that no knockback pushes the boss away while it casts.
    pushback_force = Vector2();
    update_facing_direction();
    _curse_timer -= delta;
    // Batches leave only while this method runs, so ultimate_recover_sec has to cover
    // (ULTIMATE_BATCHES - 1) * ULTIMATE_BATCH_GAP_SEC, or the last ones are never sent.
    if (_ultimate_batches_launched < ULTIMATE_BATCHES) {
        _ultimate_batch_timer -= delta;
        while (_ultimate_batch_timer <= 0.0 && _ultimate_batches_launched < ULTIMATE_BATCHES) {
            _launch_ultimate_batch();
            // Adding the gap instead of resetting to it keeps the rhythm over uneven frames; after
            // a long frame the loop sends several batches at once.
            _ultimate_batch_timer += ULTIMATE_BATCH_GAP_SEC;
        }
    }
    if (_curse_phase == CursePhase::WINDUP) {
        const double q = 0.5 + 0.5 * std::sin(0.012 * double(Time::get_ticks_msec()));
        // Pulses between the curse tint at q = 1 and plain white at q = 0.
        if (visuals != nullptr) visuals->set_modulate(CURSE_TINT.lerp(Color(1, 1, 1, 1), float(1.0 - q)));
        if (_curse_timer > 0.0) return;
        _execute_ultimate();
        _curse_phase = CursePhase::RECOVER;
        _curse_timer = ultimate_recover_sec;
        return;
    }
    if (_curse_timer > 0.0) return;
    _ultimate_invincible = false;
    if (visuals != nullptr) visuals->set_modulate(Color(1, 1, 1, 1));
    _finish();
}

void EnemyBossCursedSpirit::_execute_ultimate() {
    if (visuals != nullptr) visuals->set_modulate(Color(1, 1, 1, 1));
    const int64_t m = clamp_count(ultimate_ground_count, 1, 12);
    // The circles form an even ring round the boss, not round the player: radius 72 with a
    // multiplier of 2 puts their centres 184 px out.
    const double R = ground_radius * ultimate_ground_radius_mult + 40.0;
    for (int64_t i = 0; i < m; ++i)
        _spawn_curse_ground(get_global_position() + unit_at(Math::TAU * double(i) / double(m)) * float(R),
                            ground_damage_mult);
    // Worked out once here, so the later batches deal the same damage as the first.
    _ultimate_damage = _damage_for(ultimate_damage_mult);
    _ultimate_shots.clear();
    const int64_t nn = clamp_count(ultimate_nova_count, 8, 72), ns = clamp_count(ultimate_spiral_count, 3, 60);
    const double a0 = randf_range(0.0, Math::TAU), a1 = randf_range(0.0, Math::TAU);
    for (int64_t i = 0; i < nn; ++i)
        _ultimate_shots.push_back({unit_at(a0 + Math::TAU * double(i) / double(nn)), 0.9 * nova_speed});
    // The extra 14 degrees add up from shot to shot: 20 shots step by 18 + 14 = 32 degrees and so
    // wind almost twice round the boss.
    for (int64_t i = 0; i < ns; ++i)
        _ultimate_shots.push_back(
            {unit_at(a1 + Math::TAU * double(i) / double(ns) + double(i) * Math::deg_to_rad(14.0)),
             1.1 * spiral_speed});
    // Shuffles from the back, filling each slot from the entries not yet placed. Ring and spiral
    // shots get mixed, so a batch flies in scattered directions instead of sweeping round in
    // order.
    for (size_t i = _ultimate_shots.size(); i > 1; --i)
        std::swap(_ultimate_shots[i - 1], _ultimate_shots[size_t(randi_range(0, int64_t(i) - 1))]);
    // Rounds up so that the batches cover each shot: 132 shots in, say, 10 batches make 14 a
    // batch, with 6 left for the last.
    _ultimate_batch_size = (_ultimate_shots.size() + ULTIMATE_BATCHES - 1) / ULTIMATE_BATCHES;
    _ultimate_batches_launched = 0;
    _ultimate_batch_timer = 0.0;
    _launch_ultimate_batch();
    // The first batch has just gone out, so the next one waits a full gap.
    _ultimate_batch_timer = ULTIMATE_BATCH_GAP_SEC;
    _play_attack_animation(0.6);
}

void EnemyBossCursedSpirit::_launch_ultimate_batch() {
    const size_t from = size_t(_ultimate_batches_launched) * _ultimate_batch_size;
    // With few shots the rounding can use them up early. A batch past the end then sends nothing
    // but still counts as launched, so the sequence ends as usual.
    const size_t to = std::min(_ultimate_shots.size(), from + _ultimate_batch_size);
    const Vector2 centre = get_global_position();
    for (size_t i = from; i < to; ++i)
        _spawn_curse_projectile(_ultimate_shots[i].dir, _ultimate_shots[i].speed, _ultimate_damage,
                                centre.length_squared() == 0.0f ? Vector2(0.001f, 0.0f) : centre);
    ++_ultimate_batches_launched;
}

// ---------------------------------------------------------------------------------------------- spawners
int EnemyBossCursedSpirit::live_curse_projectiles() {
    int n = 0;
    for (ObjectID id : _curse_projectiles)
        if (auto* p = dynamic_cast<Node*>(ObjectDB::get_instance(id)); p != nullptr && !p->is_queued_for_deletion())
            ++n;
    return n;
}

void EnemyBossCursedSpirit::_spawn_curse_projectile(Vector2 dir, double shot_speed, int64_t damage, Vector2 spawn,
                                                    double homing) {
    if (projectile_scene.empty()) return;
    Node* parent = get_parent();
    if (parent == nullptr) return;
    // Forget shots already gone, then make room by ending the oldest.
    auto gone = [](ObjectID id) {
        auto* p = dynamic_cast<Node*>(ObjectDB::get_instance(id));
        return p == nullptr || p->is_queued_for_deletion();
    };
    _curse_projectiles.erase(std::remove_if(_curse_projectiles.begin(), _curse_projectiles.end(), gone),
                             _curse_projectiles.end());
    // New shots join at the back, so the front is the oldest. A cap of 0 or below means no limit.
    if (max_curse_projectiles > 0)
        while (int64_t(_curse_projectiles.size()) >= max_curse_projectiles) {
            if (auto* oldest = dynamic_cast<Node*>(ObjectDB::get_instance(_curse_projectiles.front())))
                oldest->queue_free();
            _curse_projectiles.erase(_curse_projectiles.begin());
        }
    // A direction that is not finite or has almost no length cannot be normalized; such a shot
    // flies to the right.
    if (!std::isfinite(dir.x) || !std::isfinite(dir.y) || dir.length_squared() <= 0.0001f) dir = Vector2(1.0f, 0.0f);
    const Vector2 at = spawn.length_squared() == 0.0f ? BossConventions::hand_position(*this) : spawn;
    // The unique_ptr owns the node until add_child takes it over, so an early return destroys it.
    std::unique_ptr<Node> made = SceneRegistry::instantiate(projectile_scene);
    auto* shot = dynamic_cast<Node2D*>(made.get());
    if (shot == nullptr) return;
    if (auto* ep = dynamic_cast<EnemyProjectile*>(shot)) {
        ep->set_source_enemy(this);
        ep->direction = dir.normalized();
        ep->damage = damage;
        ep->speed = shot_speed;
    }
    if (auto* cp = dynamic_cast<CurseProjectile*>(shot)) cp->homing_turn_rate = homing;
    shot->add_to_group(CurseProjectile::GROUP);
    // Placed before the add so that the shot does not enter the tree at the origin, and again in
    // global terms after it, because the parent may have a transform of its own.
    shot->set_position(at);
    auto* added = static_cast<Node2D*>(parent->add_child(std::move(made)));
    added->set_global_position(at);
    // Keeps the id instead of a pointer: the shot can be freed elsewhere, and the lookups above
    // treat an id with no node as gone.
    _curse_projectiles.push_back(added->get_instance_id());
}

void EnemyBossCursedSpirit::_spawn_curse_ground(Vector2 position, double damage_mult) {
    if (curse_ground_scene.empty()) return;
    // The negated test also catches NaN, which then falls back to the ground multiplier.
    if (!(damage_mult > 0.0)) damage_mult = ground_damage_mult;
    Node* parent = get_parent();
    if (parent == nullptr) return;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(curse_ground_scene);
    auto* circle = dynamic_cast<CurseGroundHazard*>(made.get());
    if (circle == nullptr) return;
    // Has to run before add_child, as the circle works out its lifetime and glow size on entering
    // the tree.
    circle->setup(std::min(ground_radius, CURSE_GROUND_MAX_RADIUS), ground_fuse_sec, ground_active_sec,
                  ground_damage_per_tick, ground_tick_interval, _damage_for(damage_mult));
    // Counts before the new circle joins the group, so it can neither count nor remove itself.
    // Circles already on their way out are skipped, and at the cap one is removed: the first live
    // one the group lists. The group is shared, so circles placed by others count too.
    if (max_curse_ground_hazards > 0 && is_inside_tree()) {
        int64_t live = 0;
        Node* oldest = nullptr;
        for (Node* n : get_tree()->get_nodes_in_group(CurseGroundHazard::GROUP)) {
            if (n->is_queued_for_deletion()) continue;
            if (oldest == nullptr) oldest = n;
            ++live;
        }
        if (live >= max_curse_ground_hazards && oldest != nullptr) oldest->queue_free();
    }
    circle->add_to_group(CurseGroundHazard::GROUP);
    circle->set_position(position);
    auto* added = static_cast<Node2D*>(parent->add_child(std::move(made)));
    added->set_global_position(position);
}
