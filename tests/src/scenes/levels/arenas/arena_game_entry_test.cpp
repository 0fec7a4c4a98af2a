// The game scene builds the arenas: a cave scroll's entry opens the cave level with its settings.

#include <gtest/gtest.h>

#include "src/scenes/levels/mysterious_cave/mysterious_cave_level.hpp"
#include "tests/src/scenes/levels/main_scene/game_test_support.hpp"

using namespace game_test;

namespace {

TEST_F(GameWorld, ACaveScrollsEntryOpensTheCaveWithItsRange) {
    Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OUTER_ISLAND));
    g->go_to_terror_cave();
    EXPECT_TRUE(g->is_level_transitioning);
    tree->step(8);
    tree->advance(1.5);
    tree->step(4);
    auto* cave = dynamic_cast<MysteriousCaveLevel*>(g->_get_current_level());
    ASSERT_NE(cave, nullptr);
    EXPECT_EQ(cave->get_name(), "TerrorCave");
    EXPECT_EQ(cave->cave_label, "恐怖洞窟");
    EXPECT_EQ(cave->get_current_intensity(), 300);
    EXPECT_EQ(cave->max_intensity, 600);
    EXPECT_EQ(g->get_player(), cave->get_player());
}

} // namespace
