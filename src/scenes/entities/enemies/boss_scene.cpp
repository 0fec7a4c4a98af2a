/*
 * Turns one parts row into a finished boss in two stages: kit_spec translates the row for the
 * shared monster kit, and dress then works on the nodes that kit has left under the boss. build
 * runs both in that order. dress finds its nodes by name, so it has to come after the kit, whoever
 * built it.
 */
#include "src/scenes/entities/enemies/boss_scene.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/effects/enemy_death_burst/enemy_death_burst.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

namespace {

std::string art_folder(const BossSceneParts& parts) { return std::string("res://assets/Enemies/") + parts.kind + "/"; }

} // namespace

namespace BossScene {

EnemySceneSpec kit_spec(const BossSceneParts& parts) {
    const std::string art = art_folder(parts);
    EnemySceneSpec spec;
    spec.sheet = art + parts.kind;
    spec.shadow = art + "shadow";
    spec.body_radius = parts.body_radius;
    spec.hurt_size = parts.hurt_size;
    spec.hurt_offset = parts.hurt_offset;
    spec.hit_radius = parts.hit_radius;
    spec.hit_reach = parts.hit_reach;
    spec.max_health = parts.max_health;
    spec.top = parts.top;
    spec.agent_radius = parts.agent_radius;
    spec.avoidance = parts.avoidance;
    return spec;
}

BossSceneNodes build(Enemy& boss, const BossSceneParts& parts) {
    EnemySceneKit::build(&boss, kit_spec(parts));
    return dress(boss, parts);
}

BossSceneNodes dress(Enemy& boss, const BossSceneParts& parts) {
    BossSceneNodes nodes;
    boss.set_name(parts.name);
    nodes.body = dynamic_cast<Node2D*>(boss.find_child("Body", true));
    // A kit without a "Body" leaves nodes.body null and skips the scale and offset; the stats and
    // extra parts below are still applied.
    if (nodes.body != nullptr) {
        nodes.body->set_scale({parts.body_scale, parts.body_scale});
        nodes.body->set_position(parts.body_offset);
    }
    if (parts.hand_pivot) nodes.hand_pivot = BossConventions::add_hand_pivot(boss, parts.hand_at);

    boss.speed = parts.speed;
    boss.attack_damage = parts.attack_damage;
    boss.attack_range = parts.attack_range;
    boss.coin_drop_amount = parts.coin_drop_amount;
    boss.death_packed = EnemyDeathBurst::SCENE_PATH;

    // Both lookups are meant for direct children only, and the shape stays null when either one is
    // missing, so users of melee_hit_shape must test it.
    if (auto* hit = dynamic_cast<HitArea2D*>(boss.find_child("HitArea2D", false)))
        nodes.melee_hit_shape = dynamic_cast<CollisionShape2D*>(hit->find_child("CollisionShape2D", false));
    if (parts.charge_hit_area)
        nodes.charge_hit_area = BossConventions::add_charge_hit_area(boss, parts.charge_at, parts.charge_radius);
    if (parts.landing) {
        nodes.landing.build(boss, art_folder(parts) + "landing");
        if (nodes.landing.player == nullptr)
            push_error(std::string(parts.name) + ": the landing effect's sheet is missing");
    }
    return nodes;
}

} // namespace BossScene
