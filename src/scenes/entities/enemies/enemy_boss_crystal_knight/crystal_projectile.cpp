// The crystal knight's shard: the straight enemy shot in the knight's cyan, also fired by the bloodfiend.

#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"

namespace {

constexpr const char* SCENE =
    "res://scenes/entities/enemies/enemy_boss_crystal_knight/enemy_projectile/enemy_projectile";

const bool g_registered = [] {
    SceneRegistry::register_scene(SCENE, [] {
        auto shot = std::make_unique<EnemyProjectile>("res://assets/Enemies/enemy_boss_crystal_knight/projectile",
                                                      Color::from_html("#7FE3F2"));
        shot->set_name("CrystalProjectile");
        shot->lifetime = 4.0;
        return std::unique_ptr<Node>(std::move(shot));
    });
    return true;
}();

} // namespace
