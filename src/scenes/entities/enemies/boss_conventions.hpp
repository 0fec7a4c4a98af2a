#pragma once
// BossConventions: what the bosses share around the Enemy base — one depth-scaling step (health, damage,
// speed and cooldown factors from a depth, in 64 bits and saturating, so any depth an edited save holds
// gives finite factors within 1 .. EnemyDamageScaling::MAX_DAMAGE_MULTIPLIER), the cooldown and windup
// floors, the registered dash speeds (charge, jump), the alert pop and shrink, aiming ahead of the
// target, the windup animation and the hit-area damage copy; for the bosses that dash and jump the depth
// step of their dash speeds and timings, the dash aim and frame, the jump flight and the landing frame.
// Each boss keeps its own tuning fields and calls these with them.

#include <cstdint>
#include <string>

#include "engine/core/math.hpp"

class AnimatedSprite2D;
class AnimationPlayer;
class Enemy;
class HealthComponent;
class HitArea2D;
class Node;
class Node2D;

// The Depth Scaling group every boss exports (a scene may set other values).
struct BossDepthScaling {
    double depth_hp_mult = 1.0;
    double depth_damage_mult = 1.0;
    double health_multiplier_per_depth = 0.5;
    double damage_multiplier_per_depth = 0.25;
    int64_t damage_late_game_pivot = 30;
    double damage_late_game_accel = 0.005;
    double speed_multiplier_per_depth = 0.08;
    double attack_cooldown_speed_multiplier_per_depth = 0.1;
    double visual_scale = 1.4;
};

// The factors of one depth: d = max(1, depth), b = d - 1.
struct BossDepthFactors {
    int64_t depth = 1;
    int64_t steps = 0;
    double health = 1.0;
    double damage = 1.0;
    double speed = 1.0;
    double cooldown_divisor = 1.0;
};

// A dash speed with its cap and the base recorded once: charge_speed / max_charge_speed, or the jump's.
struct BossDashSpeed {
    double speed = 0.0;
    double max_speed = 0.0;
    double base = 0.0; // 0 until registered

    // Records max(1, speed) as the base when none is recorded yet.
    void register_base();
    // min(speed, min(max_speed, base x Enemy::MAX_MOVE_SPEED_MULT)).
    double effective();
    // speed = min(max(1, speed x mult), min(max_speed, base x 2.5)): compounds up to the cap.
    void multiply(double mult);
};

namespace BossConventions {

BossDepthFactors depth_factors(const BossDepthScaling& tuning, int64_t depth);
// max(floor, value / divisor); unchanged when the divisor is not above 0 or not finite.
double scale_cooldown(double value, double divisor, double floor);
// Both windup bounds divided and floored, then a maximum below its minimum raised to it.
void scale_windup(double& min_sec, double& max_sec, double divisor, double min_floor, double max_floor);
// The shared tail every boss runs: the visual scale on the boss's own scale, attack damage, coins + b x
// loot bonus (at least 1), health at the scaled maximum and full (the bar set up anew when the boss
// already holds it). The move speed is multiplied through the base's rule.
void apply_common_scaling(Enemy& boss, const BossDepthScaling& tuning, const BossDepthFactors& factors,
                          int64_t loot_bonus_per_depth);
// The depth step of a boss that dashes, before its own cooldowns: the bases of the move speed and of
// each dash speed recorded, the factors of `depth`, each dash speed multiplied by the speed factor, then
// apply_common_scaling. `jump` is null for a boss that only charges. Answers the factors.
BossDepthFactors scale_dashing_boss(Enemy& boss, const BossDepthScaling& tuning, int64_t depth,
                                    int64_t loot_bonus_per_depth, BossDashSpeed& charge, BossDashSpeed* jump = nullptr);
// One dash's (a charge's or a jump's) timing at the depth's cooldown divisor: the cooldown through
// scale_cooldown, the windup bounds through scale_windup, each kept at its floor.
void scale_dash_timing(double divisor, double& cooldown, double cooldown_floor, double& windup_min, double& windup_max,
                       double windup_min_floor, double windup_max_floor);
// The health component by its node name, before or after the boss entered the tree.
HealthComponent* find_health_component(Enemy& boss);
// The melee hit area: the bound member, else the child "HitArea2D".
HitArea2D* find_melee_hit_area(Enemy& boss);
void set_hit_damage(HitArea2D* area, int64_t damage);
// The melee hit area (find_melee_hit_area) and the dash's `charge_area` both deal `damage`.
void sync_hit_damage(Enemy& boss, HitArea2D* charge_area, int64_t damage);
void set_hit_active(HitArea2D* area, bool on);
// The alert mark grows to 1 (ease out, back) or shrinks to 0 (ease in, back) in `sec`.
void play_alert_pop(Enemy& boss, double sec);
void play_alert_shrink(Enemy& boss, double sec);
// The target's position plus its velocity x clamp(lead, 0, 0.35); the boss's own position without a target.
Vector2 predict_target_position(Enemy& boss, double lead_sec);
// Plays `name` (else "idle") at max(1, length / windup) so a long windup clip ends with the windup.
void play_windup_animation(Enemy& boss, const std::string& name, double windup_sec);
// Starts a dash or jump windup: attack_cooldown = `cooldown`, a length random within min_sec .. max_sec,
// `clip` played over it (play_windup_animation). Answers the length.
double start_windup(Enemy& boss, double cooldown, double min_sec, double max_sec, const std::string& clip);
// The target is a live node.
bool has_target(Enemy& boss);
// Whether the boss may open an attack: its cooldown over, a live target within `reach`, in sight.
bool can_engage(Enemy& boss, double reach);
// Faces the target, for art drawn facing left: Visuals mirrored (x = -1) while the target stands at or
// right of the boss, the elite body scale following; the melee hit area turns toward the target when
// `turn_hit_area`. Nothing without a target or Visuals.
void face_target(Enemy& boss, bool turn_hit_area = true);

} // namespace BossConventions

namespace BossConventions {
// The point shots and beams start from: the node "HandPivot" below the boss, else the boss's position.
Vector2 hand_position(Enemy& boss);
// Fires one shot of `scene` from `from`: a direction of squared length <= 0.0001 (or not finite) flies
// along (1, 0); an EnemyProjectile gets the boss as its source; direction, damage and speed are set where
// the shot has them. The shot joins the boss's parent (the boss's layer) and outlives the boss; without a
// parent, or when the scene's root is not a 2D node, nothing is fired. Answers the shot or none.
Node2D* fire_shot(Enemy& boss, const std::string& scene, Vector2 from, Vector2 direction, int64_t damage, double speed);
// Adds the boss scene's "HandPivot" under Visuals at `at` (feet-relative), answering it.
Node2D* add_hand_pivot(Enemy& boss, Vector2 at);
// Adds a switched-off dash hit area "ChargeHitArea2D" (a circle of `radius` at `at`) on the enemy-hit layer.
HitArea2D* add_charge_hit_area(Enemy& boss, Vector2 at, float radius);
// How the landing effect's clip steps its two sprites: `frames` keys `step` seconds apart from 0, then
// the sprite hides at `hide` (the smoke's at the clip's end).
struct BossLandingVfxTiming {
    double length = 0.4;
    int explosion_frames = 4;
    double explosion_step = 0.07;
    double explosion_hide = 0.3;
    int smoke_frames = 4;
    double smoke_step = 0.09;
};

// The landing effect of a jumping boss: "SmokeSprite" and "ExplosionSprite" under Visuals from the sheet
// `art` (animations "explosion" and "smoke") stepped by "LandingVfxPlayer" through its clip
// "jump_landing". Members stay null when a sheet is missing.
struct BossLandingVfx {
    AnimationPlayer* player = nullptr;
    AnimatedSprite2D* explosion = nullptr;
    AnimatedSprite2D* smoke = nullptr;
    void build(Enemy& boss, const std::string& art);
    // The explosion and the smoke from sheets of their own, stepped as `timing` says.
    void build(Enemy& boss, const std::string& explosion_art, const std::string& smoke_art,
               const BossLandingVfxTiming& timing);
    void set_scale(float s);
    // Restarts "jump_landing" at `speed`, else shows both sprites (explosion frame 2, smoke frame 0).
    void start(double speed);
    void stop();
};

// A jump over walls: aimed where the target will be, flown along a smoothstep arc with the visuals raised
// by a sine of the height, the environment bit of the body's collision mask cleared for the flight.
struct BossJumpFlight {
    Vector2 start;
    Vector2 target;
    double duration = 0.1;
    bool passes_obstacles = false;
    uint32_t mask_backup = 4; // the environment bit (Enemy::ENVIRONMENT_COLLISION_MASK) until a flight records it

    // Takes off at `speed` (at least 1): the landing is the target's position predicted 0.55 x its flight
    // time ahead (the boss's own spot without a target), clamped to the arena; the duration the distance
    // over the speed, at least 0.08 s; the wall bit cleared. Answers the duration.
    double begin(Enemy& boss, double speed);
    // One frame: `timer` counts down by `delta`, the boss moves along the arc (a knockback adds its push),
    // clamped to the arena and standing still, the visuals at the arc's height. When the timer runs out it
    // lands (on the target, the visuals down, the mask back, clamped) and answers true.
    bool step(Enemy& boss, double& timer, double delta, double height);
    // Puts back the collision mask a flight cleared.
    void end_obstacle_pass(Enemy& boss);
};

// One frame on the ground after a jump: the boss stands still, `elapsed` grows by `delta` and the landing
// hit's `timer` runs down. The hit goes off when the timer runs out, and the landing is over once
// `min_sec` passed and the timer ran out or the "attack" clip ended (the hit then off too).
struct BossLandingFrame {
    bool hit_off = false;
    bool over = false;
};
BossLandingFrame landing_frame(Enemy& boss, double& timer, double& elapsed, double delta, double min_sec);

// Raises the Visuals `h` px above the feet (0 puts them down).
void set_visual_height(Enemy& boss, float h);

// Sets the animation playback speed to max(0.1, mult) (attack clips), or back to 1.
void set_anim_speed(Enemy& boss, double mult);
// Whether the animation player is playing `name` now.
bool is_playing(Enemy& boss, const char* name);
// Arms the boss's attacks after its set-up or a depth scaling: both hit areas deal `damage`
// (sync_hit_damage), then attack_cooldown = `cooldown` (the first attack waits for it).
void arm_attacks(Enemy& boss, HitArea2D* charge_area, int64_t damage, double cooldown);
// Starts a melee swing: attack_cooldown = `cooldown`, "attack" played at set_anim_speed(`anim_speed`).
void start_swing(Enemy& boss, double cooldown, double anim_speed);
// The x axis the Visuals' scale points along: (-1, 0) while mirrored, else (1, 0) (also without Visuals).
Vector2 visuals_axis(Enemy& boss);
// Where a straight dash goes, as a unit vector: from the boss to the target's position `lead_sec` ahead
// ((1, 0) without a target); `fallback` when that offset's squared length is at most `degenerate_sq`.
Vector2 aim_dash(Enemy& boss, double lead_sec, float degenerate_sq, Vector2 fallback);
// One frame of a straight dash at `velocity`: the melee hit area off and `charge_area` on, then
// EnemyWindup::dash_step, then the boss clamped to the arena when `clamp`. Answers true when the dash is
// over (`charge_area` then off).
bool dash_frame(Enemy& boss, HitArea2D* charge_area, Vector2 velocity, double& timer, double delta, bool clamp = false);
// One frame of a melee swing: the boss stands facing the target; while "attack" plays, the melee hit
// area is on for start_sec <= t < end_sec of the clip. Answers false once the clip is over (the hit area
// then off).
bool swing_step(Enemy& boss, double start_sec, double end_sec);

// Moves that place the boss directly (slides, jump landings) end where its body can stand. The body is a
// circle above the boss's feet (its position) and wider than the wall margins the ray probes keep, so a
// point that is clear for the feet can put the body into a wall, and the physics then pushes the body out
// through the wall's far side. Both helpers ask the physics about the boss's own body on its own mask;
// without a physics world (or outside the tree) they change nothing.
// The end of a straight move from `from` to `to` cut short where the body would first touch a wall or
// prop on the way (`to` when the way is clear).
Vector2 stop_at_first_contact(Enemy& boss, Vector2 from, Vector2 to);
// `to` when the body fits there; else the nearest point on the line back to `from` where it fits (`from`
// at worst).
Vector2 nearest_free_point_on_line(Enemy& boss, Vector2 from, Vector2 to);
} // namespace BossConventions
