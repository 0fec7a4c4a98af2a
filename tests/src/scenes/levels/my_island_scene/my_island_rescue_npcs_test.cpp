// The home island's rescued characters: shown and processing only once rescued, following every
// `quests_changed`; the rescue's record through the player manager and the quest service's notice.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/rescue_npc.hpp"
#include "src/scenes/entities/player/player_test_support.hpp"
#include "src/scenes/levels/my_island_scene/my_island_rescue_npcs.hpp"

namespace {

class RescuedCharacters : public player_test::PlayerWorld {
protected:
    QuestManager* quests = nullptr;
    Node2D* island = nullptr;
    std::map<std::string, RescueNpc*> npcs; // by rescue id
    int notices = 0;

    void SetUp() override {
        PlayerWorld::SetUp();
        start(false);
        quests = add_autoload<QuestManager>(tree->get_root());
        quests->quests_changed.connect([this] { ++notices; });
    }

    // The island's four characters with the switch beside them.
    void build_island() {
        island = tree->get_root()->make_child<Node2D>();
        for (const char* scene :
             {RescueNpc::DAUGHTER_SCENE, RescueNpc::LORD_SCENE, RescueNpc::LADY_SCENE, RescueNpc::BUTCHER_SCENE}) {
            auto* npc = dynamic_cast<RescueNpc*>(island->add_child(SceneRegistry::instantiate(scene)));
            ASSERT_NE(npc, nullptr) << scene;
            npcs[npc->npc_id] = npc;
        }
        island->make_child<MyIslandRescueNpcs>();
    }

    bool shown(const char* id) const {
        RescueNpc* npc = npcs.at(id);
        return npc->is_visible() && npc->can_process();
    }
};

TEST_F(RescuedCharacters, EachSceneIsItsCharacterUnderTheNodeNameTheIslandLooksFor) {
    build_island();
    for (const MyIslandRescueNpcs::RescuedCharacter& c : MyIslandRescueNpcs::CHARACTERS) {
        ASSERT_EQ(npcs.count(c.rescue_id), 1u) << c.rescue_id;
        EXPECT_EQ(npcs[c.rescue_id]->get_name(), c.node_name);
        EXPECT_FALSE(shown(c.rescue_id)); // nobody rescued yet: nothing to see or talk to
    }
}

TEST_F(RescuedCharacters, ACharacterRescuedWhileTheIslandIsShownAppearsAtTheNextQuestsChanged) {
    build_island();
    // Saved rescued behind the switch's back: it holds no state and waits for the notice.
    manager->mark_npc_rescued("island_lady");
    EXPECT_FALSE(shown("island_lady"));
    quests->quests_changed.emit();
    EXPECT_TRUE(shown("island_lady"));
    // A rescue raises the notice itself: the lord appears at once, the others stay away.
    EXPECT_TRUE(RescueNpc::mark_rescued("island_lord"));
    EXPECT_TRUE(shown("island_lord"));
    EXPECT_FALSE(shown("island_lord_daughter"));
    EXPECT_FALSE(shown("butcher"));
    // Shown characters process (their idle breath moves), hidden ones stand still.
    tree->step(30);
    EXPECT_NE(npcs["island_lord"]->get_sprite()->get_scale().y, 1.0f);
    EXPECT_EQ(npcs["butcher"]->get_sprite()->get_scale().y, 1.0f);
}

TEST_F(RescuedCharacters, TheButcherStaysHiddenUntilButcherIsInTheRescuedList) {
    build_island();
    // Other ids, a different case and the scene's own name are not the butcher's rescue id.
    for (const char* id :
         {"island_lord_daughter", "island_lord", "island_lady", "Butcher", "butcher_npc", "blacksmith"}) {
        RescueNpc::mark_rescued(id);
        EXPECT_FALSE(shown("butcher")) << id;
    }
    EXPECT_TRUE(shown("island_lord_daughter") && shown("island_lord") && shown("island_lady"));
    EXPECT_TRUE(RescueNpc::mark_rescued("  butcher "));
    EXPECT_TRUE(shown("butcher"));
}

TEST_F(RescuedCharacters, TheSwitchListensWhileInTheTreeAndReadsTheListAgainOnEntering) {
    build_island();
    std::unique_ptr<Node> away = tree->get_root()->remove_child(island);
    EXPECT_TRUE(RescueNpc::mark_rescued("island_lord_daughter"));
    EXPECT_FALSE(shown("island_lord_daughter")); // not listening while away
    tree->get_root()->add_child(std::move(away));
    EXPECT_TRUE(shown("island_lord_daughter"));
    EXPECT_TRUE(RescueNpc::mark_rescued("butcher"));
    EXPECT_TRUE(shown("butcher"));
}

TEST_F(RescuedCharacters, ARescueIsRecordedAndAnnouncedOnce) {
    EXPECT_TRUE(RescueNpc::mark_rescued("island_lady"));
    EXPECT_TRUE(manager->is_npc_rescued("island_lady"));
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(RescueNpc::mark_rescued("island_lady")); // already rescued: no second notice
    EXPECT_FALSE(RescueNpc::mark_rescued("   "));         // nobody
    EXPECT_FALSE(RescueNpc::mark_rescued(""));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(manager->get_rescued_npc_ids(), std::vector<std::string>{"island_lady"});
    // Without the player manager nothing can be recorded, so nothing is announced.
    manager->queue_free(); // on its way out: the service counts as gone
    EXPECT_FALSE(RescueNpc::mark_rescued("butcher"));
    EXPECT_EQ(notices, 1);
}

} // namespace
