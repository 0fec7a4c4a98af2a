/*
 * Supplies the numbers and scene paths of one charging monster; the charge itself is inherited
 * from EnemyChargeBase. Both the live scene and its corpse are registered during static
 * initialization, and fish_spec is kept apart from the constructor so that another sheet and
 * health can be put on the same body.
 */
#include "src/scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish.hpp"

#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

QM_REGISTER_SCENE(EnemySwordFish::SCENE_PATH, EnemySwordFish)

namespace {

constexpr const char* CORPSE = "res://scenes/entities/enemies/enemy_sword_fish/enemy_sword_fish_corpse";

// The constant exists for its initializer, which registers the corpse under the same path the
// constructor stores in corpse_packed.
const bool g_corpse = EnemySceneKit::register_corpse(CORPSE, "res://assets/Enemies/enemy_sword_fish/corpse");

} // namespace

EnemySceneSpec EnemySwordFish::fish_spec(const char* sheet, int64_t max_health) {
    EnemySceneSpec spec;
    spec.sheet = sheet;
    spec.max_health = max_health;
    spec.hurt_size = {20.0f, 8.0f};
    spec.hurt_offset = {0.0f, -4.0f};
    spec.hit_radius = 7.0f;
    spec.hit_reach = 9.0f;
    spec.top = -14.0f;
    return spec;
}

EnemySwordFish::EnemySwordFish()
    : EnemyChargeBase(fish_spec("res://assets/Enemies/enemy_sword_fish/enemy_sword_fish", 110)) {
    set_name("EnemySwordFish");
    speed = 28;
    attack_damage = 14;
    corpse_packed = CORPSE;
}
