// The player's straight shot: its range from speed and lifetime, the sprite turned once, a scene without
// a hit area, and the end on touching any area.
#include <gtest/gtest.h>

#include <memory>

#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/player/player_projectile/player_projectile.hpp"

namespace {

class PlayerProjectileTest : public ::testing::Test {
protected:
    // The hit area is removed and the direction set before the node enters the tree, so the shot
    // starts with both in place. The tree then owns the node. The returned pointer dangles once
    // the shot ends, which is why the tests keep its ObjectID and ask ObjectDB.
    PlayerProjectile* spawn(Vector2 dir, bool with_hit_area = true) {
        std::unique_ptr<Node> node = SceneRegistry::instantiate(PlayerProjectile::SCENE_PATH);
        auto* p = dynamic_cast<PlayerProjectile*>(node.get());
        if (!with_hit_area) p->remove_hit_area_for_scene();
        p->direction = dir;
        tree.get_root()->add_child(std::move(node));
        return p;
    }
    SceneTree tree;
};

TEST_F(PlayerProjectileTest, WithTheDefaultsItCoversTwoHundredTwentyFivePixelsAndEnds) {
    PlayerProjectile* p = spawn({1.0f, 0.0f});
    const ObjectID id = p->get_instance_id();
    EXPECT_EQ(p->get_hit_area()->damage, 10);
    // At 75 pixels a second the shot is at about 224 after 2.99 seconds, still alive. The next 0.1
    // carries it past its three seconds.
    tree.advance(2.99);
    ASSERT_TRUE(ObjectDB::is_valid(id));
    EXPECT_NEAR(p->get_global_position().x, 225.0, 2.0);
    tree.advance(0.1);
    EXPECT_FALSE(ObjectDB::is_valid(id));
}

TEST_F(PlayerProjectileTest, TheSpriteTurnsOnceAndALaterTurnChangesOnlyThePath) {
    PlayerProjectile* p = spawn({0.0f, 1.0f});
    tree.step(1);
    // The direction (0, 1) has the angle PI / 2, taken over in the first step.
    EXPECT_NEAR(p->get_sprite()->get_rotation(), Math::PI / 2.0, 1e-5);
    p->direction = {1.0f, 0.0f};
    const Vector2 before = p->get_global_position();
    // Sixty steps make one second, hence 75 pixels along the new direction while the sprite keeps
    // its old angle.
    tree.step(60);
    EXPECT_NEAR(p->get_global_position().x - before.x, 75.0, 1.0);
    EXPECT_NEAR(p->get_sprite()->get_rotation(), Math::PI / 2.0, 1e-5);
}

TEST_F(PlayerProjectileTest, WithoutAHitAreaItStillFliesAndExpires) {
    PlayerProjectile* p = spawn({1.0f, 0.0f}, false);
    const ObjectID id = p->get_instance_id();
    EXPECT_EQ(p->get_hit_area(), nullptr);
    tree.advance(1.0);
    EXPECT_NEAR(p->get_global_position().x, 75.0, 1.5);
    // 1.0 and 2.2 seconds add up to 3.2, just past the lifetime.
    tree.advance(2.2);
    EXPECT_FALSE(ObjectDB::is_valid(id));
}

TEST_F(PlayerProjectileTest, TouchingAnyAreaEndsIt) {
    // A plain area on the walls layer, centred at x 30. After 0.2 seconds the shot is only at x
    // 15. By 0.7 seconds it would have reached 52.5, so it must have met the wall on the way.
    auto* wall = tree.get_root()->make_child<Area2D>();
    wall->set_collision_layer(PhysicsLayers::WALLS);
    wall->set_position({30.0f, 0.0f});
    wall->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2(4.0f, 40.0f)));
    PlayerProjectile* p = spawn({1.0f, 0.0f});
    const ObjectID id = p->get_instance_id();
    tree.advance(0.2);
    ASSERT_TRUE(ObjectDB::is_valid(id));
    tree.advance(0.5);
    EXPECT_FALSE(ObjectDB::is_valid(id));
}

} // namespace
