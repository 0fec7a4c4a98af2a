/*
 * Lets the physics sandbox run for 600 frames without input and checks its bodies from outside.
 * The walkers and pads are gathered from the scene's direct children before the first step; then
 * each walker's position is tested after every frame, while a signal counts entries into the pads.
 */
#include <gtest/gtest.h>

#include "engine/physics/area_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/scenes/dev/physics_sandbox.hpp"

namespace {

// The yard runs on its own: walkers stay inside the walls and off the pillars, and pads light up.
TEST(PhysicsSandboxDevSceneTest, WalkersStayInTheYardAndPadsLightUp) {
    SceneTree tree;
    ASSERT_TRUE(SceneRegistry::has(PhysicsSandboxDevScene::SCENE_PATH));
    Node* scene = tree.get_root()->add_child(SceneRegistry::instantiate(PhysicsSandboxDevScene::SCENE_PATH));
    ASSERT_NE(scene, nullptr);
    std::vector<CharacterBody2D*> walkers;
    int lit = 0;
    for (Node* n : scene->get_children()) {
        if (auto* w = dynamic_cast<CharacterBody2D*>(n)) walkers.push_back(w);
        if (auto* pad = dynamic_cast<Area2D*>(n)) pad->body_entered.connect([&lit](Node2D*) { ++lit; });
    }
    // Without this count an empty list would let the checks below pass untested.
    ASSERT_EQ(walkers.size(), 8u);
    PhysicsWorld2D* world = PhysicsWorld2D::get(&tree);
    for (int frame = 0; frame < 600; ++frame) {
        tree.step(1);
        for (CharacterBody2D* w : walkers) {
            Vector2 p = w->get_position();
            // Checked each frame, so a walker that leaves and returns is still caught.
            ASSERT_TRUE(p.x > 10.0f && p.x < 470.0f && p.y > 10.0f && p.y < 260.0f) << w->get_name();
            PhysicsPointQueryParameters2D q;
            q.position = p;
            q.collision_mask = 4; // walls
            ASSERT_TRUE(world->intersect_point(q).empty()) << w->get_name() << " inside a wall";
        }
    }
    // Counts entries over all pads together, so one entry is enough.
    EXPECT_GT(lit, 0);
}

} // namespace
