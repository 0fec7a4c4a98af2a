/*
 * Checks the stock of ready-made scene instances kept for each tree: requests to warm a scene are
 * filled over several frames, instantiate hands out from the stock or builds directly, and later
 * frames refill it. A scene that counts its living instances shows what is built and freed. The
 * last test runs a real enemy to see that it asks for the scenes it will need.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/damage_floater_util.hpp"
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scripts/scene_reserve.hpp"

namespace {

// A scene that counts its instances, so the test sees what the reserve built and freed.
class ReservedThing : public Node {
public:
    // Shared by all instances in the process, so a test that reads it sets it to zero first.
    static inline int alive = 0;
    ReservedThing() { ++alive; }
    ~ReservedThing() override { --alive; }
};

constexpr const char* THING = "res://tests/scene_reserve/thing";
// Initialising this constant registers the scene before any test runs.
const bool thing_registered = [] {
    SceneRegistry::register_scene(THING, [] { return std::unique_ptr<Node>(std::make_unique<ReservedThing>()); });
    return true;
}();

TEST(SceneReserveTest, FillsAFewPerFrameHandsOutFreshInstancesAndGoesWithItsTree) {
    ASSERT_TRUE(thing_registered);
    ReservedThing::alive = 0;
    {
        SceneTree tree;
        EXPECT_EQ(SceneReserve::ready_count(&tree, THING), 0);
        // Without a reserve the scene is built on the spot.
        EXPECT_NE(dynamic_cast<ReservedThing*>(SceneReserve::instantiate(&tree, THING).get()), nullptr);
        // The instance above was a temporary and died at the end of its statement, so nothing may
        // remain alive.
        EXPECT_EQ(ReservedThing::alive, 0);

        SceneReserve::warm(&tree, THING, 6);
        SceneReserve::warm(&tree, THING, 3); // a smaller wish keeps the larger reserve
        EXPECT_EQ(SceneReserve::ready_count(&tree, THING), 0) << "built at the end of frames, not at once";
        tree.step(1);
        EXPECT_EQ(SceneReserve::ready_count(&tree, THING), SceneReserve::BUILT_PER_FRAME);
        // More frames than needed would not overfill it: the stock stops at the six asked for.
        tree.step(3);
        EXPECT_EQ(SceneReserve::ready_count(&tree, THING), 6);
        EXPECT_EQ(ReservedThing::alive, 6);

        std::unique_ptr<Node> taken = SceneReserve::instantiate(&tree, THING);
        ASSERT_NE(dynamic_cast<ReservedThing*>(taken.get()), nullptr);
        // An instance handed out belongs to the caller and has no parent, so it can be added
        // anywhere.
        EXPECT_EQ(taken->get_parent(), nullptr);
        EXPECT_FALSE(taken->is_inside_tree());
        EXPECT_EQ(SceneReserve::ready_count(&tree, THING), 5);
        taken.reset();
        // Taking one left five, and one frame is enough to build the sixth.
        tree.step(1);
        EXPECT_EQ(SceneReserve::ready_count(&tree, THING), 6) << "topped up again";

        // Another tree has a reserve of its own.
        SceneTree other;
        EXPECT_EQ(SceneReserve::ready_count(&other, THING), 0);
    }
    EXPECT_EQ(ReservedThing::alive, 0) << "the ready instances are freed with their tree";
}

TEST(SceneReserveTest, AnUnregisteredSceneKeepsNothing) {
    SceneTree tree;
    SceneReserve::warm(&tree, "res://tests/scene_reserve/missing", 4);
    tree.step(2);
    EXPECT_EQ(SceneReserve::ready_count(&tree, "res://tests/scene_reserve/missing"), 0);
    // With no registered scene there is nothing to build, so callers must be ready for null.
    EXPECT_EQ(SceneReserve::instantiate(&tree, "res://tests/scene_reserve/missing"), nullptr);
}

TEST(SceneReserveTest, AnEnemyInTheWorldKeepsPickupsAndDamageNumbersReady) {
    SceneTree tree;
    tree.get_root()->add_child(std::make_unique<DevGrunt>());
    // Enough frames for the enemy to enter and for the stock to be filled a few at a time.
    tree.step(20);
    EXPECT_GT(SceneReserve::ready_count(&tree, Enemy::PICK_UP), 0);
    EXPECT_GT(SceneReserve::ready_count(&tree, DamageFloaterUtil::LABEL_SCENE), 0);
}

} // namespace
