// The island played end to end through input only. The first run plays a day and a night on the island
// and leaves to the main menu; the second run, a new process on the same user folder, finds everything
// the first one did: in the profile the menu shows and in the game. The boss-night run meets the fifth
// night's boss, dies and takes the death menu's way back.
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/entities/tree/tree.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

using namespace island_script;

namespace {
// What the first run leaves for the second to find (the test's own notes, not the game's).
constexpr const char* EXPECT_PATH = "user://playthrough_expect.json";
} // namespace

TEST(IslandPlaythrough, FirstRunPlaysADayAndANight) {
    write_returning_player_profile(2, false);
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_island(d));
    ASSERT_NE(island(d), nullptr);
    EXPECT_FALSE(island(d)->get_cycle()->is_night);

    // By day: fell a tree with the axe and take its wood. The island grows anew at every start: wood that
    // fell deep among the trunks, where no one gets through, is left for another tree's, as a person would.
    const int64_t wood_before = count_in_backpack(Tree::WOOD_ITEM);
    for (int trees = 0; trees < 3 && count_in_backpack(Tree::WOOD_ITEM) <= wood_before; ++trees) {
        Vector2 felled;
        ASSERT_TRUE(chop_a_tree(d, &felled));
        collect_pickups_near(d, felled, 120.0);
    }
    const int64_t wood = count_in_backpack(Tree::WOOD_ITEM);
    EXPECT_GT(wood, wood_before) << "the wood of three trees did not reach the backpack";

    // Dusk on the skip button, then the night's wave: kill a monster and take what it drops (coins out of
    // reach in a thicket: the next monster's).
    ASSERT_TRUE(skip_to_night(d));
    const int64_t coins_before = coins();
    const Json before = autoload<PlayerManager>()->get_persisted_profile();
    for (int kills = 0; kills < 3 && coins() <= coins_before; ++kills) {
        Vector2 died_at;
        ASSERT_TRUE(kill_one_enemy(d, &died_at));
        collect_pickups_near(d, died_at, 160.0);
        // Coins taken fly to the counter and count when they arrive.
        d.run_until([&] { return coins() > coins_before; }, 1.0);
    }
    const int64_t coins_after = coins();
    EXPECT_GT(coins_after, coins_before) << "the coins of three monsters did not reach the wallet";

    // The backpack: the wood moved to a cell of its own.
    const int64_t wood_slot = first_slot_of(Tree::WOOD_ITEM);
    ASSERT_GE(wood_slot, 0);
    constexpr int64_t MOVED_TO = 12;
    ASSERT_TRUE(move_in_backpack(d, wood_slot, MOVED_TO));
    EXPECT_EQ(item_in_slot(MOVED_TO), Tree::WOOD_ITEM);
    EXPECT_EQ(item_in_slot(wood_slot), "");

    ASSERT_TRUE(leave_to_main_menu(d));
    // The kill's XP was granted when the run was settled on the way out.
    const Json after = autoload<PlayerManager>()->get_persisted_profile();
    const int64_t xp_before = JsonUtil::get_int(before, "player_xp", 0);
    const int64_t xp_after = JsonUtil::get_int(after, "player_xp", 0);
    EXPECT_TRUE(JsonUtil::get_int(after, "player_level", 1) > JsonUtil::get_int(before, "player_level", 1) ||
                xp_after > xp_before)
        << "the kill's XP did not reach the profile: " << xp_before << " -> " << xp_after;
    const Json expect = {{"wood", count_in_backpack(Tree::WOOD_ITEM)},
                         {"coins", coins()},
                         {"moved_to", MOVED_TO},
                         {"player_xp", xp_after}};
    ASSERT_TRUE(FileAccess::write_text(EXPECT_PATH, JsonUtil::stringify(expect)));
}

TEST(IslandPlaythrough, SecondRunFindsTheFirstRunsProgress) {
    std::string text;
    ASSERT_TRUE(FileAccess::read_text(EXPECT_PATH, text)) << "run the first playthrough before this one";
    Json expect;
    ASSERT_TRUE(JsonUtil::parse(text, expect));
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_island(d));
    EXPECT_EQ(coins(), JsonUtil::get_int(expect, "coins"));
    EXPECT_EQ(count_in_backpack(Tree::WOOD_ITEM), JsonUtil::get_int(expect, "wood"));
    EXPECT_EQ(item_in_slot(JsonUtil::get_int(expect, "moved_to")), Tree::WOOD_ITEM);
    EXPECT_EQ(JsonUtil::get_int(autoload<PlayerManager>()->get_persisted_profile(), "player_xp", 0),
              JsonUtil::get_int(expect, "player_xp"));
    ASSERT_NE(island(d), nullptr);
    // The island's clock comes back where it was left: the night of day 2. (The island itself grows anew from a
    // fresh seed at every start.)
    EXPECT_EQ(island(d)->get_cycle()->current_day, 2);
    EXPECT_TRUE(island(d)->get_cycle()->is_night);
    ASSERT_TRUE(leave_to_main_menu(d));
}

// The fifth night: its boss comes, the player falls, the death menu offers a new try, and the island
// starts again with the player on its feet.
TEST(IslandPlaythrough, BossNightDeathAndTryAgain) {
    write_returning_player_profile(5, false);
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_island(d));
    ASSERT_TRUE(skip_to_night(d));
    ASSERT_EQ(island(d)->get_cycle()->current_day, 5);
    ASSERT_TRUE(d.run_until([&] { return !d.tree().get_nodes_in_group(GameGroups::ISLAND_BOSS).empty(); }, 20.0))
        << "the fifth night raised no boss";
    // Walk up to the boss and swing at it until the player falls.
    auto boss_position = [&] {
        auto nodes = d.tree().get_nodes_in_group(GameGroups::ISLAND_BOSS);
        auto* boss = nodes.empty() ? nullptr : dynamic_cast<Node2D*>(nodes.front());
        return boss != nullptr ? boss->get_global_position() : d.player_position();
    };
    // Dead means fallen: a player gone from the tree has left the island some other way.
    auto dead = [&] { return d.player() != nullptr && d.player()->get_current_health() <= 0; };
    auto on_island = [&] { return d.player() != nullptr && island(d) != nullptr; };
    Vector2 last_seen;
    for (int i = 0; i < 240 && !dead() && on_island(); ++i) {
        fight_clear_of_stairs(d);
        last_seen = d.player_position();
        const Vector2 at = boss_position();
        if ((at - d.player_position()).length() > 30.0f) {
            walk_on_island(d, at, 26.0, 0.5);
        } else {
            d.attack_at(at, 1, 20);
        }
    }
    d.release_all_keys();
    if (!on_island()) {
        // Where it went: the level the game swapped in, once it has come.
        d.seconds(3.0);
        const auto* stairs = d.find_node<DungeonEntrance>();
        const float from_stairs = stairs != nullptr ? (stairs->get_global_position() - last_seen).length() : -1.0f;
        Game* game = d.find_node<Game>();
        Node* levels = game != nullptr ? game->get_level_container() : nullptr;
        FAIL() << "the player left the island during the boss night, for "
               << (levels != nullptr && levels->get_child_count() > 0 ? levels->get_child(0)->get_name()
                                                                      : std::string("nothing"))
               << " (last seen " << from_stairs << " px from the stairs down)";
    }
    ASSERT_TRUE(dead()) << "the player outlived the boss night";
    ASSERT_TRUE(d.run_until(
        [&] { return d.find_node<DeathMenu>() != nullptr && d.find_node<DeathMenu>()->is_visible_in_tree(); }, 10.0))
        << "no death menu after dying";
    d.frames(30);
    d.click(d.find_node<DeathMenu>()->get_reload_button());
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.player()->get_current_health() > 0; }, 30.0))
        << "try again did not bring the player back";
    d.seconds(2.0);
    EXPECT_NE(island(d), nullptr);
    ASSERT_TRUE(leave_to_main_menu(d));
}
