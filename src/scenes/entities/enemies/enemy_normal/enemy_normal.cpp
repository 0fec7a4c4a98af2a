/*
 * Builds the plain melee monster from a scene spec and drives its swing from the animation's
 * clock. Entering the attack state starts the clip and sets the cooldown; each update then
 * compares the clip's position with the window and switches the hit area when the answer changes.
 * exit_attack_state closes the window, however far the clip got.
 */
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"

#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/effects/enemy_death_burst/enemy_death_burst.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

QM_REGISTER_SCENE(EnemyNormal::SCENE_PATH, EnemyNormal)

namespace {

EnemySceneSpec normal_spec() {
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/enemy_normal/enemy_normal";
    spec.max_health = 80;
    return spec;
}

// Exists for its initialiser, which registers the corpse scene at program start. Its first path
// must match corpse_packed below.
const bool g_corpse = EnemySceneKit::register_corpse("res://scenes/entities/enemies/enemy_normal/enemy_normal_corpse",
                                                     "res://assets/Enemies/enemy_normal/corpse");

} // namespace

EnemyNormal::EnemyNormal() : EnemyNormal(normal_spec()) {
    set_name("EnemyNormal");
    corpse_packed = "res://scenes/entities/enemies/enemy_normal/enemy_normal_corpse";
}

EnemyNormal::EnemyNormal(const EnemySceneSpec& spec) {
    set_name("EnemyNormal");
    EnemySceneKit::build(this, spec);
    death_packed = EnemyDeathBurst::SCENE_PATH;
}

void EnemyNormal::_enter_state_attack() {
    _window_open = false;
    if (animation_player != nullptr && animation_player->has_animation("attack")) animation_player->play("attack");
    attack_cooldown = attack_speed;
}

void EnemyNormal::_update_state_attack(double delta) {
    (void)delta;
    // A missing, finished or replaced clip ends the state here, so the monster cannot stay stuck
    // in its attack.
    if (animation_player == nullptr || !animation_player->is_playing() ||
        animation_player->get_current_animation() != "attack") {
        switch_state(State::IDLE);
        return;
    }
    const double t = animation_player->get_current_animation_position();
    const bool open = t > HIT_WINDOW_START && t < HIT_WINDOW_END;
    // Compared with the last frame so that the area is switched only at the window's two edges.
    if (hit_area != nullptr && open != _window_open) hit_area->enabled(open);
    _window_open = open;
}

void EnemyNormal::exit_attack_state() {
    if (hit_area != nullptr) hit_area->enabled(false);
    _window_open = false;
}
