// The characters' quests and the clone challenge on the home island, by input events: the player talks
// to the blacksmith, accepts his first lesson, talks again and turns in the wood and rock it asks for; then
// opens the island lord's menu, challenges the first of his clones and, once the clone is on the island,
// gives the challenge up at the island lord's menu; challenges the clone again and this time stands still
// until the clone fells the player: the challenge ends as lost with its toast and the death menu, whose way
// back leads to the main menu. A second process on the same folder finds the lesson completed with its
// reward, no challenge running, the clone not beaten and the death counted (the run of nights without a
// death begins again; a challenge itself is never saved).
//
// The profile is prepared: the island lord is rescued (his rescue is a run of its own on the outer
// island), the lesson's ten wood and ten rock are in the backpack and three nights were survived without a
// death (the nights take a run of their own on the outer island).
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/resources/raid/raid_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/achievement_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/npc/island_lord.hpp"
#include "src/scenes/entities/npc/npc.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

using namespace island_script;

namespace {

constexpr const char* QUEST = "blacksmith_starter";
constexpr const char* WOOD = "res://resources/items/wood";
constexpr const char* ROCK = "res://resources/items/rock";
constexpr const char* REWARD_POTION = "res://resources/items/consumables/普通治疗药水";
constexpr int64_t START_COINS = 300;
constexpr int64_t NIGHTS_WITHOUT_DEATH = 3;
constexpr const char* CLONE_BEATEN = "CLONE_BEAT_YOURSELF";

bool toast_shows(const std::string& text) {
    auto* hub = autoload<GameNotificationHub>();
    if (hub == nullptr) return false;
    for (PanelContainer* panel : hub->get_active_toasts())
        if (GameNotificationHub::get_toast_text(panel) == text) return true;
    return false;
}

DeathMenu* shown_death_menu(GameDriver& d) {
    auto* menu = d.find_node<DeathMenu>();
    return menu != nullptr && menu->is_visible_in_tree() ? menu : nullptr;
}

} // namespace

TEST(CloneQuestPlaythrough, FirstRunTurnsInALessonGivesUpACloneAndLosesToIt) {
    using K = ProfileKeys;
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::COINS, START_COINS},
        {K::STARTER_SWORD_GRANTED, true},
        {K::RESCUED_NPCS, Json::array({"island_lord"})},
        {AchievementManager::KEY_STREAK, NIGHTS_WITHOUT_DEATH},
        {K::INVENTORY_SLOTS, Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack(WOOD, 10), stack(ROCK, 10)})},
    };
    save_profile(profile);
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    d.click(d.find_node<MainMenu>()->my_island_button);
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.find_node<MyIslandScene>() != nullptr; }, 30.0));
    d.seconds(2.0);
    auto* quests = autoload<QuestManager>();
    ASSERT_NE(quests, nullptr);

    // The blacksmith's lesson: accepted in one talk, turned in at the next.
    auto* smith = dynamic_cast<Npc*>(d.find_node<MyIslandScene>()->find_child("Blacksmith", true));
    ASSERT_NE(smith, nullptr) << "no blacksmith on the home island";
    ASSERT_TRUE(d.walk_to(smith->get_global_position() + Vector2(0, 14), 6.0, 15.0));
    EXPECT_EQ(interact_target(d), smith->get_name());
    d.tap_key(Key::E);
    d.frames(5);
    ChatBubble* bubble = smith->get_chat_bubble();
    ASSERT_TRUE(bubble->accept_quest_button->is_visible_in_tree()) << "the blacksmith offers no lesson";
    d.click(bubble->accept_quest_button);
    d.frames(5);
    EXPECT_EQ(quests->get_quest_state(QUEST), QuestManager::QuestState::ACTIVE);
    d.tap_key(Key::E);
    d.frames(5);
    ASSERT_TRUE(bubble->turn_in_quest_button->is_visible_in_tree()) << "the gathered wood and rock are not taken";
    d.click(bubble->turn_in_quest_button);
    d.frames(5);
    EXPECT_EQ(quests->get_quest_state(QUEST), QuestManager::QuestState::COMPLETED);
    EXPECT_EQ(count_in_backpack(WOOD), 0);
    EXPECT_EQ(count_in_backpack(ROCK), 0);
    EXPECT_EQ(coins(), START_COINS + 100);
    EXPECT_EQ(count_in_backpack(REWARD_POTION), 3);

    // The island lord's clone challenge, given up at his menu.
    auto* lord = d.find_node<IslandLordNpc>();
    ASSERT_NE(lord, nullptr) << "no island lord on the home island";
    ASSERT_TRUE(d.walk_to(lord->get_global_position() + Vector2(0, 14), 6.0, 15.0));
    EXPECT_EQ(interact_target(d), lord->get_name());
    auto* raid = autoload<RaidManager>();
    ASSERT_NE(raid, nullptr);
    ASSERT_TRUE(challenge_the_first_clone(d));
    // The clone comes on the island; the player, still by the island lord, gives the challenge up there.
    ASSERT_TRUE(d.run_until([&] { return nearest_living_enemy(d) != nullptr; }, 3.0)) << "no clone came";
    ASSERT_TRUE(raid->is_active());
    ASSERT_TRUE(give_up_the_challenge(d));
    EXPECT_TRUE(nearest_living_enemy(d) == nullptr) << "the clone stayed after the challenge ended";

    // The same clone again, lost: the player stands still beside the island lord until the clone fells it.
    d.frames(30);
    ASSERT_TRUE(challenge_the_first_clone(d));
    ASSERT_TRUE(raid->get_current_target() != nullptr);
    const std::string lost = LocaleManager::tr_fmt(RaidManager::MSG_CHALLENGE_LOST,
                                                   {LocaleManager::tr(raid->get_current_target()->display_name)});
    ASSERT_TRUE(d.run_until([&] { return nearest_living_enemy(d) != nullptr; }, 3.0)) << "no clone came";
    // The dungeon's entrance lies a few steps north of the island lord: the player steps south into the
    // open, so that the knock-back of the clone's finishing slash cannot carry it through the entrance.
    ASSERT_TRUE(d.walk_to(lord->get_global_position() + Vector2(0, 110), 8.0, 10.0));
    Enemy* clone = nearest_living_enemy(d);
    const ObjectID clone_id = clone->get_instance_id();
    // A clone of the first difficulty takes the full health of an unarmoured player in well under half a
    // minute; one that stops short never does.
    double closest = clone->distance_to_player();
    const bool fell = d.run_until(
        [&] {
            if (ObjectDB::is_valid(clone_id)) closest = std::min(closest, clone->distance_to_player());
            return d.player() == nullptr || d.player()->get_current_health() <= 0;
        },
        40.0);
    ASSERT_TRUE(fell) << "the clone never felled a player who stood still (closest " << closest << " px, health "
                      << (d.player() != nullptr ? d.player()->get_current_health() : -1) << ")";
    ASSERT_TRUE(d.run_until([&] { return shown_death_menu(d) != nullptr; }, 10.0)) << "no death menu after dying";
    EXPECT_FALSE(raid->is_active()) << "the challenge runs on after the player fell";
    EXPECT_TRUE(d.run_until([&] { return toast_shows(lost); }, 1.0)) << "no \"" << lost << "\" shown";
    EXPECT_FALSE(ObjectDB::is_valid(clone_id) && !clone->is_queued_for_deletion())
        << "the clone stayed after the lost challenge";
    auto* achievements = autoload<AchievementManager>();
    ASSERT_NE(achievements, nullptr);
    EXPECT_EQ(achievements->get_survival_streak(), 0) << "the death did not end the nights without a death";
    EXPECT_FALSE(achievements->is_unlocked(CLONE_BEATEN));
    // The death menu's way back, pressed once its first moment has passed, leads to the main menu.
    d.seconds(DeathMenu::PRESS_GUARD_SEC);
    d.click(shown_death_menu(d)->get_back_main_menu_button());
    ASSERT_TRUE(d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.find_node<Game>() == nullptr; }, 10.0))
        << "the death menu's way back did not reach the main menu";
    d.frames(10);
}

TEST(CloneQuestPlaythrough, SecondRunFindsTheLessonDoneAndTheLoss) {
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    auto* quests = autoload<QuestManager>();
    ASSERT_NE(quests, nullptr);
    EXPECT_EQ(quests->get_quest_state(QUEST), QuestManager::QuestState::COMPLETED);
    EXPECT_EQ(coins(), START_COINS + 100);
    EXPECT_EQ(count_in_backpack(REWARD_POTION), 3);
    EXPECT_EQ(count_in_backpack(WOOD), 0);
    auto* raid = autoload<RaidManager>();
    ASSERT_NE(raid, nullptr);
    EXPECT_FALSE(raid->is_active());
    // The loss as the game keeps it: the death counted, the clone not beaten, nothing lost from the backpack.
    auto* achievements = autoload<AchievementManager>();
    ASSERT_NE(achievements, nullptr);
    EXPECT_EQ(achievements->get_survival_streak(), 0);
    EXPECT_FALSE(achievements->is_unlocked(CLONE_BEATEN));
    EXPECT_EQ(count_in_backpack(PlayerManager::STARTER_LONG_SWORD), 1);
}
