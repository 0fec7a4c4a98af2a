// The island's HUD in the running game: the day label and the phase bar stay where they are when dusk
// hides the skip button below them.
#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"

using namespace island_script;

TEST(IslandHudPlaythrough, TheDayLabelAndPhaseBarStayPutWhenNightFalls) {
    write_returning_player_profile(2, false);
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_island(d));
    ProceduralIslandLevel* level = island(d);
    ASSERT_NE(level, nullptr);
    const Rect2 label_by_day = level->get_day_label()->get_global_rect();
    const Rect2 bar_by_day = level->get_phase_bar()->get_global_rect();
    ASSERT_TRUE(skip_to_night(d));
    d.seconds(1.0);
    ASSERT_FALSE(level->get_skip_button()->is_visible());
    EXPECT_EQ(level->get_day_label()->get_global_rect().position, label_by_day.position);
    EXPECT_EQ(level->get_phase_bar()->get_global_rect().position, bar_by_day.position);
}

// The clock alone: the day phase of 120 s ends in dusk without the skip button, and dusk takes the button
// away.
TEST(IslandHudPlaythrough, DuskFallsWhenTheDayRunsOut) {
    write_returning_player_profile(2, false);
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_island(d));
    ProceduralIslandLevel* level = island(d);
    ASSERT_NE(level, nullptr);
    ASSERT_FALSE(level->get_cycle()->is_night);
    ASSERT_TRUE(level->get_skip_button()->is_visible());
    EXPECT_FALSE(d.run_until([&] { return level->get_cycle()->is_night; }, 100.0)) << "the day ended early";
    EXPECT_TRUE(d.run_until([&] { return level->get_cycle()->is_night; }, 25.0)) << "the day never ended";
    EXPECT_EQ(level->get_cycle()->current_day, 2);
    EXPECT_FALSE(level->get_skip_button()->is_visible());
}
