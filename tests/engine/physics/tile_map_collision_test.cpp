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

// Batch writes and rectangle erases reach the world as single writes do; a layer whose tile set has no
// physics layer holds no shapes through a batch and gets them when a set with one arrives.
TEST(TileMapCollisionTest, BatchWritesAndErasesFollowTheLayer) {
    SceneTree tree;
    PhysicsWorld2D* world = PhysicsWorld2D::get(&tree);
    auto* walls = tree.get_root()->make_child<TileMapLayer>();
    walls->set_tile_set(make_tile_set());
    const Vector2i wall{0, 0}, floor{1, 0};
    walls->set_cells({{{0, 0}, 0, wall}, {{1, 0}, 0, wall}, {{2, 0}, 0, floor}, {{20, 0}, 0, wall}});
    EXPECT_EQ(world->get_static_shape_count(), 3u);
    walls->set_cells({{{1, 0}, 0, floor}, {{3, 0}, 0, wall}}); // a wall turns to floor, a new wall
    EXPECT_EQ(world->get_static_shape_count(), 3u);
    walls->erase_cells_rect(Rect2i(0, 0, 4, 1));
    EXPECT_EQ(world->get_static_shape_count(), 1u); // (20, 0) is left

    auto plain = std::make_shared<TileSet>(); // the same tiles, no physics layer
    auto source = std::make_shared<TileSetAtlasSource>();
    source->create_tile(wall);
    plain->add_source(source, 0);
    auto* ground = tree.get_root()->make_child<TileMapLayer>();
    ground->set_tile_set(plain);
    std::vector<TileMapLayer::CellWrite> writes;
    for (int x = 0; x < 10; ++x) writes.push_back({{x, 5}, 0, wall});
    ground->set_cells(writes);
    EXPECT_EQ(world->get_static_shape_count(), 1u);
    ground->set_tile_set(make_tile_set()); // now its walls collide
    EXPECT_EQ(world->get_static_shape_count(), 11u);
    ground->erase_cells_rect(Rect2i(0, 5, 5, 1));
    EXPECT_EQ(world->get_static_shape_count(), 6u);
}

} // namespace
