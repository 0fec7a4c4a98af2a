// The zombie: an EnemyNormal scene, slower and tougher, in its own art.

#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

namespace {

constexpr const char* ZOMBIE = "res://scenes/entities/enemies/enemy_zombie/enemy_zombie";
constexpr const char* ZOMBIE_CORPSE = "res://scenes/entities/enemies/enemy_zombie/enemy_zombie_corpse";

// Builds an EnemyNormal from a spec that names only the sheet and the health, so the body's sizes
// stay at the EnemySceneSpec defaults. The remaining fields are set after construction and replace
// what the constructor left there.
std::unique_ptr<Node> make_zombie() {
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/enemy_zombie/enemy_zombie";
    spec.max_health = 140;
    auto e = std::make_unique<EnemyNormal>(spec);
    e->set_name("EnemyZombie");
    e->speed = 18;
    e->attack_damage = 14;
    e->attack_speed = 1.1;
    e->coin_drop_amount = 3;
    e->corpse_packed = ZOMBIE_CORPSE;
    return e;
}

// Runs during static initialization. The zombie has no class of its own, so its path is bound to
// the factory function here.
const bool g_registered = [] {
    SceneRegistry::register_scene(ZOMBIE, make_zombie);
    EnemySceneKit::register_corpse(ZOMBIE_CORPSE, "res://assets/Enemies/enemy_zombie/corpse");
    return true;
}();

} // namespace
