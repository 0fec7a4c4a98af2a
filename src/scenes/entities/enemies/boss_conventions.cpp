/*
 * Supplies the shared building blocks for bosses: scaling by depth, aiming, wind-ups, dashes,
 * swings, projectiles, and jumps with their landing effect. Scaling turns tuning values into
 * bounded factors first and then applies them to speed, damage, loot and health. The movement
 * helpers are called once per frame with timers owned by the caller, and their return value says
 * when a phase ends or, for a swing, that it still runs. A jump must go through begin, then step
 * until it answers true, since begin removes obstacle collision and the last step restores it.
 */
#include "src/scenes/entities/enemies/boss_conventions.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_frames.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_windup.hpp"

static_assert(Enemy::ENVIRONMENT_COLLISION_MASK == 4, "BossJumpFlight::mask_backup starts at the environment bit");

namespace {

constexpr double CEILING = EnemyDamageScaling::MAX_DAMAGE_MULTIPLIER;

// std::clamp lets NaN through, so tuning values are made finite before they are clamped.
double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// 1 + steps x rate, finite and within 1 .. the ceiling for a non-negative rate (a negative rate shrinks
// towards 0 but never below it).
double linear_factor(int64_t steps, double rate) {
    rate = finite_or(rate, 0.0);
    // For example, 4 steps at 0.25 give 2.0, while 4 steps at -0.3 give -0.2, which is clamped to
    // 0.
    const double v = 1.0 + double(steps) * rate;
    if (!std::isfinite(v)) return rate >= 0.0 ? CEILING : 0.0;
    return std::clamp(v, 0.0, CEILING);
}

} // namespace

// The first call fixes the unscaled speed, at least 1; later calls change nothing, since a
// positive base marks it as registered.
void BossDashSpeed::register_base() {
    if (base > 0.0) return;
    base = std::max(1.0, finite_or(speed, 1.0));
}

double BossDashSpeed::effective() {
    register_base();
    // The caps are applied again on reading, so they hold even if speed was assigned directly.
    return std::min(speed, std::min(max_speed, base * Enemy::MAX_MOVE_SPEED_MULT));
}

void BossDashSpeed::multiply(double mult) {
    register_base();
    if (!std::isfinite(mult)) return;
    // The cap comes from the base and not from the current speed, so repeated multiplication
    // cannot climb past it. The cap is applied after the minimum of 1 and therefore wins when the
    // two conflict.
    const double cap = std::min(max_speed, base * Enemy::MAX_MOVE_SPEED_MULT);
    speed = std::min(std::max(1.0, speed * mult), cap);
}

namespace BossConventions {

BossDepthFactors depth_factors(const BossDepthScaling& t, int64_t depth) {
    BossDepthFactors f;
    // Depth 1 is the unscaled level, and zero or negative depths count as 1. Depth 5 means 4
    // steps: a health rate of 0.1 gives 1.4, and a depth_hp_mult of 2 makes it 2.8, as long as the
    // ceiling is not lower.
    f.depth = std::max<int64_t>(1, depth);
    f.steps = f.depth - 1;
    f.health = std::clamp(finite_or(t.depth_hp_mult, 1.0) * linear_factor(f.steps, t.health_multiplier_per_depth), 0.0,
                          CEILING);
    // Damage follows the shared enemy curve with its late-game pivot instead of the linear factor
    // used for the other values.
    const double dmg = EnemyDamageScaling::damage_multiplier(
        double(f.steps), t.damage_multiplier_per_depth, double(t.damage_late_game_pivot), t.damage_late_game_accel);
    f.damage = std::clamp(finite_or(t.depth_damage_mult, 1.0) * finite_or(dmg, 1.0), 0.0, CEILING);
    f.speed = linear_factor(f.steps, t.speed_multiplier_per_depth);
    f.cooldown_divisor = linear_factor(f.steps, t.attack_cooldown_speed_multiplier_per_depth);
    return f;
}

double scale_cooldown(double value, double divisor, double floor) {
    // The negated comparison also catches NaN; such a divisor leaves the value untouched, without
    // applying the floor.
    if (!(divisor > 0.0) || !std::isfinite(divisor)) return value;
    // 3 s with divisor 1.5 becomes 2 s. The floor also lifts a value that was already below it.
    return std::max(floor, value / divisor);
}

void scale_windup(double& min_sec, double& max_sec, double divisor, double min_floor, double max_floor) {
    min_sec = scale_cooldown(min_sec, divisor, min_floor);
    max_sec = scale_cooldown(max_sec, divisor, max_floor);
    // Separate floors can cross the pair: 0.6 and 0.8 with divisor 2 and floors 0.5 and 0.3 give
    // 0.5 and 0.4, so the maximum is raised to 0.5 to keep a valid range for start_windup.
    if (max_sec < min_sec) max_sec = min_sec;
}

BossDepthFactors scale_dashing_boss(Enemy& boss, const BossDepthScaling& tuning, int64_t depth, int64_t loot_bonus,
                                    BossDashSpeed& charge, BossDashSpeed* jump) {
    // Bases are registered before anything is multiplied, so the speed caps refer to the unscaled
    // boss.
    boss.register_base_move_speed();
    charge.register_base();
    if (jump != nullptr) jump->register_base();
    const BossDepthFactors f = depth_factors(tuning, depth);
    charge.multiply(f.speed);
    if (jump != nullptr) jump->multiply(f.speed);
    apply_common_scaling(boss, tuning, f, loot_bonus);
    return f;
}

void scale_dash_timing(double divisor, double& cooldown, double cooldown_floor, double& windup_min, double& windup_max,
                       double windup_min_floor, double windup_max_floor) {
    cooldown = scale_cooldown(cooldown, divisor, cooldown_floor);
    scale_windup(windup_min, windup_max, divisor, windup_min_floor, windup_max_floor);
}

HealthComponent* find_health_component(Enemy& boss) {
    // The boss's own member comes first; the search among direct children serves a boss where it
    // is null.
    if (boss.health_component != nullptr) return boss.health_component;
    return dynamic_cast<HealthComponent*>(boss.find_child(HealthComponent::NODE_NAME, false));
}

HitArea2D* find_melee_hit_area(Enemy& boss) {
    if (boss.hit_area != nullptr) return boss.hit_area;
    return dynamic_cast<HitArea2D*>(boss.find_child("HitArea2D", true));
}

void set_hit_damage(HitArea2D* area, int64_t damage) {
    if (area != nullptr) area->set_damage(damage);
}

void sync_hit_damage(Enemy& boss, HitArea2D* charge_area, int64_t damage) {
    set_hit_damage(find_melee_hit_area(boss), damage);
    set_hit_damage(charge_area, damage);
}

void set_hit_active(HitArea2D* area, bool on) {
    if (area != nullptr) area->enabled(on);
}

// The factors multiply the boss's present values, so calling this twice on one boss compounds
// scale, speed, damage and health.
void apply_common_scaling(Enemy& boss, const BossDepthScaling& t, const BossDepthFactors& f, int64_t loot_bonus) {
    const double vs = t.visual_scale;
    if (std::isfinite(vs) && vs > 0.0 && !Math::is_equal_approx(vs, 1.0, 0.001))
        boss.set_scale(boss.get_scale() * float(vs));
    boss.multiply_move_speed(f.speed);
    boss.attack_damage = EnemyDamageScaling::scale_stat(boss.attack_damage, f.damage);
    // b x bonus in doubles first: a huge depth saturates instead of wrapping.
    const double extra = double(f.steps) * double(loot_bonus);
    // Converting a double outside the int64 range is undefined, so the limits are compared before
    // the cast.
    const int64_t add = extra >= double(EnemyDamageScaling::MAX_SCALED_STAT)    ? EnemyDamageScaling::MAX_SCALED_STAT
                        : extra <= -double(EnemyDamageScaling::MAX_SCALED_STAT) ? -EnemyDamageScaling::MAX_SCALED_STAT
                                                                                : int64_t(extra);
    // A negative bonus cannot take the drop below one coin: 3 coins, 4 steps and a bonus of -1 sum
    // to -1 and end at 1.
    boss.coin_drop_amount = std::max<int64_t>(1, EnemyDamageScaling::add_stat(boss.coin_drop_amount, add));
    // A health factor of 0 skips the whole step, leaving the boss's health as it was.
    if (HealthComponent* hc = find_health_component(boss); hc != nullptr && f.health > 0.0) {
        const int64_t max_hp = EnemyDamageScaling::scale_stat(hc->get_max_health(), f.health);
        hc->set_max_health(max_hp);
        // Current health is set to the new maximum, so scaling also refills a wounded boss.
        hc->set_current_health(max_hp);
        if (boss.is_set_up() && boss.health_bar != nullptr) boss.health_bar->setup_health_bar(double(max_hp));
    }
}

void play_alert_pop(Enemy& boss, double sec) { EnemyWindup::pop_alert(boss, sec); }

void play_alert_shrink(Enemy& boss, double sec) { EnemyWindup::shrink_alert(boss, sec); }

bool has_target(Enemy& boss) {
    Node2D* p = boss.get_player();
    return p != nullptr && !p->is_queued_for_deletion();
}

bool can_engage(Enemy& boss, double reach) {
    // The target is checked before distance and sight are asked for; a boss exactly at reach may
    // engage.
    if (boss.attack_cooldown > 0.0 || !has_target(boss)) return false;
    return boss.distance_to_player() <= reach && boss.can_see_player();
}

void face_target(Enemy& boss, bool turn_hit_area) {
    if (!has_target(boss) || boss.visuals == nullptr) return;
    const Vector2 target = boss.get_player()->get_global_position();
    // A target at the same x counts as being on the right.
    const float facing = target.x >= boss.get_global_position().x ? -1.0f : 1.0f;
    boss.visuals->set_scale({facing, 1.0f});
    if (boss.is_elite()) boss._apply_elite_body_sprite_scale(facing);
    if (turn_hit_area && boss.hit_area != nullptr)
        boss.hit_area->set_rotation((target - boss.get_global_position()).angle());
}

Vector2 predict_target_position(Enemy& boss, double lead_sec) {
    if (!has_target(boss)) return boss.get_global_position();
    Node2D* p = boss.get_player();
    const Vector2 at = p->get_global_position();
    // A target that is no CharacterBody2D, or that stands still, is aimed at where it is.
    auto* body = dynamic_cast<CharacterBody2D*>(p);
    if (body == nullptr) return at;
    const Vector2 v = body->get_velocity();
    if (v.length_squared() <= 0.0f) return at;
    // The lead is limited to 0.35 s: for a target moving at 200 per second, a requested 0.5 s aims
    // 70 units ahead and not 100.
    const double lead = std::clamp(finite_or(lead_sec, 0.0), 0.0, 0.35);
    return at + v * float(lead);
}

void play_windup_animation(Enemy& boss, const std::string& name, double windup_sec) {
    AnimationPlayer* anim = boss.animation_player;
    if (anim == nullptr) return;
    // Without the clip the boss idles, but start_windup still returns its random length, so the
    // wind-up lasts as long as with the clip.
    if (!anim->has_animation(name)) {
        if (anim->has_animation("idle")) anim->play("idle");
        return;
    }
    anim->play(name);
    if (windup_sec > 0.0) {
        const double length = anim->get_animation(name)->get_length();
        // The clip is sped up to fit but not slowed down: 1.2 s in a 0.6 s wind-up plays at 2,
        // while 0.5 s in 0.8 s plays at 1 and ends early. The rate stays on the player until
        // something sets it again.
        anim->set_speed_scale(std::max(1.0, length / windup_sec));
    }
}

double start_windup(Enemy& boss, double cooldown, double min_sec, double max_sec, const std::string& clip) {
    // The cooldown starts together with the wind-up, so the wind-up's time counts towards it.
    boss.attack_cooldown = cooldown;
    const double length = randf_range(min_sec, max_sec);
    play_windup_animation(boss, clip, length);
    return length;
}

} // namespace BossConventions

namespace BossConventions {

Vector2 hand_position(Enemy& boss) {
    // The pivot must be in the tree for its global position to be usable; otherwise the boss's own
    // position serves.
    if (auto* hand = dynamic_cast<Node2D*>(boss.find_child("HandPivot", true));
        hand != nullptr && hand->is_inside_tree())
        return hand->get_global_position();
    return boss.get_global_position();
}

Node2D* fire_shot(Enemy& boss, const std::string& scene, Vector2 from, Vector2 dir, int64_t damage, double speed) {
    if (scene.empty()) return nullptr;
    Node* parent = boss.get_parent();
    if (parent == nullptr) return nullptr;
    // A direction that is not finite or is nearly zero cannot be normalised usefully, so the shot
    // goes right.
    if (!std::isfinite(dir.x) || !std::isfinite(dir.y) || dir.length_squared() <= 0.0001f) dir = Vector2(1.0f, 0.0f);
    dir = dir.normalized();
    std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
    auto* shot = dynamic_cast<Node2D*>(made.get());
    // The unique_ptr still owns the instance here, so a scene whose root is no Node2D is destroyed
    // on this return.
    if (shot == nullptr) return nullptr;
    // Source, direction, damage and speed are set before add_child, so code that runs when the
    // shot enters the tree already sees them.
    if (auto* ep = dynamic_cast<EnemyProjectile*>(shot)) ep->set_source_enemy(&boss);
    if (auto* p = dynamic_cast<Projectile*>(shot)) {
        p->direction = dir;
        p->damage = damage;
        // A negative or non-finite speed keeps the speed the scene came with.
        if (std::isfinite(speed) && speed >= 0.0) p->speed = speed;
    }
    shot->set_position(from);
    auto* added = static_cast<Node2D*>(parent->add_child(std::move(made)));
    // The position set before was relative to the parent; this corrects it when the parent itself
    // is moved, scaled or rotated.
    added->set_global_position(from);
    return added;
}

Node2D* add_hand_pivot(Enemy& boss, Vector2 at) {
    // Under Visuals the pivot is mirrored together with the sprite when face_target flips it;
    // without that node it hangs on the boss.
    auto* vis = dynamic_cast<Node2D*>(boss.find_child("Visuals", false));
    Node* host = vis != nullptr ? static_cast<Node*>(vis) : static_cast<Node*>(&boss);
    auto* hand = host->make_child<Node2D>();
    hand->set_name("HandPivot");
    hand->set_position(at);
    return hand;
}

HitArea2D* add_charge_hit_area(Enemy& boss, Vector2 at, float radius) {
    auto charge = std::make_unique<HitArea2D>();
    charge->set_name("ChargeHitArea2D");
    charge->set_collision_layer(PhysicsLayers::ENEMY_HITS);
    charge->set_collision_mask(PhysicsLayers::PLAYER_HURT);
    charge->set_position(at);
    auto shape = std::make_unique<CollisionShape2D>();
    shape->set_name("CollisionShape2D");
    auto circle = std::make_shared<CircleShape2D>();
    circle->set_radius(radius);
    shape->set_shape(circle);
    charge->add_child(std::move(shape));
    // The area starts switched off and is turned on by dash_frame for the duration of a dash.
    charge->enabled_immediate(false);
    return boss.add_child(std::move(charge));
}

void BossLandingVfx::build(Enemy& boss, const std::string& art) { build(boss, art, art, BossLandingVfxTiming{}); }

void BossLandingVfx::build(Enemy& boss, const std::string& explosion_art, const std::string& smoke_art,
                           const BossLandingVfxTiming& timing) {
    std::string error;
    Ref<SpriteFrames> blast = SpriteFrames::load_sheet(explosion_art, &error);
    // One path for both effects shares a single loaded sheet.
    Ref<SpriteFrames> dust = smoke_art == explosion_art ? blast : SpriteFrames::load_sheet(smoke_art, &error);
    auto* vis = dynamic_cast<Node2D*>(boss.find_child("Visuals", false));
    // If a sheet or the Visuals node is missing, nothing is created, and start and stop cope with
    // null members.
    if (blast == nullptr || dust == nullptr || vis == nullptr) return;
    auto make = [vis](const Ref<SpriteFrames>& frames, const char* name, const char* anim) {
        auto* sprite = vis->make_child<AnimatedSprite2D>();
        sprite->set_name(name);
        sprite->set_sprite_frames(frames);
        sprite->set_animation(anim);
        sprite->set_visible(false);
        return sprite;
    };
    smoke = make(dust, "SmokeSprite", "smoke");
    explosion = make(blast, "ExplosionSprite", "explosion");
    player = boss.make_child<AnimationPlayer>();
    player->set_name("LandingVfxPlayer");
    auto clip = std::make_shared<Animation>();
    clip->set_length(timing.length);
    AnimatedSprite2D* ex = explosion;
    AnimatedSprite2D* sm = smoke;
    auto step = [](AnimatedSprite2D* s) {
        // The track value is a frame number, with -1 meaning hidden, so one track drives both
        // visibility and picture.
        return [s](const Variant& v) {
            const int f = int(v.as_int());
            s->set_visible(f >= 0);
            if (f >= 0) s->set_frame(f);
        };
    };
    const int t_ex = clip->add_value_track("Visuals/ExplosionSprite", "frame", step(ex));
    const int t_sm = clip->add_value_track("Visuals/SmokeSprite", "frame", step(sm));
    // Frame i gets its key at i times the step: a step of 0.05 puts frames 0, 1 and 2 at 0, 0.05
    // and 0.1 s.
    for (int i = 0; i < timing.explosion_frames; ++i)
        clip->insert_value_key(t_ex, i * timing.explosion_step, Variant(int64_t(i)));
    for (int i = 0; i < timing.smoke_frames; ++i)
        clip->insert_value_key(t_sm, i * timing.smoke_step, Variant(int64_t(i)));
    clip->insert_value_key(t_ex, timing.explosion_hide, Variant(int64_t(-1)));
    // The hiding key lies 0.01 s before the end so that it falls inside the clip.
    clip->insert_value_key(t_sm, timing.length - 0.01, Variant(int64_t(-1)));
    player->add_animation("jump_landing", clip);
}

void BossLandingVfx::set_scale(float s) {
    if (explosion != nullptr) explosion->set_scale({s, s});
    if (smoke != nullptr) smoke->set_scale({s, s});
}

void BossLandingVfx::start(double speed) {
    if (player != nullptr && player->has_animation("jump_landing")) {
        player->set_speed_scale(speed);
        // Stopping first lets a new landing restart a clip that is still running.
        player->stop();
        player->play("jump_landing");
        return;
    }
    // Without the clip two fixed frames are shown, and they remain visible until stop is called.
    if (explosion != nullptr && smoke != nullptr) {
        explosion->set_visible(true);
        explosion->set_frame(2);
        smoke->set_visible(true);
        smoke->set_frame(0);
    }
}

void BossLandingVfx::stop() {
    if (player != nullptr) player->stop();
    if (explosion != nullptr) explosion->set_visible(false);
    if (smoke != nullptr) smoke->set_visible(false);
}

double BossJumpFlight::begin(Enemy& boss, double speed) {
    // A speed of at least 1 keeps the divisions below finite.
    const double s = std::max(1.0, speed);
    const Vector2 here = boss.get_global_position();
    const bool aimed = has_target(boss);
    const Vector2 at = aimed ? boss.get_player()->get_global_position() : here;
    const double flight = double(here.distance_to(at)) / s;
    // The lead is 55 % of the time needed to reach the target's present position: 300 units at
    // speed 600 take 0.5 s, so the aim is 0.275 s ahead.
    const Vector2 landing = aimed ? predict_target_position(boss, flight * 0.55) : here;
    start = here;
    // The flight passes over walls and props; it comes down where the body can stand: the landing
    // brought into the arena, then, when the body would stand in a wall or prop there, the nearest point
    // back along the flight line where it fits.
    target = nearest_free_point_on_line(boss, here, boss._clamp_point_to_arena(landing));
    // The time is computed again for the final landing point, and the minimum of 0.08 s gives even
    // a jump on the spot a short flight.
    duration = std::max(0.08, double(here.distance_to(target)) / s);
    // The mask may change only now, because the landing search above tests against it. The flag
    // prevents a second begin in mid-flight from saving the reduced mask as the backup.
    if (!passes_obstacles) {
        mask_backup = boss.get_collision_mask();
        boss.set_collision_mask(mask_backup & ~Enemy::ENVIRONMENT_COLLISION_MASK);
        passes_obstacles = true;
    }
    return duration;
}

bool BossJumpFlight::step(Enemy& boss, double& timer, double delta, double height) {
    timer -= delta;
    // Progress comes from the caller's timer, which should start at the duration begin returned
    // and count down.
    const double q = std::clamp(1.0 - timer / std::max(0.0001, duration), 0.0, 1.0);
    // Smoothstep eases take-off and landing: a quarter of the time covers about 0.156 of the way,
    // half the time covers half.
    const double e = q * q * (3.0 - 2.0 * q);
    Vector2 at = start + (target - start) * float(e);
    // The position is rebuilt from the start point each step, so a push shifts this frame without
    // adding up.
    if (boss._is_knockback_steering()) at += boss.pushback_force * float(delta);
    boss.set_global_position(at);
    boss._clamp_to_arena();
    boss.set_velocity(Vector2());
    // The arc follows the eased progress, so the highest point is at the middle of the way.
    set_visual_height(boss, float(std::sin(e * Math::PI) * height));
    if (timer > 0.0) return false;
    // Any push offset ends here: the body is put on the chosen free point before its collision
    // with obstacles returns.
    boss.set_global_position(target);
    set_visual_height(boss, 0.0f);
    end_obstacle_pass(boss);
    boss._clamp_to_arena();
    return true;
}

void BossJumpFlight::end_obstacle_pass(Enemy& boss) {
    // Repeated calls do nothing. A flight broken off before its last step needs this call, or the
    // boss keeps ignoring obstacles.
    if (!passes_obstacles) return;
    boss.set_collision_mask(mask_backup);
    passes_obstacles = false;
}

BossLandingFrame landing_frame(Enemy& boss, double& timer, double& elapsed, double delta, double min_sec) {
    BossLandingFrame f;
    boss.set_velocity(Vector2());
    elapsed += delta;
    // hit_off is reported in the frame the timer runs out, not in every later one. With timer 0.2,
    // min_sec 0.4 and delta 0.1, it comes in the second frame and over in the fourth.
    if (timer > 0.0) {
        timer -= delta;
        f.hit_off = timer <= 0.0;
    }
    f.over = elapsed >= min_sec && (timer <= 0.0 || !is_playing(boss, "attack"));
    // The attack clip can end before the timer does, so finishing also asks for the hit area to be
    // switched off.
    if (f.over) f.hit_off = true;
    return f;
}

void set_visual_height(Enemy& boss, float h) {
    // The y axis points down, so a positive height is negated. Just the visuals rise; the body
    // stays at its ground position.
    if (boss.visuals != nullptr) boss.visuals->set_position({0.0f, -h});
}

void set_anim_speed(Enemy& boss, double mult) {
    // The minimum of 0.1 keeps a zero or negative factor from freezing or reversing the clip.
    if (boss.animation_player != nullptr) boss.animation_player->set_speed_scale(std::max(0.1, mult));
}

bool is_playing(Enemy& boss, const char* name) {
    AnimationPlayer* a = boss.animation_player;
    return a != nullptr && a->is_playing() && a->get_current_animation() == name;
}

void arm_attacks(Enemy& boss, HitArea2D* charge_area, int64_t damage, double cooldown) {
    sync_hit_damage(boss, charge_area, damage);
    boss.attack_cooldown = cooldown;
}

void start_swing(Enemy& boss, double cooldown, double anim_speed) {
    boss.attack_cooldown = cooldown;
    if (boss.animation_player != nullptr) boss.animation_player->play("attack");
    // This replaces the playback rate a wind-up may have left on the player.
    set_anim_speed(boss, anim_speed);
}

Vector2 visuals_axis(Enemy& boss) {
    return Vector2(boss.visuals != nullptr && boss.visuals->get_scale().x < 0.0f ? -1.0f : 1.0f, 0.0f);
}

Vector2 aim_dash(Enemy& boss, double lead_sec, float degenerate_sq, Vector2 fallback) {
    Vector2 dir(1.0f, 0.0f);
    if (has_target(boss)) dir = predict_target_position(boss, lead_sec) - boss.get_global_position();
    // Standing almost on the target gives no usable direction, so the caller's fallback is taken.
    // It must not be zero, as it is normalised next.
    if (dir.length_squared() <= degenerate_sq) dir = fallback;
    return dir.normalized();
}

bool dash_frame(Enemy& boss, HitArea2D* charge_area, Vector2 velocity, double& timer, double delta, bool clamp) {
    // During a dash the charge area replaces the melee area; this is repeated each frame, and the
    // frame that ends the dash switches the charge area off.
    set_hit_active(boss.hit_area, false);
    set_hit_active(charge_area, true);
    const bool over = EnemyWindup::dash_step(boss, velocity, timer, delta);
    if (clamp) boss._clamp_to_arena();
    if (over) set_hit_active(charge_area, false);
    return over;
}

bool swing_step(Enemy& boss, double start_sec, double end_sec) {
    boss.set_velocity(Vector2());
    boss.update_facing_direction();
    if (is_playing(boss, "attack")) {
        const double t = boss.animation_player->get_current_animation_position();
        // The window includes its start and excludes its end: with 0.2 and 0.4 the area is on at
        // 0.2 and off at 0.4. These are clip positions, so a faster playback rate shortens the
        // window in real time.
        set_hit_active(boss.hit_area, t >= start_sec && t < end_sec);
        return true;
    }
    // Once the clip has ended or been replaced the area is switched off, so a broken-off swing
    // does not keep hitting.
    set_hit_active(boss.hit_area, false);
    return false;
}

} // namespace BossConventions

namespace BossConventions {

namespace {

constexpr int FREE_POINT_STEPS = 16;

bool can_query_body(Enemy& boss) { return boss.is_inside_tree() && PhysicsWorld2D::for_node(&boss) != nullptr; }

Transform2D body_at(Enemy& boss, Vector2 at) {
    // Rotation and scale are kept, so the query uses the body as it currently is, merely moved.
    Transform2D t = boss.get_global_transform();
    t.origin = at;
    return t;
}

// Whether the body, standing at `at`, overlaps anything of its mask.
bool body_overlaps_at(Enemy& boss, Vector2 at) {
    return boss.test_move(body_at(boss, at), Vector2(), nullptr, PhysicsBody2D::DEFAULT_SAFE_MARGIN, true);
}

} // namespace

Vector2 stop_at_first_contact(Enemy& boss, Vector2 from, Vector2 to) {
    const Vector2 motion = to - from;
    // Without a physics world, a real distance or a mask there is nothing to hit, and the goal is
    // returned as it came.
    if (!can_query_body(boss) || motion.length_squared() <= 0.0001f || boss.get_collision_mask() == 0) return to;
    KinematicCollision2D hit;
    if (!boss.test_move(body_at(boss, from), motion, &hit)) return to;
    // travel is the part of the motion covered before contact, so the result lies short of the
    // obstacle.
    return from + hit.travel;
}

Vector2 nearest_free_point_on_line(Enemy& boss, Vector2 from, Vector2 to) {
    if (!can_query_body(boss) || boss.get_collision_mask() == 0 || !body_overlaps_at(boss, to)) return to;
    for (int i = 1; i < FREE_POINT_STEPS; ++i) {
        // The search walks back from the goal in sixteenths: over 160 units it tries points 10, 20
        // and so on up to 150 units before the goal. The first free one is the nearest at that
        // spacing.
        const Vector2 p = to.lerp(from, float(i) / float(FREE_POINT_STEPS));
        if (!body_overlaps_at(boss, p)) return p;
    }
    // When every sample is blocked the starting point is returned, without being tested itself.
    return from;
}

} // namespace BossConventions
