// The dungeon from the main menu, by input events: the carousel's dungeon page and its floor picker open
// floor 1; the player walks room to room through the doors, fights every room that locks round it, takes
// what the fallen monsters leave, beats the floor boss and takes the boss room's way down, twice; on the
// third floor it walks into the boss room and meets its boss, then leaves by the pause menu for the main
// menu, the home base between runs (the first floor's boss room leads only down, so no stairs lead back
// to the island from a floor). A second process on the same folder finds the depth, the beaten bosses and
// the loot in the saved profile, and the floor picker lists the three floors.
//
// A prepared profile: a new player's starter sword alone does not beat two floor bosses; the profile is
// the returning player's (gold armour from the anvil and sixteen healing potions: the floors' monsters close in
// on the player), written before the game
// starts. The dungeon holds no treasure chests: the loot taken is what the monsters of a cleared room drop.
#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <set>
#include <unordered_map>

#include "dungeon_script.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/zabrel_dungeon_generator.hpp"
#include "src/scenes/ui/dungeon_depth_select/dungeon_depth_select.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

using namespace island_script;
using namespace menu_script;
using namespace dungeon_script;

namespace {

constexpr const char* EXPECT_PATH = "user://playthrough_dungeon_expect.json";

// The backpack's filled cells.
int64_t backpack_stacks() {
    int64_t n = 0;
    if (auto inventory = backpack())
        for (const auto& slot : inventory->slot_datas)
            if (slot && slot->has_item()) ++n;
    return n;
}

} // namespace

TEST(DungeonPlaythrough, FirstRunDescendsThreeFloorsAndComesBackToTheMenu) {
    write_returning_player_profile(1, false, "金", 16);
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_main_menu(d));
    ASSERT_TRUE(open_floor_from_menu(d));

    const int64_t stacks_before = backpack_stacks();
    const int64_t coins_before = coins();
    int rooms_cleared = 0;
    bool met_boss = false;
    for (int64_t depth = 1; depth <= 3; ++depth) {
        ZabrelDungeonGenerator* floor = floor_of(d);
        ASSERT_NE(floor, nullptr);
        ASSERT_EQ(floor->dungeon_depth, depth);
        Vector2i boss;
        ASSERT_TRUE(floor->dungeon_grid.first_of_type(RoomType::BOSS, boss));
        bool boss_here = false;
        // The third floor's boss is met, not fought: the player turns back to the menu.
        ASSERT_TRUE(walk_to_room(d, floor, boss, &boss_here, &rooms_cleared, depth == 3)) << "on floor " << depth;
        EXPECT_TRUE(boss_here) << "floor " << depth << "'s boss room held no boss";
        met_boss = met_boss || boss_here;
        if (depth < 3) {
            ASSERT_TRUE(take_the_way_down(d, floor));
        }
    }
    EXPECT_GE(rooms_cleared, 1) << "no ordinary room locked and opened on the way";
    EXPECT_TRUE(met_boss);
    EXPECT_TRUE(coins() > coins_before || backpack_stacks() > stacks_before)
        << "the fallen monsters left nothing taken";
    auto* pm = autoload<PlayerManager>();
    EXPECT_EQ(pm->get_highest_dungeon_depth(), 3);
    EXPECT_TRUE(pm->is_dungeon_boss_depth_cleared(1));
    EXPECT_TRUE(pm->is_dungeon_boss_depth_cleared(2));

    // Back to the main menu, the home base between runs, by the pause menu (floor 1's boss room leads only
    // down, so no stairs climb back to the island).
    ASSERT_TRUE(leave_to_main_menu(d));
    const Json expect = {{"coins", coins()}, {"stacks", backpack_stacks()}};
    ASSERT_TRUE(FileAccess::write_text(EXPECT_PATH, JsonUtil::stringify(expect, true)));
}

TEST(DungeonPlaythrough, SecondRunFindsTheDepthTheBossesAndTheLoot) {
    std::string text;
    ASSERT_TRUE(FileAccess::read_text(EXPECT_PATH, text)) << "the first run left no notes";
    Json expect;
    ASSERT_TRUE(JsonUtil::parse(text, expect));
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_main_menu(d));
    auto* pm = autoload<PlayerManager>();
    EXPECT_EQ(pm->get_highest_dungeon_depth(), 3);
    EXPECT_TRUE(pm->is_dungeon_boss_depth_cleared(1));
    EXPECT_TRUE(pm->is_dungeon_boss_depth_cleared(2));
    EXPECT_FALSE(pm->is_dungeon_boss_depth_cleared(3));
    EXPECT_EQ(coins(), expect["coins"].get<int64_t>());
    EXPECT_EQ(backpack_stacks(), expect["stacks"].get<int64_t>());
    // The floor picker lists the three floors reached.
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(turn_carousel_to(d, int64_t(MainMenu::CarouselLevelMode::DUNGEON)));
    d.click(menu->start_button);
    d.frames(5);
    auto* picker = d.find_node<DungeonDepthSelect>();
    ASSERT_TRUE(picker != nullptr && picker->is_visible_in_tree());
    EXPECT_EQ(picker->get_list()->get_child_count(), 3);
}
