// A new player's first evening, from an empty user folder: the login screen, the main menu, "开始冒险", the
// first night with nothing but the starter sword, fought with quick clicks (pressed and let go within one
// frame), a death whose menu ignores the click in flight and takes the player back to the main menu; then a
// second process on the same folder finds the profile the first one saved.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "src/components/health_component.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

using namespace island_script;

namespace {
// What the first run leaves for the second to find (the test's own notes, not the game's).
constexpr const char* EXPECT_PATH = "user://new_player_expect.json";

// Every stack in the backpack by template path.
std::multiset<std::string> backpack_items() {
    std::multiset<std::string> out;
    if (auto inventory = backpack())
        for (const auto& slot : inventory->slot_datas)
            if (slot && slot->get_item_data()) out.insert(slot->get_item_data()->get_template_path());
    return out;
}

int64_t health_of(Enemy* enemy) {
    auto* h = enemy != nullptr ? dynamic_cast<HealthComponent*>(enemy->get_node_or_null(HealthComponent::NODE_NAME))
                               : nullptr;
    return h != nullptr ? h->get_current_health() : -1;
}

DeathMenu* shown_death_menu(GameDriver& d) {
    auto* menu = d.find_node<DeathMenu>();
    return menu != nullptr && menu->is_visible_in_tree() ? menu : nullptr;
}
} // namespace

TEST(NewPlayerPlaythrough, FirstRunMeetsTheFirstNightWithTheStarterSword) {
    ASSERT_FALSE(FileAccess::exists(ProfileKeys::SAVE_PATH)) << "the new player's folder must start empty";
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(d.run_until([&] { return d.find_node<LoginScreen>() != nullptr; }, 5.0));
    d.frames(10);
    d.click(d.find_node<LoginScreen>()->play_button);
    ASSERT_TRUE(d.run_until([&] { return d.find_node<MainMenu>() != nullptr; }, 5.0));
    d.frames(30);
    // A first start opens the gameplay guide over the menu; a new player reads it and closes it.
    close_intro_guide(d);
    Button* start = d.find_button("开始冒险");
    ASSERT_NE(start, nullptr) << "the main menu shows no start button";
    d.click(start);
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.find_node<Game>() != nullptr; }, 30.0))
        << "the start did not bring the player onto the island";
    d.seconds(2.0);

    // A new player carries the starter sword and nothing else, and wears nothing.
    EXPECT_EQ(backpack_items(), (std::multiset<std::string>{PlayerManager::STARTER_LONG_SWORD}));
    ASSERT_NE(island(d), nullptr);
    EXPECT_EQ(island(d)->get_cycle()->current_day, 1);
    if (!island(d)->get_cycle()->is_night) {
        ASSERT_TRUE(skip_to_night(d));
    }

    // The night's monsters, met with quick clicks only (pressed and let go before the next frame): they land.
    // The starter sword alone rarely wins the first night, so the fight lasts until a few hits landed or
    // the player fell.
    d.tap_key(Key::KEY_1);
    int clicks = 0, hits = 0;
    auto dead = [&] { return d.player() != nullptr && d.player()->get_current_health() <= 0; };
    for (int round = 0; round < 2000 && hits < 4 && !dead(); ++round) {
        Enemy* enemy = nearest_living_enemy(d);
        if (enemy == nullptr) {
            d.frames(10);
            continue;
        }
        fight_clear_of_stairs(d);
        const ObjectID id = enemy->get_instance_id();
        const Vector2 at = enemy->get_global_position();
        if ((at - d.player_position()).length() > 20.0f) {
            walk_on_island(d, at, 16.0, 0.5);
            continue;
        }
        d.release_all_keys();
        const int64_t before = health_of(enemy);
        d.attack_at(at, 1, 24, 0);
        ++clicks;
        // The blow of a swing can land after the frames the click waits (seen with two monsters striking the
        // player in turn): a quarter second more is watched.
        const bool landed = d.run_until(
            [&] {
                auto* after = object_from_id<Enemy>(id);
                return after == nullptr || after->active_state == Enemy::State::DEAD || health_of(after) < before;
            },
            0.25);
        if (landed) ++hits;
    }
    EXPECT_GE(hits, 2) << "of " << clicks << " quick clicks at a monster in reach, " << hits << " landed";

    // Then the player stops fighting and falls to the night.
    d.release_all_keys();
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.player()->get_current_health() <= 0; }, 400.0))
        << "the first night never felled an idle player";
    // The attack click still in flight as the death menu opens, aimed where its way back is, ends nothing.
    const Vector2 centre(240.0f, 180.0f);
    d.mouse_down(centre);
    ASSERT_TRUE(d.run_until([&] { return shown_death_menu(d) != nullptr; }, 10.0)) << "no death menu after dying";
    Button* back = shown_death_menu(d)->get_back_main_menu_button();
    ASSERT_NE(back, nullptr);
    const Rect2 r = back->get_global_rect();
    d.move_mouse(r.position + r.size * 0.5f);
    d.frames(2);
    d.mouse_up(r.position + r.size * 0.5f);
    d.frames(30);
    ASSERT_NE(shown_death_menu(d), nullptr) << "a click begun before the menu opened ended the run";
    EXPECT_NE(d.find_node<Game>(), nullptr);

    // A click of its own on the way back leads to the main menu.
    const int64_t coins_left = coins();
    d.click(back);
    ASSERT_TRUE(d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.find_node<Game>() == nullptr; }, 10.0))
        << "the death menu's way back did not reach the main menu";
    d.frames(10);
    const Json expect = {{"coins", coins_left}};
    ASSERT_TRUE(FileAccess::write_text(EXPECT_PATH, JsonUtil::stringify(expect)));
}

TEST(NewPlayerPlaythrough, SecondRunFindsTheSavedProfile) {
    std::string text;
    ASSERT_TRUE(FileAccess::read_text(EXPECT_PATH, text)) << "run the new player's first playthrough first";
    Json expect;
    ASSERT_TRUE(JsonUtil::parse(text, expect));
    ASSERT_TRUE(FileAccess::exists(ProfileKeys::SAVE_PATH)) << "the first run saved no profile";
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_island(d));
    // The sword was granted once: the way back keeps it and a second start gives no second one.
    EXPECT_EQ(count_in_backpack(PlayerManager::STARTER_LONG_SWORD), 1);
    EXPECT_EQ(coins(), JsonUtil::get_int(expect, "coins"));
    ASSERT_TRUE(leave_to_main_menu(d));
}
