// Closing the window in the middle of a run: no way back to the menu, only the game's own shutdown. The
// second process on the same folder finds the run as the window left it: the night of that day, the
// stack that was moved and the coins.
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"

using namespace island_script;

namespace {
constexpr const char* EXPECT_PATH = "user://window_close_expect.json";
constexpr int64_t MOVED_FROM = 2;
constexpr int64_t MOVED_TO = 20;
} // namespace

TEST(WindowClosePlaythrough, FirstRunClosesTheWindowAtNight) {
    write_returning_player_profile(3, false);
    Json expect;
    {
        GameDriver d;
        ASSERT_EQ(d.boot(), "");
        ASSERT_TRUE(enter_island(d));
        ASSERT_TRUE(skip_to_night(d));
        const std::string potion = item_in_slot(MOVED_FROM);
        ASSERT_FALSE(potion.empty());
        ASSERT_TRUE(move_in_backpack(d, MOVED_FROM, MOVED_TO));
        d.seconds(1.0);
        expect = {{"potion", potion}, {"coins", coins()}, {"day", island(d)->get_cycle()->current_day}};
        ASSERT_TRUE(FileAccess::write_text(EXPECT_PATH, JsonUtil::stringify(expect)));
        // The driver goes away here as the window does: the game's shutdown is the only save.
    }
}

TEST(WindowClosePlaythrough, SecondRunFindsTheRunTheWindowLeft) {
    std::string text;
    ASSERT_TRUE(FileAccess::read_text(EXPECT_PATH, text)) << "run the first window-close playthrough first";
    Json expect;
    ASSERT_TRUE(JsonUtil::parse(text, expect));
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_island(d));
    EXPECT_EQ(item_in_slot(MOVED_TO), JsonUtil::get_string(expect, "potion"));
    // The slot the potion left may hold what the player picked up since (a mushroom a monster trod on
    // beside the player drops into the first empty slot): only the potion must not be back in it.
    EXPECT_NE(item_in_slot(MOVED_FROM), JsonUtil::get_string(expect, "potion"));
    EXPECT_EQ(coins(), JsonUtil::get_int(expect, "coins"));
    ASSERT_NE(island(d), nullptr);
    EXPECT_EQ(island(d)->get_cycle()->current_day, JsonUtil::get_int(expect, "day"));
    EXPECT_TRUE(island(d)->get_cycle()->is_night);
    ASSERT_TRUE(leave_to_main_menu(d));
}
