// A floor a swap opens has made the art of every kind of room on its plan by the time the black screen
// has faded: none of it is left for the frames of play.
#include <gtest/gtest.h>

#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"
#include "src/scenes/levels/main_scene/level_transition_service.hpp"
#include "tests/src/scenes/levels/main_scene/game_test_support.hpp"

using namespace game_test;

namespace {

class DungeonSwapArt : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        SceneRegistry::register_scene(Game::DUNGEON_SCENE,
                                      [] { return std::unique_ptr<Node>(std::make_unique<ZabrelDungeonGenerator>()); });
    }
};

TEST_F(DungeonSwapArt, TheRoomsArtIsMadeBeforeTheBlackScreenHasFaded) {
    Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OUTER_ISLAND));
    ASSERT_TRUE(g->use_level_transition);
    auto* hub = dynamic_cast<FakeLevel*>(g->_get_current_level());
    auto* entrance = hub->get_node("YSort")->make_child<DungeonEntrance>();
    entrance->on_body_entered(hub->player());
    tree->step(1);
    ASSERT_TRUE(g->is_level_transitioning);
    for (int i = 0; i < 1200 && g->is_level_transitioning; ++i) tree->step(1);
    ASSERT_FALSE(g->is_level_transitioning);
    auto* floor = dynamic_cast<ZabrelDungeonGenerator*>(g->_get_current_level());
    ASSERT_NE(floor, nullptr);
    EXPECT_TRUE(floor->is_room_art_warm());
}

} // namespace
