#include <gtest/gtest.h>

#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "support/wall_floor_tile_set.hpp"

namespace {

Ref<TileSet> make_tile_set() { return make_wall_floor_tile_set(); }

TEST(TileMapNavigationTest, NavigationTilesFeedTheLevelMap) {
    SceneTree tree;
    Node2D* level = tree.get_root()->make_child<Node2D>();
    NavigationServer2D* server = NavigationServer2D::get(&tree);
    Ref<NavigationMap> map = server->map_for_world(level);
    auto layer = std::make_unique<TileMapLayer>();
    layer->set_tile_set(make_tile_set());
    for (int x = 0; x < 10; ++x) layer->set_cell({x, 0}, 0, {1, 0});
    layer->set_cell({10, 0}, 0, {0, 0}); // a wall tile: not walkable
    TileMapLayer* nav = level->add_child(std::move(layer));
    EXPECT_EQ(server->get_tile_layer_count(), 1u);
    EXPECT_EQ(map->get_iteration_id(), 0u);
    tree.step(1); // taken in at the end of the frame
    EXPECT_EQ(map->get_iteration_id(), 1u);
    EXPECT_EQ(map->get_walkable_cell_count(), 10);
    EXPECT_TRUE(map->is_point_walkable({150, 8}));

    // Streamed cells: painted and erased, taken in once at the end of the frame.
    nav->set_cell({10, 0}, 0, {1, 0});
    nav->set_cell({11, 0}, 0, {1, 0});
    nav->erase_cell({0, 0});
    EXPECT_EQ(map->get_walkable_cell_count(), 10);
    tree.step(1);
    EXPECT_EQ(map->get_iteration_id(), 2u);
    EXPECT_EQ(map->get_walkable_cell_count(), 11);
    std::vector<Vector2> path = map->get_path({24, 8}, {184, 8});
    ASSERT_EQ(path.size(), 2u);

    // A layer without navigation tiles leaves the map alone.
    auto ground = std::make_unique<TileMapLayer>();
    auto plain = std::make_shared<TileSet>();
    ground->set_tile_set(plain);
    ground->set_cell({0, 0}, 0, {0, 0});
    level->add_child(std::move(ground));
    tree.step(1);
    EXPECT_EQ(map->get_walkable_cell_count(), 11);
}

} // namespace
