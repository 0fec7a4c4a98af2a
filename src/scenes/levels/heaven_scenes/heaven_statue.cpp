/*
 * Registers the statue under its scene path and builds its body from a single spec.
 */
#include "src/scenes/levels/heaven_scenes/heaven_statue.hpp"

#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

QM_REGISTER_SCENE(HeavenStatue::SCENE_PATH, HeavenStatue)

HeavenStatue::HeavenStatue() : HeavenStructure(true) {
    set_name("HeavenStatue");
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/heaven/heaven_statue";
    spec.max_health = MAX_HEALTH;
    spec.body_radius = 8.0f;
    spec.hurt_size = {20.0f, 40.0f};
    spec.hurt_offset = {0.0f, -20.0f};
    spec.top = -50.0f;
    spec.avoidance = false;
    // Comes last because it takes the finished spec; fields set afterwards would not reach this
    // call.
    build_structure(spec);
}

void HeavenStatue::_on_structure_ready() { add_to_group(STATUE_GROUP); }
