/*
 * Checks which targets a player shot's hit area reaches, by target layer and position. Each case
 * pairs a hit area spec with one small target and runs twice in fresh worlds: first with the area
 * off and an explicit sweep, then with the area on and the physics steps finding the overlap. Both
 * paths must agree, with exactly one hit or none.
 */
#include <gtest/gtest.h>

#include "engine/core/rng.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "tests/src/components/combat_test_support.hpp"

using namespace combat_test;

namespace {

// A shot standing at the origin, facing +x, with the hit area the player's shots build.
class BuiltShot : public StillProjectile {
public:
    explicit BuiltShot(const PlayerHitArea& spec) { hit = add_player_hit_area(spec); }
    HitArea2D* get_hit_area() const override { return hit; }
    HitArea2D* hit = nullptr;
};

// Radius 6 set 6 forward covers x from 0 to 12 on the axis. A target of radius 1 at 12 spans 11 to
// 13 and is touched, while one at -4 spans -5 to -3 and is missed.
Projectile::PlayerHitArea forward_circle(uint32_t mask) {
    return {.shape = circle(6.0f), .mask = mask, .shape_offset = Vector2(6.0f, 0.0f)};
}

// The shot's hit against one small target (hurt radius 1) on `hurt_layer` at `at`; a target on the
// player's hurt layer is a player. Answers how many hits the target took.
struct Stand {
    // The fixed seed makes the hit rolls repeatable. It is declared before the tree, so it is
    // destroyed after it.
    RandomNumberGenerator rng{5};
    SceneTree tree;
    Node* world = nullptr;
    BuiltShot* shot = nullptr;
    FakeFighter* enemy = nullptr;
    FakePlayer* player = nullptr;

    // Sets exactly one of enemy and player, chosen by the hurt layer; hits_taken relies on that.
    // The closing step lets the new nodes settle in the tree before a test acts.
    Stand(const Projectile::PlayerHitArea& spec, uint32_t hurt_layer, Vector2 at) {
        HitArea2D::set_roll_generator(&rng);
        world = tree.get_root()->make_child<Node2D>();
        shot = world->add_child(std::make_unique<BuiltShot>(spec));
        if (hurt_layer == PhysicsLayers::PLAYER_HURT) {
            player = add_fighter<FakePlayer>(world, at, 100, 1.0f);
            player->hurt->set_collision_layer(hurt_layer);
        } else {
            enemy = add_fighter<FakeFighter>(world, at, 100, 1.0f);
            enemy->hurt->set_collision_layer(hurt_layer);
        }
        tree.step(1);
    }
    // Clears the static pointer before rng goes away. Because it resets to null and not to an
    // earlier generator, two stands must not overlap in time: the first to go would take the
    // generator from the other.
    ~Stand() { HitArea2D::set_roll_generator(nullptr); }

    // The two fakes record hits in different lists, so the count comes from whichever target was
    // built.
    size_t hits_taken() const { return enemy != nullptr ? enemy->damage_taken.size() : player->intakes.size(); }
};

TEST(ProjectilePlayerHitArea, ReachesTheHurtLayersOfItsMaskWhereItsShapeStandsAndNeverThePlayer) {
    struct Case {
        const char* what;
        Projectile::PlayerHitArea spec;
        uint32_t hurt_layer;
        Vector2 at;
        bool lands;
    };
    const Case cases[] = {
        {"an enemy at the reach of a shape set forward",
         forward_circle(PhysicsLayers::ENEMY_HURT),
         PhysicsLayers::ENEMY_HURT,
         {12.0f, 0.0f},
         true},
        {"an enemy just behind the body, out of the forward shape's reach",
         forward_circle(PhysicsLayers::ENEMY_HURT),
         PhysicsLayers::ENEMY_HURT,
         {-4.0f, 0.0f},
         false},
        {"the player where an enemy would be hit",
         forward_circle(PhysicsLayers::ENEMY_HURT),
         PhysicsLayers::PLAYER_HURT,
         {12.0f, 0.0f},
         false},
        {"the player under the widest player mask",
         forward_circle(PhysicsLayers::PLAYER_HIT_MASK),
         PhysicsLayers::PLAYER_HURT,
         {8.0f, 0.0f},
         false},
        {"an obstacle in reach of an area set forward",
         {.shape = circle(2.5f),
          .mask = PhysicsLayers::ENEMY_HURT | PhysicsLayers::OBSTACLE_HURT,
          .area_offset = Vector2(4.0f, 0.0f)},
         PhysicsLayers::OBSTACLE_HURT,
         {7.0f, 0.0f},
         true},
        {"a rock under a mask without the environment",
         forward_circle(PhysicsLayers::ENEMY_HURT),
         PhysicsLayers::ENVIRONMENT_HURT,
         {12.0f, 0.0f},
         false},
        {"a rock under the widest player mask",
         forward_circle(PhysicsLayers::PLAYER_HIT_MASK),
         PhysicsLayers::ENVIRONMENT_HURT,
         {12.0f, 0.0f},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Built switched off: nothing is hit until the shot sweeps its shape (with its own mask).
            Stand s(c.spec, c.hurt_layer, c.at);
            s.tree.step(2);
            // Two frames with the target in place must give nothing, which proves that a hit
            // counted after the sweep came from the sweep.
            EXPECT_EQ(s.hits_taken(), 0u);
            // A zero vector keeps the test to where the shape stands now.
            s.shot->sweep_hits(Vector2(), c.spec.mask);
            EXPECT_EQ(s.hits_taken(), c.lands ? 1u : 0u) << "by the sweep";
        }
        {
            // Switched on, the physics engine reports the same hits.
            Stand s(c.spec, c.hurt_layer, c.at);
            s.shot->hit->enabled_immediate(true);
            // The steps let physics report the overlap; the count must still be one and not one
            // for each frame.
            s.tree.step(2);
            EXPECT_EQ(s.hits_taken(), c.lands ? 1u : 0u) << "switched on";
        }
    }
}

} // namespace
