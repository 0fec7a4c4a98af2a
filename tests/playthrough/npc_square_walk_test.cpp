// The characters' dev square played by input: walk to the blacksmith, accept his first quest, fetch the
// objective items by key and turn it in; call up a rescue copy of the lord's daughter, rescue her and see
// her hub copy appear. Reads the tree only to see where things are.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "game_driver.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/dev/npc_square/npc_square.hpp"
#include "src/scenes/entities/npc/rescue_npc.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"

namespace {

// Holds the move keys towards `target` until the player stands within `reach`.
bool walk_to(GameDriver& d, Node2D* target, float reach, double max_sec = 12.0) {
    const bool ok = d.run_until(
        [&] {
            PlayerBody* p = d.player();
            if (p == nullptr || target == nullptr) return false;
            const Vector2 delta = target->get_global_position() - p->get_global_position();
            d.release_all_keys();
            if (delta.length() <= reach) return true;
            if (delta.x > 3) d.key_down(Key::D);
            if (delta.x < -3) d.key_down(Key::A);
            if (delta.y > 3) d.key_down(Key::S);
            if (delta.y < -3) d.key_down(Key::W);
            return false;
        },
        max_sec);
    d.release_all_keys();
    d.frames(10);
    return ok;
}

TEST(NpcSquareWalk, TalkAcceptTurnInAndRescueByInput) {
    GameDriver d;
    ASSERT_EQ(d.boot(NpcSquare::SCENE_PATH), "");
    ASSERT_TRUE(d.run_until([&] { return d.find_node<NpcSquare>() != nullptr && d.player() != nullptr; }, 10.0));
    d.frames(30);
    QuestManager* quests = autoload<QuestManager>();
    ASSERT_NE(quests, nullptr);

    auto* smith = dynamic_cast<Npc*>(d.find_node<NpcSquare>()->find_child("Blacksmith", true));
    ASSERT_NE(smith, nullptr);
    ASSERT_TRUE(walk_to(d, smith, 12.0f));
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
    ASSERT_TRUE(walk_to(d, copy, 8.0f));
    d.tap_key(Key::E);
    d.seconds(1.5);
    EXPECT_TRUE(autoload<PlayerManager>()->is_npc_rescued("island_lord_daughter"));
    EXPECT_EQ(d.find_node<NpcSquare>()->find_child("RescueCopy0", true), nullptr);
    auto* hub = dynamic_cast<RescueNpc*>(d.find_node<NpcSquare>()->find_child("IslandLordDaughter", true));
    ASSERT_NE(hub, nullptr);
    EXPECT_TRUE(hub->is_shown());
}

} // namespace
