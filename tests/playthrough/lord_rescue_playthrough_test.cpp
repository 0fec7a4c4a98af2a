// The island lord's family from the deep jungle, by input events: on the home island the rescued daughter
// gives her quest to find her father (the interact key and the bubble's accept button); on the outer island
// the player walks out along the passage her rescue opened to the deep jungle's entrance, answers its
// question with "进入", and in the deep jungle walks to where the lord waits and talks to him, which rescues
// him. Back home by the pause menu and the main menu, the lord's copy stands on the home island; the
// daughter takes her quest in, the lord (by his menu's 任务) asks for his wife and the blacksmith for the
// butcher; one more trip finds both in the deep jungle. At home the lady's and the butcher's copies stand
// too, the lord's menu offers the three clone challenges, and the first is fought: the player swings at
// the clone until it falls or fells the player. A second process on the same folder finds the three
// rescued and their copies at home.
//
// The profile the daughter's rescue on the dungeon's sixtieth floor leaves: the daughter rescued, floor
// 60's boss beaten, the blacksmith's lessons on the way there done (the first tools, the iron, the news of
// the lord's family), and what a player takes from the floors down there (the bloodfiend's set of floors 50 to 59, the
// dark warrior's blade and the elder's best healing potions), written before the game starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/json.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "menu_script.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/raid/raid_manager.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/npc/butcher_npc.hpp"
#include "src/scenes/entities/npc/island_lady.hpp"
#include "src/scenes/entities/npc/island_lord.hpp"
#include "src/scenes/entities/npc/island_lord_daughter.hpp"
#include "src/scenes/entities/npc/npc.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/mist_jungle_deep/mist_jungle_deep_level.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"
#include "src/scenes/levels/procedural_island/deep_jungle_entrance_util.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

using namespace island_script;
using namespace menu_script;

namespace {

constexpr const char* QUEST = "rescue_island_lord";
constexpr const char* LORD = "island_lord";
constexpr const char* LADY = "island_lady";
constexpr const char* BUTCHER = "butcher";
constexpr const char* LADY_QUEST = "rescue_island_lady";
constexpr const char* BUTCHER_QUEST = "rescue_butcher";
constexpr float TILE_PX = 16.0f;

void write_profile() {
    using K = ProfileKeys;
    const Json profile = {
        {K::VERSION, K::SAVE_VERSION},
        {K::STARTER_SWORD_GRANTED, true},
        {K::BEST_DUNGEON_DEPTH, 60},
        {K::DUNGEON_BOSS_DEPTHS_CLEARED, boss_depths_cleared(60)},
        {K::RESCUED_NPCS, Json::array({Game::DAUGHTER_NPC})},
        // The blacksmith's lessons on the way there: the first tools, the iron, the news of the lord's family.
        {K::QUEST_STATES,
         quests_completed({"blacksmith_starter", "blacksmith_iron_supply", "blacksmith_find_lord_family"})},
        {K::INVENTORY_SLOTS, Json::array({stack(BLADE), stack(PlayerManager::STARTER_LONG_SWORD), stack(POTION, 30)})},
        {K::EQUIP_SLOTS, whole_set_worn(BLOODFIEND_SET)},
    };
    save_profile(profile);
}

// The lord's copy standing on the home island, where a person sees it.
bool lord_home(GameDriver& d) {
    for (IslandLordNpc* lord : d.find_nodes<IslandLordNpc>())
        if (lord->is_visible_in_tree() && !lord->is_queued_for_deletion()) return true;
    return false;
}

// Walks to where `who` waits in the deep jungle and talks to them; answers whether that rescued them.
bool rescue_in_the_jungle(GameDriver& d, MistJungleDeepLevel* jungle, const std::string& who) {
    Node2D* npc = nullptr;
    if (!d.run_until(
            [&] {
                npc = dynamic_cast<Node2D*>(jungle->get_placed_rescue_npc(who));
                return npc != nullptr;
            },
            20.0)) {
        ADD_FAILURE() << who << " waits nowhere in the deep jungle";
        return false;
    }
    const ObjectID id = npc->get_instance_id();
    for (int legs = 0;
         legs < 20 && ObjectDB::is_valid(id) && (npc->get_global_position() - d.player_position()).length() > 18.0f;
         ++legs) {
        drink_when_low(d);
        d.walk_around_to(npc->get_global_position(), 16.0, 6.0, 160.0f);
        if (d.player() == nullptr || d.player()->get_current_health() <= 0) break;
    }
    if (!ObjectDB::is_valid(id) || (npc->get_global_position() - d.player_position()).length() > 20.0f) {
        ADD_FAILURE() << "the player did not reach " << who;
        return false;
    }
    d.tap_key(Key::E);
    auto* pm = autoload<PlayerManager>();
    if (!d.run_until([&] { return pm->is_npc_rescued(who); }, 3.0)) {
        ADD_FAILURE() << "talking to " << who << " did not rescue them (in reach: \"" << interact_target(d) << "\")";
        return false;
    }
    d.seconds(1.0);
    return true;
}

bool accept_quest_from(GameDriver& d, Npc* npc, bool turn_in = false);

// Walks up to `npc`, talks and turns in the quest its bubble takes.
bool turn_in_quest_with(GameDriver& d, Npc* npc) { return accept_quest_from(d, npc, true); }

// Walks up to `npc`, talks (interact key) and accepts the quest its bubble offers (or turns one in).
bool accept_quest_from(GameDriver& d, Npc* npc, bool turn_in) {
    if (!d.walk_to(npc->get_global_position() + Vector2(0, 14), 6.0, 15.0)) {
        ADD_FAILURE() << "the player did not reach " << npc->get_name();
        return false;
    }
    d.tap_key(Key::E);
    d.frames(5);
    // The lord answers with his menu: its 任务 leads to the quest.
    if (auto* menu = d.find_node<ActionSelectPopup>(); menu != nullptr && menu->is_visible_in_tree()) {
        Button* quest = nullptr;
        for (Button* b : menu->get_option_buttons())
            if (b->get_name() == "Option_quest") quest = b;
        if (quest == nullptr) {
            ADD_FAILURE() << npc->get_name() << "'s menu offers no quest";
            return false;
        }
        d.click(quest);
        d.frames(5);
    }
    ChatBubble* bubble = npc->get_chat_bubble();
    Button* button = bubble == nullptr ? nullptr : turn_in ? bubble->turn_in_quest_button : bubble->accept_quest_button;
    if (button == nullptr || !button->is_visible_in_tree()) {
        ADD_FAILURE() << npc->get_name() << (turn_in ? " takes no quest in" : " offers no quest to accept");
        return false;
    }
    d.click(button);
    d.frames(5);
    return true;
}

} // namespace

TEST(LordRescuePlaythrough, FirstRunFindsTheLordInTheDeepJungle) {
    write_profile();
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    auto* pm = autoload<PlayerManager>();
    auto* quests = autoload<QuestManager>();
    ASSERT_FALSE(pm->is_npc_rescued(LORD));

    // The daughter at home gives her quest.
    ASSERT_TRUE(go_home(d));
    auto* daughter = d.find_node<IslandLordDaughterNpc>();
    ASSERT_NE(daughter, nullptr) << "the rescued daughter does not stand on the home island";
    ASSERT_FALSE(lord_home(d)) << "the lord is home before his rescue";
    ASSERT_TRUE(d.walk_to(daughter->get_global_position() + Vector2(0, 14), 6.0, 15.0));
    d.tap_key(Key::E);
    d.frames(5);
    ChatBubble* bubble = daughter->get_chat_bubble();
    ASSERT_TRUE(bubble != nullptr && bubble->accept_quest_button->is_visible_in_tree())
        << "the daughter offers no quest";
    d.click(bubble->accept_quest_button);
    d.frames(5);
    ASSERT_EQ(quests->get_quest_state(QUEST), QuestManager::QuestState::ACTIVE);
    ASSERT_TRUE(leave_to_main_menu(d));

    // Out along the passage to the deep jungle, where the lord waits.
    MistJungleDeepLevel* jungle = into_the_deep_jungle(d);
    ASSERT_NE(jungle, nullptr);
    ASSERT_TRUE(rescue_in_the_jungle(d, jungle, LORD));
    ASSERT_TRUE(leave_to_main_menu(d));

    // Home: the lord's copy stands there.
    ASSERT_TRUE(go_home(d));
    ASSERT_TRUE(lord_home(d)) << "the rescued lord does not stand on the home island";
    // The daughter's quest turned in with her.
    daughter = standing<IslandLordDaughterNpc>(d);
    ASSERT_NE(daughter, nullptr);
    ASSERT_TRUE(turn_in_quest_with(d, daughter));
    EXPECT_EQ(quests->get_quest_state(QUEST), QuestManager::QuestState::COMPLETED);

    // He asks the player to find his wife; the blacksmith asks for the butcher.
    ASSERT_TRUE(accept_quest_from(d, standing<IslandLordNpc>(d)));
    ASSERT_EQ(quests->get_quest_state(LADY_QUEST), QuestManager::QuestState::ACTIVE);
    auto* smith = dynamic_cast<Npc*>(d.find_node<MyIslandScene>()->find_child("Blacksmith", true));
    ASSERT_NE(smith, nullptr) << "no blacksmith on the home island";
    ASSERT_TRUE(accept_quest_from(d, smith));
    ASSERT_EQ(quests->get_quest_state(BUTCHER_QUEST), QuestManager::QuestState::ACTIVE);
    ASSERT_TRUE(leave_to_main_menu(d));

    // One more trip: both wait in the deep jungle.
    jungle = into_the_deep_jungle(d);
    ASSERT_NE(jungle, nullptr);
    ASSERT_TRUE(rescue_in_the_jungle(d, jungle, LADY));
    ASSERT_TRUE(rescue_in_the_jungle(d, jungle, BUTCHER));
    ASSERT_TRUE(leave_to_main_menu(d));

    // Home: the lady and the butcher stand there too; the lord's menu offers the three clone challenges.
    ASSERT_TRUE(go_home(d));
    EXPECT_NE(standing<IslandLadyNpc>(d), nullptr) << "the rescued lady does not stand on the home island";
    EXPECT_NE(standing<ButcherNpc>(d), nullptr) << "the rescued butcher does not stand on the home island";
    IslandLordNpc* lord = standing<IslandLordNpc>(d);
    ASSERT_NE(lord, nullptr);
    ASSERT_TRUE(d.walk_to(lord->get_global_position() + Vector2(0, 14), 6.0, 15.0));
    d.tap_key(Key::E);
    d.frames(5);
    auto* menu = d.find_node<ActionSelectPopup>();
    ASSERT_TRUE(menu != nullptr && menu->is_visible_in_tree()) << "the lord opened no menu";
    std::vector<Button*> challenges;
    for (Button* b : menu->get_option_buttons())
        if (b->get_name().find("Option_challenge_") == 0) challenges.push_back(b);
    ASSERT_EQ(challenges.size(), 3u) << "the lord's menu does not offer the three clone challenges";

    // The first is fought: the clone comes and the player swings at it until it falls or fells the player.
    auto* raid = autoload<RaidManager>();
    d.click(challenges.front());
    ASSERT_TRUE(d.run_until([&] { return raid->is_active(); }, 5.0)) << "the challenge did not start";
    ASSERT_TRUE(d.run_until([&] { return nearest_living_enemy(d) != nullptr; }, 3.0)) << "no clone came";
    Enemy* clone = nearest_living_enemy(d);
    const ObjectID clone_id = clone->get_instance_id();
    auto* health = dynamic_cast<HealthComponent*>(clone->get_node_or_null(HealthComponent::NODE_NAME));
    ASSERT_NE(health, nullptr);
    const int64_t full = health->get_current_health();
    for (int i = 0; i < 120 && raid->is_active() && ObjectDB::is_valid(clone_id) && d.player() != nullptr &&
                    d.player()->get_current_health() > 0;
         ++i) {
        drink_when_low(d);
        if ((clone->get_global_position() - d.player_position()).length() > 24.0f)
            d.walk_to(clone->get_global_position(), 18.0, 1.0);
        if (ObjectDB::is_valid(clone_id)) d.attack_at(clone->get_global_position(), 2, 15);
    }
    EXPECT_TRUE(!ObjectDB::is_valid(clone_id) || health->get_current_health() < full)
        << "the player's swings never reached the clone";
    d.seconds(3.0);
    if (auto* death = d.find_node<DeathMenu>(); death != nullptr && death->is_visible_in_tree()) {
        d.click(death->get_back_main_menu_button());
        ASSERT_TRUE(
            d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.find_node<Game>() == nullptr; }, 10.0));
    } else {
        ASSERT_TRUE(leave_to_main_menu(d));
    }
}

TEST(LordRescuePlaythrough, SecondRunFindsTheLordRescued) {
    GameDriver d;
    ASSERT_NE(menu_script::boot_to_main_menu(d), nullptr);
    for (const char* who : {LORD, LADY, BUTCHER})
        EXPECT_TRUE(autoload<PlayerManager>()->is_npc_rescued(who)) << who << "'s rescue was not saved";
    ASSERT_TRUE(go_home(d));
    EXPECT_TRUE(lord_home(d));
    EXPECT_NE(standing<IslandLadyNpc>(d), nullptr);
    EXPECT_NE(standing<ButcherNpc>(d), nullptr);
}
