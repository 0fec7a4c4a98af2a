// The two arenas walked into by keys at 30, 60 and 144 frames a second. The boss challenge from the main
// menu's boss page (floor 1, the minotaur) and the mysterious cave from its scroll used off the hot bar on
// the island: in each, D held from the start room's centre carries the player through the doorway into the
// arena, the doors shut behind the whole body (A held afterwards stops at the shut door, inside the arena),
// the fight or the waves follow, and once they are over the exit's "离开", clicked where it shows, leads
// back to the main menu. At 144 frames a second the boss exit's "再次挑战" comes first: the same floor
// afresh, walked into and fought the same way.
//
// A prepared profile: the returning player's gold armour and healing potions (a floor boss is beyond the
// starter sword alone) and three cave scrolls, written before the game starts. The cave is cut short once
// it opens: one wave of four monsters instead of a hundred, so that each visit ends in a fight of its own
// length, not of the waves'.
#include <gtest/gtest.h>

#include <string>

#include "dungeon_script.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/boss_challenge/boss_challenge_level.hpp"
#include "src/scenes/levels/dungeon_scenes/base_room.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_plan.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/mysterious_cave/mysterious_cave_level.hpp"
#include "src/scenes/ui/boss_challenge_select/boss_challenge_select.hpp"
#include "src/scenes/ui/loading_screen/loading_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

using namespace island_script;
using namespace menu_script;
using namespace dungeon_script;

namespace {

constexpr double RATES[] = {30.0, 60.0, 144.0};
constexpr int64_t SCROLL_SLOT = 3; // the backpack's fourth cell, the hot bar's key 4
// The player's body is a circle of radius 4; the arena's interior begins one tile past its west edge.
constexpr float BODY_RADIUS = 4.0f;
constexpr float ARENA_INTERIOR_X = DungeonArenaLevel::ROOM_WIDTH + float(BaseRoom::TILE);

void write_profile() {
    Json profile = returning_player_profile(1, false, "金", 16);
    Json& slots = profile[ProfileKeys::INVENTORY_SLOTS];
    ASSERT_EQ(int64_t(slots.size()), SCROLL_SLOT);
    slots.push_back(stack(SpecialItemPaths::MYSTERIOUS_CAVE_SCROLL, 3));
    save_profile(profile);
}

// The level of type T with the player in it, once the loading cover has gone.
template <class T>
T* wait_for_arena(GameDriver& d) {
    T* level = nullptr;
    const bool came = d.run_until(
        [&] {
            level = d.find_node<T>();
            return level != nullptr && level->get_player() != nullptr && d.find_node<LoadingScreen>() == nullptr &&
                   !d.tree().is_paused();
        },
        30.0);
    if (!came) return nullptr;
    d.seconds(1.0);
    return level;
}

bool door_shut(BaseRoom* room, int64_t side) {
    StaticBody2D* door = room != nullptr ? room->get_door(side) : nullptr;
    if (door == nullptr || !BaseRoom::is_node_active(door)) return false;
    auto* shape = dynamic_cast<CollisionShape2D*>(door->get_node_or_null("CollisionShape2D"));
    return shape != nullptr && !shape->is_disabled();
}

// From the start room's centre, D held at `fps` frames a second until the player stands well inside the
// arena (or four seconds passed), then let go. Then A held for a second and a half: the player walks back
// west until the shut door stops it. Checks that the doors shut behind the whole body.
void walk_in_by_keys(GameDriver& d, DungeonArenaLevel* level, double fps) {
    const double frame = 1.0 / fps;
    ASSERT_NE(level->get_start_room(), nullptr);
    ASSERT_NE(level->get_arena_room(), nullptr);
    EXPECT_FALSE(door_shut(level->get_arena_room(), DoorDir::WEST)) << "the door stood shut before the walk";
    const float goal_x = ARENA_INTERIOR_X + 64.0f;
    d.key_down(Key::D);
    const bool in = d.run_until([&] { return d.player_position().x >= goal_x; }, 4.0, frame);
    d.key_up(Key::D);
    d.frames(int(fps * 0.5), frame);
    EXPECT_TRUE(in) << "D held for four seconds left the player at x " << d.player_position().x
                    << " (the doorway spans " << DungeonArenaLevel::ROOM_WIDTH - float(BaseRoom::TILE) << " to "
                    << ARENA_INTERIOR_X << ")";
    EXPECT_TRUE(door_shut(level->get_arena_room(), DoorDir::WEST)) << "the arena's west door did not shut";
    EXPECT_TRUE(door_shut(level->get_start_room(), DoorDir::EAST)) << "the start room's east door did not shut";
    d.key_down(Key::A);
    d.frames(int(fps * 1.5), frame);
    d.key_up(Key::A);
    d.frames(int(fps * 0.2), frame);
    const float x = d.player_position().x;
    EXPECT_GE(x - BODY_RADIUS, ARENA_INTERIOR_X - 0.5f) << "walking west the player passed into the doorway";
    EXPECT_LE(x, ARENA_INTERIOR_X + BODY_RADIUS + 4.0f) << "walking west the player never met the shut door";
}

// Clicks the exit question's "离开" where it shows and waits for the main menu.
bool leave_by_the_exit_question(GameDriver& d) {
    Button* leave = wait_for_button(d, "离开", 3.0);
    if (leave == nullptr) {
        ADD_FAILURE() << "the exit asked no question with 离开";
        return false;
    }
    d.click(leave);
    if (!d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.find_node<Game>() == nullptr; }, 20.0)) {
        ADD_FAILURE() << "离开 did not lead to the main menu";
        return false;
    }
    d.seconds(1.0);
    return true;
}

// The challenge from the walk in to the boss's fall and the exit's question; answers the level.
BossChallengeLevel* fight_the_challenge(GameDriver& d, double fps) {
    BossChallengeLevel* level = wait_for_arena<BossChallengeLevel>(d);
    if (level == nullptr) {
        ADD_FAILURE() << "no boss challenge came";
        return nullptr;
    }
    EXPECT_FALSE(level->is_combat_started());
    walk_in_by_keys(d, level, fps);
    if (!level->is_combat_started()) {
        ADD_FAILURE() << "walking in started no fight";
        return nullptr;
    }
    bool met_boss = false;
    BaseRoom* room = level->get_boss_room();
    if (!fight_room(d, room, &met_boss, 300.0)) return nullptr;
    EXPECT_TRUE(met_boss) << "the challenge brought no boss";
    EXPECT_TRUE(level->is_defeated());
    d.seconds(0.5);
    EXPECT_FALSE(door_shut(room, DoorDir::WEST)) << "the doors stayed shut after the boss fell";
    ReturnToHubPortal* exit = level->get_exit_portal();
    if (exit == nullptr) {
        ADD_FAILURE() << "no exit portal after the boss fell";
        return nullptr;
    }
    d.walk_around_to(exit->get_global_position(), 4.0, 10.0);
    return level;
}

// The boss page's floor 1 from the main menu, fought and left by "离开"; with `retry_first` the exit's
// "再次挑战" first brings the same floor's challenge afresh, fought the same way.
void boss_challenge_at(GameDriver& d, double fps, bool retry_first) {
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(turn_carousel_to(d, int64_t(MainMenu::CarouselLevelMode::CHALLENGE_BOSS)));
    d.click(menu->start_button);
    d.frames(5);
    auto* list = d.find_node<BossChallengeSelect>();
    ASSERT_TRUE(list != nullptr && list->is_visible_in_tree()) << "the boss page's start opened no list";
    Button* row = wait_for_button(d, "第1层 - 牛头人");
    ASSERT_NE(row, nullptr) << "the boss list shows no row for floor 1";
    d.click(row);
    BossChallengeLevel* level = fight_the_challenge(d, fps);
    ASSERT_NE(level, nullptr);
    if (retry_first) {
        Button* retry = wait_for_button(d, "再次挑战", 3.0);
        ASSERT_NE(retry, nullptr) << "the exit asked no question with 再次挑战";
        const ObjectID first = level->get_instance_id();
        d.click(retry);
        ASSERT_TRUE(d.run_until(
            [&] {
                auto* next = d.find_node<BossChallengeLevel>();
                return next != nullptr && next->get_instance_id() != first;
            },
            20.0))
            << "再次挑战 brought no fresh challenge";
        level = fight_the_challenge(d, fps);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->get_challenge_depth(), 1);
    }
    ASSERT_TRUE(leave_by_the_exit_question(d));
    EXPECT_EQ(autoload<PlayerManager>()->boss_challenge_depth, 0);
}

void mysterious_cave_at(GameDriver& d, double fps) {
    ASSERT_TRUE(start_island_from_menu(d));
    const int64_t scrolls = count_in_backpack(SpecialItemPaths::MYSTERIOUS_CAVE_SCROLL);
    ASSERT_GT(scrolls, 0);
    ASSERT_TRUE(use_from_hot_bar(d, 3));
    MysteriousCaveLevel* cave = wait_for_arena<MysteriousCaveLevel>(d);
    ASSERT_NE(cave, nullptr) << "the scroll did not open the cave";
    EXPECT_EQ(count_in_backpack(SpecialItemPaths::MYSTERIOUS_CAVE_SCROLL), scrolls - 1);
    // One wave of four: the cave's length is not what is tried here.
    cave->max_intensity = 1;
    cave->min_per_wave = cave->max_per_wave = 4;

    walk_in_by_keys(d, cave, fps);
    ASSERT_TRUE(cave->is_connection_locked()) << "walking in started no waves";
    const ObjectID id = cave->get_instance_id();
    auto running = [&] {
        auto* c = object_from_id<MysteriousCaveLevel>(id);
        return c != nullptr && (c->is_spawning() || c->is_connection_locked());
    };
    BaseRoom* waves = cave->get_arena_room();
    const Vector2 centre = waves->to_global(BaseRoom::ROOM_CENTER_LOCAL);
    ASSERT_TRUE(fight_while(
        d, running, [centre] { return centre; }, "the cave", nullptr, 120.0));
    d.seconds(0.5);
    EXPECT_FALSE(door_shut(waves, DoorDir::WEST)) << "the doors stayed shut after the last monster fell";
    ASSERT_NE(cave->get_exit(), nullptr);
    d.walk_around_to(cave->get_exit()->get_global_position(), 4.0, 15.0);
    ASSERT_TRUE(leave_by_the_exit_question(d));
}

} // namespace

TEST(ArenaWalkIn, TheDoorsShutBehindAPlayerWhoWalksInAtAnyFrameRate) {
    write_profile();
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    for (double fps : RATES) {
        SCOPED_TRACE("boss challenge at " + std::to_string(int(fps)) + " frames a second");
        boss_challenge_at(d, fps, fps > 100.0);
        if (HasFatalFailure()) return;
    }
    for (double fps : RATES) {
        SCOPED_TRACE("mysterious cave at " + std::to_string(int(fps)) + " frames a second");
        mysterious_cave_at(d, fps);
        if (HasFatalFailure()) return;
    }
}
