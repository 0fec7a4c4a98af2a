// The giant: an EnemyNormal scene in a 48 x 48 frame, slow, heavy-handed, with a long reach.

#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

namespace {

constexpr const char* GIANT = "res://scenes/entities/enemies/enemy_giant/enemy_giant";
constexpr const char* GIANT_CORPSE = "res://scenes/entities/enemies/enemy_giant/enemy_giant_corpse";

// Builds the giant without a class of its own: the spec goes through the EnemyNormal constructor
// and the stats are then written over what that constructor left, so they have to follow it. A
// test by class sees an EnemyNormal; the name, the stats and the corpse tell the giant apart.
std::unique_ptr<Node> make_giant() {
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/enemy_giant/enemy_giant";
    spec.max_health = 320;
    spec.body_radius = 9.0f;
    spec.hurt_size = {22.0f, 30.0f};
    spec.hurt_offset = {0.0f, -15.0f};
    spec.hit_radius = 14.0f;
    spec.hit_reach = 16.0f;
    spec.top = -42.0f;
    spec.agent_radius = 10.0f;
    auto e = std::make_unique<EnemyNormal>(spec);
    e->set_name("EnemyGiant");
    e->speed = 16;
    e->attack_damage = 24;
    e->attack_speed = 1.4;
    e->attack_range = 34.0;
    e->knockback_force = 30.0;
    e->coin_drop_amount = 6;
    e->corpse_packed = GIANT_CORPSE;
    return e;
}

// Registration runs as a side effect of initialising this constant. The factory is passed as a
// function and not called, so no giant is built at this point.
const bool g_registered = [] {
    SceneRegistry::register_scene(GIANT, make_giant);
    EnemySceneKit::register_corpse(GIANT_CORPSE, "res://assets/Enemies/enemy_giant/corpse");
    return true;
}();

} // namespace
