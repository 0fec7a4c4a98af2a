#pragma once
// EnemyWindup: the windup a charging or leaping monster opens its attack with (the charger, the sword
// fish, the jumper), and the alert mark's pop and shrink that frame a monster's attack. The windup: the
// alert mark pops, the attack cooldown starts, the body stops and plays its windup clip for a random
// time, standing and facing the target until that time ran out; the kind then starts its own move,
// for the chargers a straight dash (dash_step).

#include "engine/core/math.hpp"

class Enemy;

namespace EnemyWindup {

constexpr double ALERT_SEC = 0.2;

// The alert mark grows to 1 (ease out, back) or shrinks to 0 (ease in, back) in `sec`; nothing outside
// the tree or without a mark.
void pop_alert(Enemy& enemy, double sec = ALERT_SEC);
void shrink_alert(Enemy& enemy, double sec = ALERT_SEC);
// A minimum above its maximum is swapped.
void order_bounds(double& min_sec, double& max_sec);
// Starts the windup: the alert mark pops, attack_cooldown = `cooldown`, the velocity is zeroed and
// `clip` plays (else `fallback`, else nothing). Answers its length, random within min_sec .. max_sec.
double begin(Enemy& enemy, double cooldown, double min_sec, double max_sec, const char* clip,
             const char* fallback = nullptr);
// One frame of the windup: the body stands facing the target while `timer` runs down by `delta`.
// Answers true once it ran out (it is no longer above 0).
bool tick(Enemy& enemy, double& timer, double delta);
// One frame of a straight dash at `velocity`: the body slides unless a knockback steers it, then `timer`
// runs down by `delta`. Answers true when the dash is over: the slide touched something, or the timer
// reached 0.
bool dash_step(Enemy& enemy, Vector2 velocity, double& timer, double delta);

} // namespace EnemyWindup
