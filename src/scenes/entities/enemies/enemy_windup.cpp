/*
 * Holds the shared steps of an attack that opens with a windup, as free functions that keep no
 * state of their own. A monster calls begin once, keeps the returned length as its timer, passes
 * that timer to tick each frame until it answers true, and may then run dash_step with a timer of
 * its own. The only state they touch is the enemy's: its velocity, cooldown, animation and alert
 * tween.
 */
#include "src/scenes/entities/enemies/enemy_windup.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/rng.hpp"
#include "engine/scene/animation_player.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

namespace {

// The running tween is killed first, so a pop and a shrink never pull the scale in opposite
// directions. This happens even when the function then returns for want of a mark or a tree.
void tween_alert(Enemy& enemy, Vector2 to, double sec, TweenEasing::EaseType ease) {
    if (enemy.alert_tween) enemy.alert_tween->kill();
    enemy.alert_tween.reset();
    Node2D* a = enemy.alert_sprite;
    if (a == nullptr || !enemy.is_inside_tree()) return;
    // Only growing switches the mark visible; a shrink leaves it visible at scale 0.
    if (to.x > 0.0f) a->set_visible(true);
    enemy.alert_tween = enemy.create_tween();
    enemy.alert_tween
        ->tween_property<Vector2>([a](Vector2 s) { a->set_scale(s); }, [a]() { return a->get_scale(); }, to,
                                  std::max(0.0, sec))
        .set_trans(TweenEasing::TRANS_BACK)
        .set_ease(ease);
}

} // namespace

namespace EnemyWindup {

void pop_alert(Enemy& enemy, double sec) { tween_alert(enemy, {1.0f, 1.0f}, sec, TweenEasing::EASE_OUT); }

void shrink_alert(Enemy& enemy, double sec) { tween_alert(enemy, {0.0f, 0.0f}, sec, TweenEasing::EASE_IN); }

void order_bounds(double& min_sec, double& max_sec) {
    if (min_sec > max_sec) std::swap(min_sec, max_sec);
}

// The length is returned and not stored, so the caller must keep it. The fallback clip is played
// without a has_animation check, unlike the first choice.
double begin(Enemy& enemy, double cooldown, double min_sec, double max_sec, const char* clip, const char* fallback) {
    pop_alert(enemy);
    enemy.attack_cooldown = cooldown;
    const double length = randf_range(min_sec, max_sec);
    enemy.set_velocity(Vector2());
    if (AnimationPlayer* anim = enemy.animation_player) {
        if (anim->has_animation(clip))
            anim->play(clip);
        else if (fallback != nullptr)
            anim->play(fallback);
    }
    return length;
}

bool tick(Enemy& enemy, double& timer, double delta) {
    enemy.set_velocity(Vector2());
    enemy.update_facing_direction();
    timer -= delta;
    // Written as a negation so that a NaN timer also ends the windup, where a plain comparison
    // with 0 would leave the monster standing forever.
    return !(timer > 0.0);
}

// A knockback suspends the slide but not the clock: a 0.4 s dash knocked back for 0.1 s has only
// 0.3 s of movement left.
bool dash_step(Enemy& enemy, Vector2 velocity, double& timer, double delta) {
    bool touched = false;
    if (!enemy._is_knockback_steering()) {
        enemy.set_velocity(velocity);
        enemy.move_and_slide();
        touched = enemy.get_slide_collision_count() > 0;
    }
    timer -= delta;
    return touched || timer <= 0.0;
}

} // namespace EnemyWindup
