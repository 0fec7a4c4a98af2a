// The game scene over an open roulette: the hot bar stays hidden on every path that would show it again
// (closing the backpack screen over it and the deferred unpause check with its HUD sync, the pause menu's
// resume), the game's escape chain closes the backpack screen first and the roulette next, the roulette's
// going brings the bar back and lifts the pause; and the deposit's screen and the roulette close together.
#include <gtest/gtest.h>

#include "engine/input/input_events.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_wheel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "tests/src/scenes/levels/main_scene/game_test_support.hpp"

using namespace game_test;

namespace {

TEST_F(GameWorld, AnOpenRouletteKeepsTheHotBarHiddenUntilItClosesAndEscapeClosesTheBackpackFirst) {
    Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OWN_ISLAND));
    Control* bar = g->hot_bar_control();
    Control* backpack = g->inventory_interface();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(backpack, nullptr);
    ASSERT_TRUE(bar->is_visible());
    auto* wheel = g->_get_current_level()->make_child<RouletteWheel>();
    tree->step(1);
    RouletteGame* roulette = RouletteGame::open(g, wheel);
    ASSERT_NE(roulette, nullptr);
    tree->step(1);
    EXPECT_FALSE(bar->is_visible());
    EXPECT_TRUE(tree->is_paused());

    // The backpack screen over it (the deposit), closed again; then the frames of its unpause check.
    g->_open_player_inventory();
    tree->step(1);
    ASSERT_TRUE(backpack->is_visible());
    g->_close_player_inventory();
    tree->step(3);
    EXPECT_FALSE(backpack->is_visible());
    EXPECT_FALSE(bar->is_visible()) << "the HUD sync after the backpack closed";
    EXPECT_TRUE(tree->is_paused()) << "the roulette still holds its pause";
    g->_sync_mobile_hud_visibility();
    EXPECT_FALSE(bar->is_visible());

    // The pause menu over it and its resume.
    g->_pause_game();
    tree->step(1);
    g->_resume_game();
    tree->step(2);
    EXPECT_FALSE(g->is_pause_menu_open);
    EXPECT_FALSE(bar->is_visible()) << "the resume";
    EXPECT_EQ(RouletteGame::current(), roulette);

    // Escape: the backpack screen over it first, the roulette with the next one.
    g->_open_player_inventory();
    tree->step(1);
    g->_handle_escape_like_action();
    tree->step(2);
    EXPECT_FALSE(backpack->is_visible());
    EXPECT_EQ(RouletteGame::current(), roulette);
    EXPECT_FALSE(bar->is_visible());
    EXPECT_FALSE(g->is_pause_menu_open);
    g->_handle_escape_like_action();
    tree->step(2);
    EXPECT_EQ(RouletteGame::current(), nullptr);
    EXPECT_FALSE(g->is_pause_menu_open) << "escape closed the roulette, not opened the menu";
    EXPECT_TRUE(bar->is_visible());
    EXPECT_FALSE(tree->is_paused());
}

// The escape key on the deposit's inventory screen over the roulette closes both (the screen hears it
// first and asks to be closed); a click outside the screen closes only the screen and brings the roulette
// back to the front; with the roulette gone the next press opens the pause menu.
TEST_F(GameWorld, TheDepositsScreenClosesWithTheRouletteByKeyAndAloneByAClickOutside) {
    // The wheel stands in the level from the start, so the game routes its deposit like any chest's.
    auto level = std::make_unique<FakeLevel>(Level::Kind::OWN_ISLAND);
    auto* wheel = level->make_child<RouletteWheel>();
    Game* g = make_game(std::move(level));
    auto* backpack = dynamic_cast<InventoryInterface*>(g->inventory_interface());
    ASSERT_NE(backpack, nullptr);
    RouletteGame* roulette = RouletteGame::open(g, wheel);
    ASSERT_NE(roulette, nullptr);
    auto* layer = dynamic_cast<CanvasLayer*>(roulette->get_parent());
    ASSERT_NE(layer, nullptr);
    const int front = layer->get_layer();

    roulette->deposit();
    tree->step(1);
    ASSERT_TRUE(backpack->is_visible());
    EXPECT_LT(layer->get_layer(), front) << "the deposit's screen shows above the roulette";
    backpack->force_close.emit(InventoryInterface::FORCE_CLOSE_REASON_OUTSIDE);
    tree->step(2);
    EXPECT_FALSE(backpack->is_visible());
    EXPECT_EQ(RouletteGame::current(), roulette);
    EXPECT_EQ(layer->get_layer(), front) << "back in front";
    EXPECT_FALSE(g->hot_bar_control()->is_visible());

    roulette->deposit();
    tree->step(1);
    ASSERT_TRUE(backpack->is_visible());
    auto press_escape = [&] {
        InputEventAction escape("escape", true);
        tree->push_input(escape);
        EXPECT_TRUE(escape.is_handled());
        tree->step(2);
    };
    press_escape();
    EXPECT_FALSE(backpack->is_visible());
    EXPECT_EQ(RouletteGame::current(), nullptr);
    EXPECT_FALSE(g->is_pause_menu_open);
    EXPECT_TRUE(g->hot_bar_control()->is_visible());
    EXPECT_FALSE(tree->is_paused());
    press_escape();
    EXPECT_TRUE(g->is_pause_menu_open);
}

} // namespace
