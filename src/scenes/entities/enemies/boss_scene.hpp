#pragma once
// BossScene: one builder for the node tree every boss has. A boss states its parts in one BossSceneParts
// row (its art folder, the kit's sizes, its opening stats and which extra parts it carries) and calls
// BossScene::build from its constructor: the monster kit's children (EnemySceneKit), the body sprite
// scaled (and raised, for a floating body), and then, as the row asks, the "HandPivot" under Visuals,
// the switched-off dash area "ChargeHitArea2D" and the landing effect. A boss whose base class builds
// the kit itself (the skull king) hands kit_spec(row) to that base and calls dress(row) after it.

#include <cstdint>

#include "engine/core/math.hpp"
#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

class CollisionShape2D;
class Enemy;
class HitArea2D;
class Node2D;

struct BossSceneParts {
    const char* name = ""; // the boss node's name
    const char* kind = ""; // its folder below res://assets/Enemies/, and its sheet's name there
    float body_scale = 0.75f;
    Vector2 body_offset{}; // the Body sprite's place under Visuals
    // The monster kit's sizes (EnemySceneSpec); the shadow is the one in the boss's folder.
    float body_radius = 12.0f;
    Vector2 hurt_size{};
    Vector2 hurt_offset{};
    float hit_radius = 14.0f;
    float hit_reach = 16.0f;
    int64_t max_health = 1000;
    float top = -64.0f;
    float agent_radius = 14.0f;
    bool avoidance = true;
    // The opening stats.
    int64_t speed = 40;
    int64_t attack_damage = 20;
    double attack_range = 40.0;
    int64_t coin_drop_amount = 25;
    // The extra parts.
    bool hand_pivot = false;
    Vector2 hand_at{};
    bool charge_hit_area = false;
    Vector2 charge_at{};
    float charge_radius = 0.0f;
    bool landing = false; // the sheet "landing" in the boss's folder, stepped by "LandingVfxPlayer"
};

// What the builder made, for the boss's own members; the parts the row does not ask for stay null.
struct BossSceneNodes {
    Node2D* body = nullptr;
    Node2D* hand_pivot = nullptr;
    HitArea2D* charge_hit_area = nullptr;
    CollisionShape2D* melee_hit_shape = nullptr; // the shape of the kit's "HitArea2D"
    BossConventions::BossLandingVfx landing;
};

namespace BossScene {
// The kit's spec of a row: the sheet and shadow from the boss's folder, the sizes as the row says.
EnemySceneSpec kit_spec(const BossSceneParts& parts);
// The kit's children, then dress().
BossSceneNodes build(Enemy& boss, const BossSceneParts& parts);
// Everything after the kit: the name, the body's scale and place, the stats (the death
// burst as the death scene) and the extra parts. Logs an error when the row asks for a landing effect
// whose sheet is missing.
BossSceneNodes dress(Enemy& boss, const BossSceneParts& parts);
} // namespace BossScene
