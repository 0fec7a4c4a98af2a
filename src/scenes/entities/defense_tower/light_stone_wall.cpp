/*
 * Builds a structure whose hurt area removes hostile shots that touch it. The ready hook connects
 * the area's signal once, and block_projectile_area then judges each entering area by its parent
 * node.
 */
#include "src/scenes/entities/defense_tower/light_stone_wall.hpp"

#include "engine/physics/area_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/scenes/effects/projectile.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

QM_REGISTER_SCENE(LightStoneWall::SCENE_PATH, LightStoneWall)

LightStoneWall::LightStoneWall() {
    set_name("LightStoneWall");
    EnemySceneSpec spec;
    spec.sheet = "res://assets/Enemies/heaven/light_stone_wall";
    spec.max_health = 600000;
    spec.body_radius = 8.0f;
    spec.hurt_size = {30.0f, 18.0f};
    spec.hurt_offset = {0.0f, -9.0f};
    spec.top = -32.0f;
    spec.avoidance = false;
    build_structure(spec);
}

void LightStoneWall::_on_building_ready() {
    // The flag keeps a repeated ready call from connecting a second handler, which would run the
    // blocking twice per area.
    if (hurt_area == nullptr || _blocking_connected) return;
    _blocking_connected = true;
    hurt_area->area_entered.connect([this](Area2D* area) { block_projectile_area(area); }, this);
}

void LightStoneWall::block_projectile_area(Area2D* area) {
    if (area == nullptr) return;
    Node* parent = area->get_parent();
    // The area's direct parent is taken as the projectile; the wall's own areas are skipped here.
    if (parent == nullptr || parent == this) return;
    if (dynamic_cast<EnemyProjectile*>(parent) != nullptr) {
        parent->queue_free();
        return;
    }
    // A shot without a source enemy, or one whose source is this wall, is left to fly on.
    if (auto* shot = dynamic_cast<Projectile*>(parent);
        shot != nullptr && shot->get_source_enemy() != nullptr && shot->get_source_enemy() != this)
        shot->queue_free();
}
