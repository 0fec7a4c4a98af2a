#include <gtest/gtest.h>

#include "engine/physics/physics_test_support.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "support/wall_floor_tile_set.hpp"

using namespace physics_test;

namespace {

Ref<TileSet> make_tile_set() { return make_wall_floor_tile_set(); }

TEST(TileMapCollisionTest, WallTilesBlockBodiesAndFollowCellEdits) {
    SceneTree tree;
    auto* layer = tree.get_root()->make_child<TileMapLayer>();
    layer->set_name("Walls");
    layer->set_tile_set(make_tile_set());
    layer->set_cell({5, 0}, 0, {0, 0});
    PhysicsWorld2D* world = PhysicsWorld2D::get(&tree); // made after the layer: picks it up
    EXPECT_EQ(world->get_tile_layer_count(), 1u);
    EXPECT_EQ(world->get_static_shape_count(), 1u);

    auto* walker = add_with_shape<CharacterBody2D>(tree.get_root(), {8, 8}, circle(6), 1, 4);
    walker->velocity = {6000, 0};
    walker->move_and_slide();
    EXPECT_NEAR(walker->get_position().x, 80.0f - 6.0f - walker->get_safe_margin(), 0.02f);
    ASSERT_TRUE(walker->get_last_slide_collision().has_value());
    EXPECT_EQ(walker->get_last_slide_collision()->get_collider(), layer);

    // Cells set later join; erased ones leave; an area sees the layer as one body.
    auto* area = add_with_shape<Area2D>(tree.get_root(), {120, 8}, circle(4), 1, 4);
    OverlapLog log;
    log.watch(area);
    layer->set_cell({7, 0}, 0, {0, 0});
    layer->set_cell({6, 0}, 0, {1, 0}); // a floor tile: no collision
    EXPECT_EQ(world->get_static_shape_count(), 2u);
    tree.step(1);
    EXPECT_EQ(log.events, std::vector<std::string>{"+body Walls"});
    layer->erase_cell({7, 0});
    EXPECT_EQ(log.exits, 1);

    // Switching the layer off takes its collision away; back on brings it back.
    layer->set_enabled(false);
    EXPECT_EQ(world->get_static_shape_count(), 0u);
    layer->set_enabled(true);
    EXPECT_EQ(world->get_static_shape_count(), 1u);
    // Leaving the tree takes it away too.
    std::unique_ptr<Node> away = tree.get_root()->remove_child(layer);
    EXPECT_EQ(world->get_static_shape_count(), 0u);
    EXPECT_EQ(world->get_tile_layer_count(), 0u);
    tree.get_root()->add_child(std::move(away));
    EXPECT_EQ(world->get_static_shape_count(), 1u);
    tree.get_root()->remove_child(area).reset();
}

} // namespace
