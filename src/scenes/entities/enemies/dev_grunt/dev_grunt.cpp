/*
 * Builds a plain melee monster from the shared kit and times its blow by the animation: entering
 * the attack starts the clip, each update compares the clip's position with the hit window, and
 * the clip's end returns to idle. The scene and its corpse scene are registered during static
 * initialisation.
 */
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"

#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/effects/enemy_death_burst/enemy_death_burst.hpp"
#include "src/scenes/entities/enemies/corpse/corpse.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

QM_REGISTER_SCENE(DevGrunt::SCENE_PATH, DevGrunt)

namespace {

std::unique_ptr<Node> make_grunt_corpse() {
    auto corpse = std::make_unique<Corpse>();
    corpse->corpse_sprite = "res://assets/Enemies/dev_grunt/corpse";
    return corpse;
}

// The initialiser runs for its side effect; the bool only gives it a variable to hang on.
const bool g_corpse_registered = [] {
    SceneRegistry::register_scene(DevGrunt::CORPSE_PATH, make_grunt_corpse);
    return true;
}();

} // namespace

DevGrunt::DevGrunt() {
    set_name("DevGrunt");
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/dev_grunt/dev_grunt";
    spec.max_health = 60;
    EnemySceneKit::build(this, spec);
    attack_range = 22.0;
    speed = 40;
    death_packed = EnemyDeathBurst::SCENE_PATH;
    corpse_packed = CORPSE_PATH;
}

void DevGrunt::_enter_state_attack() {
    // The idle and chase updates count this down and the attack update does not, so the wait
    // really runs from the end of the swing.
    attack_cooldown = attack_speed;
    update_facing_direction();
    _window_open = false;
    if (animation_player != nullptr) animation_player->play("attack");
}

void DevGrunt::_update_state_attack(double delta) {
    (void)delta;
    if (animation_player == nullptr || !animation_player->is_playing() ||
        animation_player->get_current_animation() != "attack") {
        switch_state(State::IDLE);
        return;
    }
    const double t = animation_player->get_current_animation_position();
    // Both ends are exclusive: 0.2 is closed, 0.21 open, 0.35 closed again. The area is switched
    // only when this value changes.
    const bool open = t > HIT_WINDOW_START && t < HIT_WINDOW_END;
    if (open != _window_open && hit_area != nullptr) hit_area->enabled(open);
    _window_open = open;
}

// switch_state calls this on any way out of ATTACK, so a swing cut short inside its window does
// not leave the hit area on.
void DevGrunt::exit_attack_state() {
    if (_window_open && hit_area != nullptr) hit_area->enabled(false);
    _window_open = false;
}
