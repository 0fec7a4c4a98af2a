// The game scene's kitchen: the pot's request opens the cooking panel over a paused own island only, and
// escape closes it (and the butchery station's panel) without opening the pause menu, the game running
// again afterwards.
#include <gtest/gtest.h>

#include "engine/input/input_events.hpp"
#include "game_test_support.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"
#include "src/scenes/interactable/butchery/butchery.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"
#include "src/scenes/ui/butchery_panel/butchery_panel.hpp"
#include "src/scenes/ui/cooking_workshop/cooking_workshop.hpp"

using namespace game_test;

namespace {
// Sends only the press, with no release, and expects somebody to take it. A closing panel and an
// opening pause menu both count as taking it, so a caller must still read is_pause_menu_open to
// know which of the two answered.
void press_escape(SceneTree& tree) {
    InputEventAction escape("escape", true);
    tree.push_input(escape);
    EXPECT_TRUE(escape.is_handled());
}

TEST_F(GameWorld, ThePotOpensTheCookingPanelOverAPausedOwnIslandAndEscapeClosesIt) {
    Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OWN_ISLAND));
    auto* panel = dynamic_cast<CookingWorkshop*>(g->workshop_panel(Game::COOKING));
    ASSERT_NE(panel, nullptr);
    events->emit_cooking_open_requested();
    ASSERT_TRUE(panel->is_visible());
    EXPECT_TRUE(tree->is_paused());
    press_escape(*tree);
    EXPECT_FALSE(panel->is_visible());
    EXPECT_FALSE(g->is_pause_menu_open) << "the escape closed the panel only";
    // The panel must be hidden as soon as the escape is handled, while the pause is read only two
    // steps later.
    tree->step(2);
    EXPECT_FALSE(tree->is_paused());
}

TEST_F(GameWorld, AwayFromTheOwnIslandThePotOpensNothing) {
    Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OUTER_ISLAND));
    events->emit_cooking_open_requested();
    EXPECT_FALSE(dynamic_cast<Control*>(g->workshop_panel(Game::COOKING))->is_visible());
    EXPECT_FALSE(tree->is_paused());
}

TEST_F(GameWorld, EscapeClosesTheButcheryPanelAndNotThePauseMenuToo) {
    // make_game takes over the level, so the raw pointer is fetched before the move; afterwards
    // `level` is empty and `island` is the way to reach the player and to add the station.
    auto level = std::make_unique<FakeLevel>(Level::Kind::OWN_ISLAND);
    FakeLevel* island = level.get();
    Game* g = make_game(std::move(level));
    // The queue manager is in the tree before the station joins it and before its panel opens.
    add_autoload<ButcheryQueueManager>(tree->get_root());
    // A null player skips the block, and a player who already has an inventory keeps it; otherwise
    // an eight-slot bag is made.
    if (FakePlayer* player = island->player(); player && !player->get_inventory_data()) {
        auto bag = std::make_shared<InventoryData>();
        bag->resize_slot_count(8);
        player->set_inventory_data(bag);
    }
    auto* station = island->make_child<Butchery>();
    tree->step(1);
    // Set by hand, since no player walks up to the station here.
    station->set_can_interact(true);
    station->interact();
    ASSERT_NE(station->get_panel(), nullptr);
    ASSERT_TRUE(station->get_panel()->is_visible());
    EXPECT_TRUE(tree->is_paused());
    press_escape(*tree);
    EXPECT_FALSE(station->get_panel()->is_visible());
    EXPECT_FALSE(g->is_pause_menu_open);
    tree->step(2);
    EXPECT_FALSE(tree->is_paused());
    // With nothing open the next escape is the game's again: the pause menu.
    press_escape(*tree);
    EXPECT_TRUE(g->is_pause_menu_open);
}
} // namespace
