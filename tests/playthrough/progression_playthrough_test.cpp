// Levels and skills from the main menu, by input events: the player fights the rooms of dungeon floor 1
// until its kills are worth a level, leaves by the pause menu (the run's XP becomes the level there), sees
// the new level on the menu, learns a rank of 迷雾之心 with the skill point it brought in the skill tree,
// and on the island opens the stats panel with its key (C), where the rank's 12 health show. A second
// process on the same folder finds the level and the rank in the saved profile and the bonus in the next
// run's stats panel.
//
// A prepared profile: a new player with the starter sword alone does not last the thirty-odd fights a
// level takes; the profile is the returning player's (silver armour and healing potions, level 1, no
// skills), written before the game starts.
#include <gtest/gtest.h>

#include <algorithm>

#include "dungeon_script.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/player_stats_panel/player_stats_panel.hpp"
#include "src/scenes/ui/skill_tree/skill_detail_panel.hpp"
#include "src/scenes/ui/skill_tree/skill_node_button.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_view.hpp"

using namespace island_script;
using namespace menu_script;
using namespace dungeon_script;

namespace {

constexpr const char* SKILL = "mist_heart";
constexpr int64_t HEALTH_PER_RANK = 12;

// The stats panel opened with its key on the island; answers its health row ("current / max").
std::string health_row_on_the_island(GameDriver& d) {
    d.tap_key(Key::C);
    d.frames(4);
    auto* panel = d.find_node<PlayerStatsPanel>();
    if (panel == nullptr || !panel->is_visible_in_tree()) {
        ADD_FAILURE() << "the stats key opened no stats panel";
        return "";
    }
    Label* health = panel->get_value_label("HealthValue");
    const std::string text = health != nullptr ? health->get_text() : "";
    d.tap_key(Key::C);
    d.frames(4);
    EXPECT_FALSE(panel->is_visible_in_tree()) << "the stats key did not close the stats panel";
    return text;
}

std::string health_text(int64_t max) { return std::to_string(max) + " / " + std::to_string(max); }

} // namespace

TEST(ProgressionPlaythrough, FirstRunLevelsFromKillsLearnsASkillAndSeesItInTheStats) {
    write_returning_player_profile(1, false);
    GameDriver d;
    ASSERT_NE(boot_to_main_menu(d), nullptr);
    auto* progression = autoload<PlayerProgression>();
    auto* skills = autoload<SkillTreeManager>();
    ASSERT_NE(progression, nullptr);
    ASSERT_NE(skills, nullptr);
    ASSERT_EQ(progression->get_level(), 1);
    ASSERT_EQ(skills->get_available_skill_points(), 0);
    const int64_t needed = progression->xp_required_for_next_level() - progression->get_xp();

    // Floor 1's rooms, nearest first, until the run's kills are worth the level.
    ASSERT_TRUE(open_floor_from_menu(d));
    ZabrelDungeonGenerator* floor = floor_of(d);
    ASSERT_NE(floor, nullptr);
    std::vector<Vector2i> rooms;
    for (const auto& [cell, record] : floor->dungeon_grid.rooms())
        if (record.type == RoomType::NORMAL) rooms.push_back(cell);
    int cleared = 0;
    for (size_t i = 0; i < rooms.size() && progression->get_run_kill_xp() < needed; ++i) {
        // The nearest room not yet fought, from where the player stands.
        const Vector2i here = floor->get_player_cell();
        std::sort(rooms.begin() + long(i), rooms.end(), [&](Vector2i a, Vector2i b) {
            return path_between(floor->dungeon_grid, here, a).size() <
                   path_between(floor->dungeon_grid, here, b).size();
        });
        ASSERT_TRUE(walk_to_room(d, floor, rooms[i], nullptr, &cleared));
    }
    ASSERT_GE(progression->get_run_kill_xp(), needed)
        << "floor 1's " << rooms.size() << " rooms gave " << progression->get_run_kill_xp() << " XP of " << needed;
    EXPECT_GE(cleared, 1);
    EXPECT_EQ(progression->get_level(), 1) << "kill XP turns into levels only when the run settles";

    // The way back to the menu settles the run: the menu shows the new level.
    ASSERT_TRUE(leave_to_main_menu(d));
    EXPECT_GE(progression->get_level(), 2);
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->player_level_label->get_text(), "Lv:" + std::to_string(progression->get_level()));
    const int64_t points = skills->get_available_skill_points();
    ASSERT_GE(points, 1) << "the new level brought no skill point";

    // The skill tree: 迷雾之心 learned by holding its upgrade button, one rank a point.
    d.click(menu->skill_tree_button);
    d.frames(3);
    SkillTreeView* view = menu->get_skill_tree_view();
    ASSERT_TRUE(view != nullptr && view->is_visible());
    d.click(view->get_node_button(SKILL));
    d.frames(2);
    ASSERT_TRUE(view->detail_panel->is_visible());
    Button* upgrade = view->detail_panel->upgrade_button;
    const Rect2 r = upgrade->get_global_rect();
    d.mouse_down(r.get_center());
    d.seconds(1.0);
    d.mouse_up(r.get_center());
    d.frames(2);
    const int64_t rank = skills->get_rank(SKILL);
    EXPECT_EQ(rank, std::min<int64_t>(points, 3));
    ASSERT_GE(rank, 1);
    d.tap_key(Key::ESCAPE);
    d.frames(3);
    EXPECT_FALSE(view->is_visible());

    // The island: the stats panel shows the rank's health.
    ASSERT_TRUE(start_island_from_menu(d));
    const int64_t max = SkillTreeManager::BASE_PLAYER_MAX_HEALTH + rank * HEALTH_PER_RANK;
    EXPECT_EQ(d.player()->get_max_health(), max);
    EXPECT_EQ(health_row_on_the_island(d), health_text(max));
    ASSERT_TRUE(leave_to_main_menu(d));
}

TEST(ProgressionPlaythrough, SecondRunFindsTheLevelAndTheSkill) {
    GameDriver d;
    ASSERT_NE(boot_to_main_menu(d), nullptr);
    auto* progression = autoload<PlayerProgression>();
    auto* skills = autoload<SkillTreeManager>();
    EXPECT_GE(progression->get_level(), 2);
    const int64_t rank = skills->get_rank(SKILL);
    ASSERT_GE(rank, 1);
    MainMenu* menu = d.find_node<MainMenu>();
    EXPECT_EQ(menu->player_level_label->get_text(), "Lv:" + std::to_string(progression->get_level()));
    ASSERT_TRUE(start_island_from_menu(d));
    EXPECT_EQ(health_row_on_the_island(d),
              health_text(SkillTreeManager::BASE_PLAYER_MAX_HEALTH + rank * HEALTH_PER_RANK));
}
