// The levels-and-skills dev scene by its keys, on the game's own services: kills feed the run, a settlement
// grants them, learning skills raises the stats panel's health and defence and a reset takes them back, and
// leaving without a settlement leaves the run to the menu's recovery, which grants it with its toast.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/services/boss_set_effects.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/dev/progression.hpp"
#include "src/scenes/entities/pick_up_object/pickup_registry.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/player_stats_panel/player_stats_panel.hpp"

namespace {

// Drives the scene with key events and reads the results back from the progression and skill
// services, the player's health component and the panel's labels. SetUp builds the services under
// the tree's root first and the scene last, then keeps plain pointers to the nodes the tests
// query. State accumulates within a test: XP settled early buys the skills learned later, so the
// order of key presses decides each expected number. The fixture is rebuilt for every test, so a
// run begins with a fresh tree and user directory.
class ProgressionDevSceneTest : public ::testing::Test {
protected:
    // Declared before the tree, so it is constructed first and destroyed last: the user directory
    // outlives the nodes that may still use it.
    ScopedUserDir user;
    SceneTree tree;
    ProgressionDevScene* scene = nullptr;
    PlayerProgression* prog = nullptr;
    SkillTreeManager* skills = nullptr;

    void SetUp() override {
        Time::use_virtual_clock(true);
        InputMap::get_singleton().load_defaults();
        Node* root = tree.get_root();
        // The services go in before the dev scene, so they already exist when it enters the tree
        // and starts its run.
        register_profile_services(root);
        register_core_ui_services(root);
        register_player_services(root);
        add_autoload<PickupRegistry>(root);
        add_autoload<BossSetEffects>(root);
        add_autoload<EquipAffixEffects>(root);
        prog = add_autoload<PlayerProgression>(root);
        skills = add_autoload<SkillTreeManager>(root);
        Node* added = root->add_child(SceneRegistry::instantiate(ProgressionDevScene::SCENE_PATH));
        tree.set_current_scene(added);
        scene = dynamic_cast<ProgressionDevScene*>(added);
        tree.step(3);
    }
    void TearDown() override { Time::use_virtual_clock(false); }

    // Queues the press and the release together, then steps one frame, so one call is one complete
    // key stroke and a loop of calls gives separate strokes.
    void press(Key k) {
        InputEventKey down(k, true);
        tree.push_input(down);
        InputEventKey up(k, false);
        tree.push_input(up);
        tree.step(1);
    }
    // Returns the text the panel shows, not the number behind it. A name without a label gives an
    // empty string, which the search for "144" then reports as a failure.
    std::string stat(const char* name) const {
        Label* label = scene->get_stats_panel()->get_value_label(name);
        return label ? label->get_text() : "";
    }
};

TEST_F(ProgressionDevSceneTest, KillsSettleIntoLevelsAndSkillsMoveTheStatsPanel) {
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(prog->is_run_active());
    ASSERT_TRUE(scene->get_stats_panel()->is_visible());
    EXPECT_NE(scene->get_info_label()->get_text().find("等级：1"), std::string::npos);

    press(Key::K);
    EXPECT_EQ(prog->get_run_kills(), 4);
    EXPECT_EQ(prog->get_run_kill_xp(), 40);
    // Settling moves the run's 40 XP to the profile: before this key the amount stands only in the
    // run's own counter.
    press(Key::S);
    EXPECT_EQ(prog->get_xp(), 40);
    EXPECT_TRUE(prog->is_run_active()) << "the next run begins";

    press(Key::X); // 1,040 XP: level 3, 4 points
    EXPECT_EQ(prog->get_level(), 3);
    EXPECT_EQ(skills->get_available_skill_points(), 4);
    const std::string health_before = stat("HealthValue");
    const std::string defence_before = stat("DefenceValue");
    for (int i = 0; i < 4; ++i) press(Key::L); // mist_heart x3, then mist_body
    EXPECT_EQ(skills->get_rank("mist_heart"), 3);
    EXPECT_EQ(skills->get_rank("mist_body"), 1);
    Player* player = scene->get_dev_player();
    ASSERT_NE(player, nullptr);
    // Base 100, then 36 for three ranks of mist_heart (12 each) and 8 for one rank of mist_body,
    // 144 in all. The panel must show the same total below.
    EXPECT_EQ(player->health_component->get_max_health(), 100 + 36 + 8);
    EXPECT_NE(stat("HealthValue"), health_before);
    EXPECT_NE(stat("HealthValue").find("144"), std::string::npos) << stat("HealthValue");
    EXPECT_NE(scene->get_info_label()->get_text().find("可用技能点：0"), std::string::npos);

    for (int i = 0; i < 4; ++i) press(Key::X); // level 7: 13 points
    // Of the 13 points 4 are already spent, leaving 9. Seven presses take mist_body from 1 to 8,
    // the eighth buys thorn_skin, and one point stays over.
    for (int i = 0; i < 8; ++i) press(Key::L); // mist_body up to 8, then thorn_skin: health and armour
    EXPECT_EQ(skills->get_rank("thorn_skin"), 1);
    EXPECT_NE(stat("DefenceValue"), defence_before);

    // The reset must undo the bonuses as well as the ranks, so maximum health is back at the bare
    // 100 and the defence text equals the one saved before any skill was learned.
    press(Key::R);
    EXPECT_EQ(skills->get_total_ranks_spent(), 0);
    EXPECT_EQ(player->health_component->get_max_health(), 100);
    EXPECT_EQ(stat("DefenceValue"), defence_before);
}

TEST_F(ProgressionDevSceneTest, GrantsWithoutPointsLearnNothing) {
    press(Key::L);
    EXPECT_EQ(skills->get_total_ranks_spent(), 0);
}

// The XP is 0 before leaving and 40 after, which shows that the grant came from the menu. The
// service pointer still serves here because it hangs under the root, while the current scene has
// been replaced.
TEST_F(ProgressionDevSceneTest, QuittingWithoutSettlingLeavesTheRunForTheMenu) {
    press(Key::K);
    EXPECT_EQ(prog->get_xp(), 0);
    press(Key::Q);
    tree.step(2);
    // The main menu found the run unsettled and granted its checkpoint with the toast.
    ASSERT_NE(dynamic_cast<MainMenu*>(tree.get_current_scene()), nullptr);
    EXPECT_EQ(prog->get_xp(), 40);
    // The toast may be on screen or still waiting its turn, so both lists are searched. Without a
    // hub the flag stays false and the test fails.
    bool toasted = false;
    if (auto* hub = autoload<GameNotificationHub>()) {
        for (PanelContainer* p : hub->get_active_toasts())
            toasted |= GameNotificationHub::get_toast_text(p).find("+40") != std::string::npos;
        for (const auto& pending : hub->get_pending()) toasted |= pending.text.find("+40") != std::string::npos;
    }
    EXPECT_TRUE(toasted);
    EXPECT_TRUE(JsonUtil::get_bool(autoload<PlayerManager>()->get_persisted_profile(), "run_clean_exit"));
}

} // namespace
