// The dungeon inside the game scene: the island's entrance opens the best floor with its banner and a
// bound minimap, the way down and the way up carry the depth, a mine opens its corridor, and the island
// itself holds the entrance and its return point in the starting clearing.
#include <gtest/gtest.h>

#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/dungeon_scenes/mine_dungeon.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"
#include "src/scenes/levels/main_scene/level_transition_service.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/ui/dungeon_minimap/dungeon_minimap.hpp"
#include "src/scenes/ui/level_entry_banner/level_entry_banner.hpp"
#include "tests/src/scenes/levels/main_scene/game_test_support.hpp"

using namespace game_test;

namespace {

class DungeonInGame : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        // The real floor, where the game scene's own tests use a stand-in.
        SceneRegistry::register_scene(Game::DUNGEON_SCENE,
                                      [] { return std::unique_ptr<Node>(std::make_unique<ZabrelDungeonGenerator>()); });
    }
    ZabrelDungeonGenerator* floor_of(Game* g) const {
        return dynamic_cast<ZabrelDungeonGenerator*>(g->_get_current_level());
    }
};

TEST_F(DungeonInGame, TheIslandEntranceOpensTheBestFloorWithBannerAndMinimap) {
    Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OUTER_ISLAND));
    g->use_level_transition = false;
    manager->record_dungeon_depth(3);
    auto* hub = dynamic_cast<FakeLevel*>(g->_get_current_level());
    auto* entrance = hub->get_node("YSort")->make_child<DungeonEntrance>();
    entrance->on_body_entered(hub->player());
    tree->step(8);
    ZabrelDungeonGenerator* floor = floor_of(g);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->dungeon_depth, 3);
    EXPECT_EQ(floor->dungeon_grid.size(), 15u);
    EXPECT_EQ(g->get_player(), floor->get_floor_player());
    ASSERT_NE(g->level_entry_banner, nullptr);
    EXPECT_EQ(g->level_entry_banner->get_label()->get_text(), "第3层");
    auto* map = dynamic_cast<DungeonMinimap*>(g->dungeon_minimap());
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->is_bound());
    EXPECT_EQ(map->get_floor(), floor);
    EXPECT_TRUE(map->is_visible());
    // The start room stands round the player, built and shown.
    tree->step(6);
    BaseRoom* start = floor->get_player_room();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->room_type, RoomType::START);
    EXPECT_TRUE(start->is_visible());

    // Down to floor 4, then up again into floor 3's boss room.
    events->emit_go_deeper();
    tree->step(8);
    ASSERT_NE(floor_of(g), nullptr);
    EXPECT_EQ(floor_of(g)->dungeon_depth, 4);
    EXPECT_EQ(manager->get_highest_dungeon_depth(), 4);
    events->emit_return_to_hub();
    tree->step(8);
    ZabrelDungeonGenerator* above = floor_of(g);
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(above->dungeon_depth, 3);
    EXPECT_TRUE(above->spawn_in_boss_room);
    Vector2i boss;
    ASSERT_TRUE(above->dungeon_grid.first_of_type(RoomType::BOSS, boss));
    EXPECT_EQ(above->get_player_cell(), boss);
    EXPECT_EQ(map->get_floor(), above);
}

TEST_F(DungeonInGame, AMineScrollOpensTheCorridorOfItsOre) {
    Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OUTER_ISLAND));
    g->use_level_transition = false;
    g->go_to_mine("silver");
    tree->step(8);
    auto* mine = dynamic_cast<MineDungeonGenerator*>(g->_get_current_level());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->mine_mineral_filter, std::vector<std::string>{"Silver"});
    EXPECT_EQ(mine->mine_rocks_min, 16);
    EXPECT_EQ(mine->mine_rocks_max, 24);
    EXPECT_EQ(mine->get_layer_label()->get_text(), "银矿洞");
    EXPECT_EQ(g->get_player(), mine->get_floor_player());
    auto* map = dynamic_cast<DungeonMinimap*>(g->dungeon_minimap());
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->is_bound());
}

TEST(IslandDungeonEntrance, TheEntranceAndItsReturnPointStandInTheStartingClearing) {
    SceneTree tree;
    auto made = std::make_unique<ProceduralIslandLevel>();
    made->generation_seed = 5;
    ProceduralIslandLevel* level = tree.get_root()->add_child(std::move(made));
    tree.step(2);
    auto* entrance = dynamic_cast<DungeonEntrance*>(level->get_node_or_null("YSort/DungeonEntrance"));
    auto* back = dynamic_cast<Node2D*>(level->get_node_or_null("YSort/DungeonReturnPoint"));
    ASSERT_NE(entrance, nullptr);
    ASSERT_NE(back, nullptr);
    const Vector2 start = level->get_player_spawn_position();
    const float clearing = float(level->get_streamer()->safe_radius_tiles * 16.0);
    EXPECT_LT(entrance->get_position().distance_to(start), clearing);
    EXPECT_LT(back->get_position().distance_to(start), clearing);
    // Coming back, the player stands clear of the entrance's trigger.
    EXPECT_GE(back->get_position().distance_to(entrance->get_position()), 24.0f);
}

} // namespace
