/*
 * Builds the bat as an EnemyNormal from a spec and replaces only its steering: move() turns a
 * target position into a straight-line velocity. The scene and corpse registrations run at static
 * initialisation, before any bat exists.
 */
#include "src/scenes/entities/enemies/enemy_bat/enemy_bat.hpp"

#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

QM_REGISTER_SCENE(EnemyBat::SCENE_PATH, EnemyBat)

namespace {

EnemySceneSpec bat_spec() {
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/enemy_bat/enemy_bat";
    spec.max_health = 45;
    spec.hurt_offset = {0.0f, -12.0f};
    spec.avoidance = false;
    return spec;
}

const bool g_corpse = EnemySceneKit::register_corpse("res://scenes/entities/enemies/enemy_bat/enemy_bat_corpse",
                                                     "res://assets/Enemies/enemy_bat/corpse");

} // namespace

EnemyBat::EnemyBat() : EnemyNormal(bat_spec()) {
    set_name("EnemyBat");
    speed = 45;
    attack_damage = 7;
    corpse_packed = "res://scenes/entities/enemies/enemy_bat/enemy_bat_corpse";
}

void EnemyBat::_enter_tree() {
    // Sampled before the base call, which may complete the set-up; re-entering the tree then
    // leaves the agent alone.
    const bool first = !is_set_up();
    EnemyNormal::_enter_tree();
    if (first && navigation_agent != nullptr) navigation_agent->set_avoidance_enabled(false);
}

void EnemyBat::move(Vector2 target_position) {
    if (_is_knockback_steering()) return;
    const Vector2 to = target_position - get_global_position();
    // With attack_range 20 the bat stops at 18, slightly inside its reach.
    if (double(to.length()) <= attack_range * 0.9) {
        stop_movement();
        return;
    }
    const Vector2 desired = to.is_zero_approx() ? Vector2() : to.normalized() * float(get_move_speed());
    // Speeds of 1 or less count as standing still.
    if (desired.length_squared() <= 1.0f) {
        stop_movement();
        return;
    }
    _apply_chase_velocity(desired);
}
