// The characters' dev square played by input: walk to the blacksmith, accept his first quest, fetch the
// objective items by key and turn it in; call up a rescue copy of the lord's daughter, rescue her and see
// her hub copy appear; accept the mage's defence and start the invasion with his button, see its waves
// come from the two rifts and strike them down. Reads the tree only to see where things are.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game_driver.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/dev/npc_square/npc_square.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/npc/mage_npc.hpp"
#include "src/scenes/entities/npc/rescue_npc.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_invasion_hud.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_statue.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"

namespace {

TEST(NpcSquareWalk, TalkAcceptTurnInAndRescueByInput) {
    GameDriver d;
    ASSERT_EQ(d.boot(NpcSquare::SCENE_PATH), "");
    ASSERT_TRUE(d.run_until([&] { return d.find_node<NpcSquare>() != nullptr && d.player() != nullptr; }, 10.0));
    d.frames(30);
    QuestManager* quests = autoload<QuestManager>();
    ASSERT_NE(quests, nullptr);

    auto* smith = dynamic_cast<Npc*>(d.find_node<NpcSquare>()->find_child("Blacksmith", true));
    ASSERT_NE(smith, nullptr);
    ASSERT_TRUE(d.walk_beside(smith, 12.0f));
    EXPECT_TRUE(smith->get_can_interact());
    d.tap_key(Key::E);
    d.frames(5);
    ChatBubble* bubble = smith->get_chat_bubble();
    ASSERT_TRUE(bubble->accept_quest_button->is_visible_in_tree());
    d.click(bubble->accept_quest_button);
    d.frames(5);
    EXPECT_EQ(quests->get_quest_state("blacksmith_starter"), QuestManager::QuestState::ACTIVE);
    d.tap_key(Key::F2); // the objective items
    d.frames(5);
    d.tap_key(Key::E);
    d.frames(5);
    const QuestManager::Progress progress = quests->get_collect_progress("blacksmith_starter");
    EXPECT_TRUE(progress.ready) << progress.have << "/" << progress.need << " "
                                << quests->get_collect_inventories().size() << " panel " << bubble->is_panel_showing();
    ASSERT_TRUE(bubble->turn_in_quest_button->is_visible_in_tree());
    d.click(bubble->turn_in_quest_button);
    d.frames(5);
    EXPECT_EQ(quests->get_quest_state("blacksmith_starter"), QuestManager::QuestState::COMPLETED);

    d.tap_key(Key::F1); // a rescue copy of the daughter beside the player
    d.frames(5);
    auto* copy = dynamic_cast<RescueNpc*>(d.find_node<NpcSquare>()->find_child("RescueCopy0", true));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(d.walk_beside(copy, 8.0f));
    d.tap_key(Key::E);
    d.seconds(1.5);
    EXPECT_TRUE(autoload<PlayerManager>()->is_npc_rescued("island_lord_daughter"));
    EXPECT_EQ(d.find_node<NpcSquare>()->find_child("RescueCopy0", true), nullptr);
    auto* hub = dynamic_cast<RescueNpc*>(d.find_node<NpcSquare>()->find_child("IslandLordDaughter", true));
    ASSERT_NE(hub, nullptr);
    EXPECT_TRUE(hub->is_shown());
}

int living_guardians(HeavenInvasion* invasion) {
    int n = 0;
    for (Node* c : invasion->get_guardian_container()->get_children())
        if (auto* e = dynamic_cast<Enemy*>(c); e != nullptr && !e->is_queued_for_deletion() && e->is_damageable()) ++n;
    return n;
}

TEST(NpcSquareWalk, TheMagesButtonStartsTheInvasionOnTheSquare) {
    GameDriver d;
    ASSERT_EQ(d.boot(NpcSquare::SCENE_PATH), "");
    ASSERT_TRUE(d.run_until([&] { return d.find_node<NpcSquare>() != nullptr && d.player() != nullptr; }, 10.0));
    d.frames(30);
    NpcSquare* square = d.find_node<NpcSquare>();
    HeavenInvasion* invasion = square->get_invasion();
    ASSERT_NE(invasion, nullptr);
    ASSERT_NE(invasion->get_statue(), nullptr) << "the square's statue is the invasion's";
    auto* mage = dynamic_cast<MageNpc*>(square->find_child("MageNpc", true));
    ASSERT_NE(mage, nullptr);
    ASSERT_TRUE(d.walk_beside(mage, 12.0f));
    d.tap_key(Key::E);
    d.frames(5);
    ChatBubble* bubble = mage->get_chat_bubble();
    EXPECT_FALSE(bubble->action_button->is_visible_in_tree()) << "no start before his quest is accepted";
    ASSERT_TRUE(bubble->accept_quest_button->is_visible_in_tree());
    d.click(bubble->accept_quest_button);
    d.frames(5);
    EXPECT_EQ(autoload<QuestManager>()->get_quest_state(HeavenInvasion::QUEST_ID), QuestManager::QuestState::ACTIVE);
    ASSERT_TRUE(bubble->action_button->is_visible_in_tree()) << "the start shows once the quest is active";
    d.click(bubble->action_button);
    d.frames(5);
    ASSERT_TRUE(invasion->is_invasion_active());
    EXPECT_FALSE(bubble->action_button->is_visible_in_tree()) << "no second start while it runs";
    Label* countdown = invasion->get_hud()->get_label();
    EXPECT_TRUE(countdown->is_visible_in_tree());
    const std::string at_start = countdown->get_text();

    // The first wave after 3 s: one skull from each rift, marching on the statue.
    d.seconds(3.5);
    EXPECT_GE(living_guardians(invasion), 2);
    for (Node* c : invasion->get_guardian_container()->get_children())
        if (auto* e = dynamic_cast<Enemy*>(c)) {
            EXPECT_EQ(e->get_player(), invasion->get_statue());
        }
    EXPECT_NE(countdown->get_text(), at_start) << "the countdown runs";
    d.tap_key(Key::F6); // strikes the invasion's skulls down too
    d.frames(5);
    EXPECT_EQ(living_guardians(invasion), 0);
    EXPECT_TRUE(invasion->is_invasion_active()) << "the king is still to come";
}

} // namespace
