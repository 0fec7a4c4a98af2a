// The dungeon from the main menu, by input events: the carousel's dungeon page and its floor picker open
// floor 1; the player walks room to room through the doors, fights every room that locks round it, takes
// what the fallen monsters leave, beats the floor boss and takes the boss room's way down, twice; after
// floor 2's boss it takes that room's way up into floor 1's beaten boss room, and from there the way down
// again, walks floor 2 once more to its open boss room and goes on down; on the third floor it walks into
// the boss room and meets its boss, then leaves by the pause menu for the main menu, the home base between
// runs (the first floor's boss room leads only down, so no stairs lead back to the island from a floor,
// whether the run began at the menu or at an island's dungeon entrance). A second process on the same folder finds the
// depth, the beaten bosses and the loot in the saved profile, and the floor picker lists the three floors.
//
// A prepared profile: a new player's starter sword alone does not beat two floor bosses; the profile is
// the returning player's (gold armour from the anvil and sixteen healing potions: the floors' monsters close
// in on the player), written before the game starts. The dungeon holds no treasure chests: the loot taken
// is what the monsters of a cleared room drop.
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
#include "src/scenes/levels/main_scene/game.hpp"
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
    ASSERT_NE(boot_to_main_menu(d), nullptr);
    ASSERT_TRUE(open_floor_from_menu(d));

    const int64_t stacks_before = backpack_stacks();
    const int64_t coins_before = coins();
    int rooms_cleared = 0;
    bool met_boss = false;
    // Walks the floor being played to its boss room (fighting it unless `meet_only`); answers the floor.
    auto to_boss_room = [&](int64_t depth, bool meet_only, bool expect_boss) -> ZabrelDungeonGenerator* {
        bool boss_here = false;
        ZabrelDungeonGenerator* floor = walk_to_boss_room(d, depth, &boss_here, &rooms_cleared, meet_only);
        if (floor == nullptr) return nullptr;
        EXPECT_EQ(boss_here, expect_boss) << "floor " << depth << "'s boss room";
        met_boss = met_boss || boss_here;
        return floor;
    };

    ZabrelDungeonGenerator* floor = to_boss_room(1, false, true);
    ASSERT_NE(floor, nullptr);
    ASSERT_TRUE(take_the_way_down(d, floor));
    floor = to_boss_room(2, false, true);
    ASSERT_NE(floor, nullptr);

    // Floor 2's way up leads into floor 1's boss room, beaten already: no boss, the doors open, the way
    // down shown and no way further up.
    ASSERT_TRUE(take_the_way_up(d, floor));
    floor = floor_of(d);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->dungeon_depth, 1);
    Game* game = d.find_node<Game>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->current_dungeon_depth, 1) << "the game counts another floor than the one played";
    Vector2i boss_cell;
    ASSERT_TRUE(floor->dungeon_grid.first_of_type(RoomType::BOSS, boss_cell));
    EXPECT_EQ(floor->get_player_cell(), boss_cell) << "the way up did not arrive in floor 1's boss room";
    BaseRoom* boss_room = floor->get_player_room();
    ASSERT_NE(boss_room, nullptr);
    EXPECT_EQ(boss_room->active_state, BaseRoom::CLEARED);
    EXPECT_EQ(nearest_living_enemy(d), nullptr) << "floor 1's beaten boss room holds a monster again";
    EXPECT_FALSE(d.tree().is_paused()) << "arriving in the boss room asked a portal's question at once";
    ASSERT_NE(boss_room->get_go_deeper(), nullptr);
    EXPECT_TRUE(boss_room->get_go_deeper()->is_visible_in_tree());
    ASSERT_NE(boss_room->get_return_portal(), nullptr);
    EXPECT_FALSE(boss_room->get_return_portal()->is_visible_in_tree()) << "floor 1 shows a way further up";
    auto* pm = autoload<PlayerManager>();
    EXPECT_EQ(pm->get_highest_dungeon_depth(), 2) << "going up lowered the best depth";

    // Down again: floor 2 from its start, its beaten boss room open, and on to floor 3.
    ASSERT_TRUE(take_the_way_down(d, floor));
    floor = floor_of(d);
    ASSERT_NE(floor, nullptr);
    Vector2i start_cell;
    ASSERT_TRUE(floor->dungeon_grid.first_of_type(RoomType::START, start_cell));
    EXPECT_EQ(floor->get_player_cell(), start_cell) << "going down again did not start floor 2 at its start";
    EXPECT_EQ(game->current_dungeon_depth, 2);
    floor = to_boss_room(2, false, false);
    ASSERT_NE(floor, nullptr);
    ASSERT_TRUE(take_the_way_down(d, floor));

    // The third floor's boss is met, not fought: the player turns back to the menu.
    ASSERT_NE(to_boss_room(3, true, true), nullptr);
    EXPECT_GE(rooms_cleared, 1) << "no ordinary room locked and opened on the way";
    EXPECT_TRUE(met_boss);
    EXPECT_TRUE(coins() > coins_before || backpack_stacks() > stacks_before)
        << "the fallen monsters left nothing taken";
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
    ASSERT_NE(boot_to_main_menu(d), nullptr);
    auto* pm = autoload<PlayerManager>();
    EXPECT_EQ(pm->get_highest_dungeon_depth(), 3);
    EXPECT_TRUE(pm->is_dungeon_boss_depth_cleared(1));
    EXPECT_TRUE(pm->is_dungeon_boss_depth_cleared(2));
    EXPECT_FALSE(pm->is_dungeon_boss_depth_cleared(3));
    EXPECT_EQ(coins(), expect["coins"].get<int64_t>());
    EXPECT_EQ(backpack_stacks(), expect["stacks"].get<int64_t>());
    // The floor picker lists the three floors reached.
    DungeonDepthSelect* picker = open_floor_picker(d);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->get_list()->get_child_count(), 3);
}
