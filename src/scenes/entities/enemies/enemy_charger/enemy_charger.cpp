/*
 * Registers the charger and its corpse as scenes and passes its sizes and health to the shared
 * charge base, which holds the attack itself.
 */
#include "src/scenes/entities/enemies/enemy_charger/enemy_charger.hpp"

#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

QM_REGISTER_SCENE(EnemyCharger::SCENE_PATH, EnemyCharger)

namespace {

constexpr const char* CORPSE = "res://scenes/entities/enemies/enemy_charger/enemy_charger_corpse";

EnemySceneSpec charger_spec() {
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/enemy_charger/enemy_charger";
    spec.max_health = 90;
    spec.hit_radius = 8.0f;
    spec.hit_reach = 6.0f;
    return spec;
}

// The value is not needed; the initialiser makes the corpse registration run along with this
// file's other statics.
const bool g_corpse = EnemySceneKit::register_corpse(CORPSE, "res://assets/Enemies/enemy_charger/corpse");

} // namespace

EnemyCharger::EnemyCharger() : EnemyChargeBase(charger_spec()) {
    set_name("EnemyCharger");
    speed = 30;
    attack_damage = 12;
    corpse_packed = CORPSE;
}
