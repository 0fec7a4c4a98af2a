// The game scene's farm panel and workbench panel: both are there from the start in their slots, the
// farmhouse's and the workbench's requests open them over a paused game on the own island only, and the
// game runs again once the panel closes.
#include <gtest/gtest.h>

#include "game_test_support.hpp"
#include "src/scenes/interactable/workbench/workbench.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop.hpp"
#include "src/scenes/ui/workbench_workshop/workbench_workshop.hpp"

using namespace game_test;

namespace {
TEST_F(GameWorld, TheFarmAndWorkbenchPanelsOpenOverAPausedOwnIsland) {
    Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OWN_ISLAND));
    auto* farm = dynamic_cast<FarmWorkshop*>(g->workshop_panel(Game::FARM));
    auto* bench = dynamic_cast<WorkbenchWorkshop*>(g->workshop_panel(Game::WORKBENCH));
    ASSERT_NE(farm, nullptr);
    ASSERT_NE(bench, nullptr);
    EXPECT_FALSE(farm->is_visible());
    events->emit_farm_open_requested();
    ASSERT_TRUE(farm->is_visible());
    EXPECT_TRUE(tree->is_paused());
    EXPECT_NE(farm->get_planting_box_inventory(), nullptr);
    farm->close();
    tree->step(2);
    EXPECT_FALSE(tree->is_paused());
    // The station asks for its panel only while the player stands by it.
    auto* station = g->get_level_container()->make_child<Workbench>();
    tree->step(1);
    station->interact();
    EXPECT_FALSE(bench->is_visible());
    station->set_can_interact(true);
    station->interact();
    ASSERT_TRUE(bench->is_visible());
    EXPECT_TRUE(tree->is_paused());
    bench->close();
    tree->step(2);
    EXPECT_FALSE(tree->is_paused());
}

TEST_F(GameWorld, AwayFromTheOwnIslandTheFarmPanelStaysShut) {
    Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OUTER_ISLAND));
    events->emit_farm_open_requested();
    events->emit_workbench_open_requested();
    EXPECT_FALSE(dynamic_cast<Control*>(g->workshop_panel(Game::FARM))->is_visible());
    EXPECT_FALSE(dynamic_cast<Control*>(g->workshop_panel(Game::WORKBENCH))->is_visible());
    EXPECT_FALSE(tree->is_paused());
}
} // namespace
