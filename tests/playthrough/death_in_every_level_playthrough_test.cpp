// A death in every level the game has, from the main menu, each ended in the death menu: the island, the
// mysterious cave (its waves walked into by keys and let fell the player), a dungeon floor, the boss
// challenge's arena, the home island, the deep jungle, the other world and the sky realm. In each the death menu shows
// "你倒下了", the level stands still under it for some seconds (its timers, its monsters and, in the cave, its depth
// and waves; the island's day clock), it is drawn above every layer the level draws (the cave's depth line too) and a
// press at each button's centre reaches that button. Its "返回主菜单", clicked after its first moment, leads back to
// the main menu.
//
// Then the death menu's press guard on the island, by mouse (and by touch on the phone's profile): a press
// held from before the menu showed and one begun in its first half second press nothing; a press begun
// later does. And the roll key, which is also the focused button's accept key, never answers it: Enter and a
// click of the player's own on "再试一次" start the run again, the attack button held from the fight does not.
//
// The profile is prepared as the worlds' playthrough prepares it: the teleport stele unlocked and carried,
// the sky realm's gate marked broken, a cave scroll on the hot bar's key 4; the player wears nothing, so the
// cave's first waves fell them. Deaths other than the cave's come through the player's own damage intake
// (what a monster's blow calls), not through the death handler.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dungeon_script.hpp"
#include "engine/core/os.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/boss_challenge/boss_challenge_level.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_level.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/mist_jungle_deep/mist_jungle_deep_level.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/levels/mysterious_cave/mysterious_cave_level.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_level.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/ui/boss_challenge_select/boss_challenge_select.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/loading_screen/loading_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "worlds_script.hpp"

using namespace island_script;

namespace {

constexpr int64_t SCROLL_SLOT = 3; // the backpack's fourth cell, the hot bar's key 4
// How long the level is watched under the death menu.
constexpr double STILL_SEC = 3.0;

void write_profile() {
    using K = ProfileKeys;
    save_profile({
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::HEAVEN_GATE_OPENED, true},
        {K::RESCUED_NPCS, Json::array({Game::DAUGHTER_NPC})},
        {K::QUEST_STATES, quests_completed({Game::OTHER_WORLD_QUEST, Game::HEAVEN_GATEWAY_QUEST})},
        {K::INVENTORY_SLOTS, Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack(STELE), Json(nullptr),
                                          stack(SpecialItemPaths::MYSTERIOUS_CAVE_SCROLL, 2)})},
    });
}

DeathMenu* shown_death_menu(GameDriver& d) {
    auto* menu = d.find_node<DeathMenu>();
    return menu != nullptr && menu->is_visible_in_tree() ? menu : nullptr;
}

Node* level_container(GameDriver& d) {
    Game* game = d.find_node<Game>();
    return game != nullptr ? game->get_level_container() : nullptr;
}

// The level's clocks and movers as a person would see them go on: every running timer's time left, every
// monster's place, the cave's depth and the island's day clock.
std::map<std::string, double> clocks_of(GameDriver& d) {
    std::map<std::string, double> out;
    Node* level = level_container(d);
    if (level == nullptr) return out;
    int timers = 0, monsters = 0;
    GameDriver::walk(level, [&](Node* n) {
        if (auto* t = dynamic_cast<Timer*>(n); t != nullptr && t->get_time_left() > 0.0)
            out["timer " + std::to_string(timers++) + " " + t->get_name()] = t->get_time_left();
        if (auto* e = dynamic_cast<Enemy*>(n); e != nullptr && e->is_inside_tree()) {
            const Vector2 at = e->get_global_position();
            out["monster " + std::to_string(monsters) + " x"] = at.x;
            out["monster " + std::to_string(monsters++) + " y"] = at.y;
        }
    });
    if (auto* cave = d.find_node<MysteriousCaveLevel>()) {
        out["cave depth"] = double(cave->get_current_intensity());
        out["cave spawning"] = cave->is_spawning() ? 1.0 : 0.0;
    }
    if (auto* island = d.find_node<ProceduralIslandLevel>(); island != nullptr && island->get_cycle() != nullptr)
        out["island day clock"] = island->get_cycle()->time_left_sec;
    return out;
}

// The draw order of the canvas layer `node` lies on (0: the base canvas).
int layer_of(const Node* node) {
    for (const Node* n = node; n != nullptr; n = n->get_parent())
        if (auto* l = dynamic_cast<const CanvasLayer*>(n)) return l->get_layer();
    return 0;
}

// The player's own damage intake takes every bit of health at once, as the blow of a monster beyond them.
void fell_the_player(GameDriver& d) {
    PlayerBody* body = d.player();
    ASSERT_NE(body, nullptr);
    body->take_damage(body->get_current_health() + 1000000, 0.0, true, nullptr);
}

// After a death in `where`: the death menu shows, the level stands still under it, the menu lies above every
// layer of the level and its buttons are what presses there reach; then its way back leads to the main menu.
void death_ends_in_the_still_menu(GameDriver& d, const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_TRUE(d.run_until([&] { return shown_death_menu(d) != nullptr; }, 10.0)) << "no death menu after dying";
    DeathMenu* menu = shown_death_menu(d);
    auto* title = dynamic_cast<Label*>(menu->find_child("TitleLabel", true));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get_text(), LocaleManager::tr("你倒下了"));
    EXPECT_TRUE(d.tree().is_paused()) << "the game runs on under the death menu";
    d.frames(2);
    const std::map<std::string, double> before = clocks_of(d);
    d.seconds(STILL_SEC);
    const std::map<std::string, double> after = clocks_of(d);
    for (const auto& [what, value] : before) {
        auto it = after.find(what);
        if (it == after.end()) {
            ADD_FAILURE() << what << " went away under the death menu";
            continue;
        }
        EXPECT_EQ(it->second, value) << what << " went on under the death menu";
    }
    EXPECT_EQ(after.size(), before.size()) << "things came into the level under the death menu";

    // Drawn above every layer of the level (the cave's depth line, a world's HUD, the sky's backdrop).
    const int menu_layer = layer_of(menu);
    GameDriver::walk(level_container(d), [&](Node* n) {
        auto* l = dynamic_cast<CanvasLayer*>(n);
        if (l == nullptr || !l->is_visible()) return;
        // A layer draws when something on it shows (a closed panel's layer draws nothing).
        bool draws = false;
        for (Node* c : l->get_children())
            if (auto* item = dynamic_cast<CanvasItem*>(c); item != nullptr && item->is_visible()) draws = true;
        if (draws) {
            EXPECT_LT(l->get_layer(), menu_layer) << l->get_name() << " is drawn over the death menu";
        }
    });
    for (Button* b : {menu->get_reload_button(), menu->get_back_main_menu_button()}) {
        const Vector2 centre = b->get_global_rect().get_center();
        EXPECT_EQ(Gui::get().find_control_at(centre), b)
            << "a press at " << b->get_text() << " reaches another control";
    }

    d.click(menu->get_back_main_menu_button());
    ASSERT_TRUE(d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.find_node<Game>() == nullptr; }, 20.0))
        << "返回主菜单 did not lead back to the main menu";
    d.seconds(1.0);
}

// The level of type T with the player in it, once the loading cover has gone and the game runs.
template <class T>
T* wait_for_level(GameDriver& d) {
    T* level = nullptr;
    const bool came = d.run_until(
        [&] {
            level = d.find_node<T>();
            return level != nullptr && d.player() != nullptr && d.find_node<LoadingScreen>() == nullptr &&
                   !d.tree().is_paused();
        },
        30.0);
    if (!came) return nullptr;
    d.seconds(1.0);
    return level;
}

void die_on_the_island(GameDriver& d) {
    ASSERT_TRUE(menu_script::start_island_from_menu(d));
    ASSERT_NE(island(d), nullptr);
    fell_the_player(d);
    death_ends_in_the_still_menu(d, "the island");
}

// The cave's waves, walked into by keys, fell a player who wears nothing; the depth must stop with them.
void die_in_the_cave(GameDriver& d) {
    ASSERT_TRUE(menu_script::start_island_from_menu(d));
    ASSERT_TRUE(use_from_hot_bar(d, 3));
    MysteriousCaveLevel* cave = wait_for_level<MysteriousCaveLevel>(d);
    ASSERT_NE(cave, nullptr) << "the scroll did not open the cave";
    const float goal_x = DungeonArenaLevel::ROOM_WIDTH + 96.0f;
    d.key_down(Key::D);
    d.run_until([&] { return d.player_position().x >= goal_x; }, 5.0);
    d.key_up(Key::D);
    ASSERT_TRUE(d.run_until([&] { return cave->is_spawning(); }, 3.0)) << "walking in started no waves";
    // The waves come on until the player falls (a short while, wearing nothing).
    const bool fell = d.run_until([&] { return d.player() == nullptr || d.player()->get_current_health() <= 0; }, 60.0);
    ASSERT_TRUE(fell) << "a minute of the cave's waves did not fell the player";
    ASSERT_TRUE(d.run_until([&] { return shown_death_menu(d) != nullptr; }, 10.0));
    EXPECT_TRUE(cave->is_spawning()) << "the waves had stopped before the death menu: nothing to hold still";
    death_ends_in_the_still_menu(d, "the mysterious cave");
}

void die_on_a_dungeon_floor(GameDriver& d) {
    ASSERT_TRUE(dungeon_script::open_floor_from_menu(d));
    fell_the_player(d);
    death_ends_in_the_still_menu(d, "a dungeon floor");
}

void die_in_the_boss_arena(GameDriver& d) {
    MainMenu* menu = d.find_node<MainMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu_script::turn_carousel_to(d, int64_t(MainMenu::CarouselLevelMode::CHALLENGE_BOSS)));
    d.click(menu->start_button);
    d.frames(5);
    Button* row = menu_script::wait_for_button(d, "第1层 - 牛头人");
    ASSERT_NE(row, nullptr) << "the boss list shows no row for floor 1";
    d.click(row);
    BossChallengeLevel* arena = wait_for_level<BossChallengeLevel>(d);
    ASSERT_NE(arena, nullptr) << "no boss challenge came";
    // Into the arena by keys: the fight starts, the boss comes.
    d.key_down(Key::D);
    d.run_until([&] { return arena->is_combat_started(); }, 5.0);
    d.key_up(Key::D);
    EXPECT_TRUE(arena->is_combat_started()) << "walking in started no fight";
    d.seconds(1.0);
    fell_the_player(d);
    death_ends_in_the_still_menu(d, "the boss arena");
}

// Home, the stele placed once (it stays in the profile for the rides after).
void go_home_with_the_stele(GameDriver& d, bool place) {
    ASSERT_TRUE(go_home(d));
    ASSERT_NE(wait_for_level<MyIslandScene>(d), nullptr);
    if (!place) return;
    ASSERT_TRUE(d.walk_to({60.0f, 90.0f}, 6.0, 10.0));
    ASSERT_TRUE(place_from_hot_bar(d, Key::KEY_2, STELE, {{0, 40}, {40, 40}, {-40, 40}}))
        << "the stele could not be placed";
}

template <class LevelT>
void die_after_a_stele_ride(GameDriver& d, const std::string& destination, bool place) {
    SCOPED_TRACE(destination);
    go_home_with_the_stele(d, place);
    if (::testing::Test::HasFatalFailure()) return;
    LevelT* level = worlds_script::travel_by_stele<LevelT>(d, destination);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(wait_for_level<LevelT>(d), nullptr);
    fell_the_player(d);
    death_ends_in_the_still_menu(d, destination);
}

void die_in_the_sky_realm(GameDriver& d) {
    go_home_with_the_stele(d, false);
    if (::testing::Test::HasFatalFailure()) return;
    HeavenLevel* sky = worlds_script::travel_by_stele<HeavenLevel>(d, "heaven");
    ASSERT_NE(sky, nullptr);
    ASSERT_NE(wait_for_level<HeavenLevel>(d), nullptr);
    fell_the_player(d);
    death_ends_in_the_still_menu(d, "the sky realm");
}

// Presses at `at` by the pointer a person uses here: a finger on the phone's profile, the mouse elsewhere.
void press(GameDriver& d, Vector2 at) {
    if (OS::is_phone()) {
        d.touch_down(at);
    } else {
        d.move_mouse(at);
        d.mouse_down(at);
    }
}
void release(GameDriver& d, Vector2 at) {
    if (OS::is_phone())
        d.touch_up(at);
    else
        d.mouse_up(at);
}

} // namespace

TEST(DeathInEveryLevel, EachLevelsDeathEndsInTheDeathMenuWithTheLevelStandingStill) {
    write_profile();
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    die_on_the_island(d);
    if (HasFatalFailure()) return;
    die_in_the_cave(d);
    if (HasFatalFailure()) return;
    die_on_a_dungeon_floor(d);
    if (HasFatalFailure()) return;
    die_in_the_boss_arena(d);
    if (HasFatalFailure()) return;
    die_after_a_stele_ride<MistJungleDeepLevel>(d, "deep_jungle", true);
    if (HasFatalFailure()) return;
    die_after_a_stele_ride<OtherWorldLevel>(d, "other_world", false);
    if (HasFatalFailure()) return;
    die_in_the_sky_realm(d);
    if (HasFatalFailure()) return;
    // And at home.
    go_home_with_the_stele(d, false);
    if (HasFatalFailure()) return;
    fell_the_player(d);
    death_ends_in_the_still_menu(d, "the home island");
}

TEST(DeathInEveryLevel, TheDeathMenuTakesOnlyAPressBegunAfterItsFirstMoment) {
    write_profile();
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    ASSERT_TRUE(menu_script::start_island_from_menu(d));
    DeathMenu* menu = d.find_node<DeathMenu>();
    ASSERT_NE(menu, nullptr);

    // An attack pressed as the player falls, held until the menu shows under it and let go there.
    fell_the_player(d);
    d.seconds(0.5);
    press(d, {240.0f, 180.0f});
    ASSERT_TRUE(d.run_until([&] { return shown_death_menu(d) != nullptr; }, 10.0)) << "no death menu after dying";
    d.frames(1);
    const Vector2 back = menu->get_back_main_menu_button()->get_global_rect().get_center();
    const Vector2 reload = menu->get_reload_button()->get_global_rect().get_center();
    release(d, {240.0f, 180.0f});
    d.frames(2);
    // A new press in the first half second, on each button, as the player clicks on to fight.
    for (Vector2 at : {back, reload}) {
        press(d, at);
        d.frames(3);
        release(d, at);
        d.frames(3);
    }
    d.frames(5);
    ASSERT_NE(shown_death_menu(d), nullptr) << "a press in the menu's first moment took a button";
    EXPECT_NE(d.find_node<Game>(), nullptr);

    // Later, a press begun on the way back leads to the main menu.
    d.seconds(DeathMenu::PRESS_GUARD_SEC);
    press(d, back);
    d.frames(3);
    release(d, back);
    EXPECT_TRUE(d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.find_node<Game>() == nullptr; }, 20.0))
        << "a press begun after the menu's first moment did nothing";
}

// The roll key never answers the death menu, though Space is also its focused button's accept key: held from
// the roll the player fell in, pressed anew after the menu's first moment, held there and let go. Enter on
// the focused "再试一次" does: the run starts again. Then, after a second fall, the attack button held from the
// fight over where "再试一次" comes and let go on it presses nothing, and a click of its own on it starts the run
// again.
TEST(DeathInEveryLevel, TheRollKeyNeverAnswersTheDeathMenuButEnterAndAClickDo) {
    write_profile();
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    ASSERT_TRUE(menu_script::start_island_from_menu(d));
    auto run_id = [&] {
        Game* game = d.find_node<Game>();
        return game != nullptr ? game->get_instance_id() : ObjectID();
    };
    // The run started again: a new game scene, its player standing, no death menu.
    auto started_again = [&](ObjectID before) {
        return d.run_until(
            [&] {
                return run_id() != ObjectID() && run_id() != before && shown_death_menu(d) == nullptr &&
                       d.player() != nullptr && d.player()->get_current_health() > 0 && !d.tree().is_paused();
            },
            30.0);
    };

    fell_the_player(d);
    d.key_down(Key::SPACE); // rolling on as they fall
    ASSERT_TRUE(d.run_until([&] { return shown_death_menu(d) != nullptr; }, 10.0)) << "no death menu after dying";
    DeathMenu* menu = shown_death_menu(d);
    const ObjectID first_run = run_id();
    const Vector2 reload_at = menu->get_reload_button()->get_global_rect().get_center();
    d.seconds(DeathMenu::PRESS_GUARD_SEC + 0.2);
    d.key_up(Key::SPACE);
    d.frames(5);
    ASSERT_TRUE(menu->get_reload_button()->has_focus()) << "再试一次 does not hold the focus";
    d.tap_key(Key::SPACE);     // pressed anew after the first moment
    d.tap_key(Key::SPACE, 40); // and held
    d.frames(10);
    ASSERT_NE(shown_death_menu(d), nullptr) << "the roll key answered the death menu";
    EXPECT_EQ(run_id(), first_run) << "the roll key started the run again";
    d.save_shot("death_menu_after_the_roll_key");

    d.tap_key(Key::ENTER);
    ASSERT_TRUE(started_again(first_run)) << "Enter on the focused 再试一次 did not start the run again";
    d.seconds(1.0);

    // The second fall, the attack held from the fight where 再试一次 will come.
    const ObjectID second_run = run_id();
    fell_the_player(d);
    d.seconds(0.5);
    ASSERT_EQ(shown_death_menu(d), nullptr) << "the death menu came before the fall ended";
    press(d, reload_at);
    ASSERT_TRUE(d.run_until([&] { return shown_death_menu(d) != nullptr; }, 10.0)) << "no death menu after dying";
    Button* reload = shown_death_menu(d)->get_reload_button();
    ASSERT_EQ(reload->get_global_rect().get_center(), reload_at) << "再试一次 came elsewhere the second time";
    d.seconds(DeathMenu::PRESS_GUARD_SEC + 0.2);
    release(d, reload_at);
    d.frames(10);
    ASSERT_NE(shown_death_menu(d), nullptr) << "the attack held from the fight answered the death menu";
    EXPECT_EQ(run_id(), second_run);

    d.click(reload);
    EXPECT_TRUE(started_again(second_run)) << "a click on 再试一次 did not start the run again";
}
