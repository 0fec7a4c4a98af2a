/*
 * Plays the weapon range scene through simulated keys, mouse motion and held buttons, then reads
 * back what the player's tool, the dummies and the rock recorded. Input is queued first and the
 * tree is stepped afterwards, so each check sees the result of a known number of frames. The sword
 * tests listen to animation names, the mining test compares swing ids with lost stage health, and
 * the loadout test reads the tool in hand. A fresh tree and range are built for each test.
 */
#include <gtest/gtest.h>

#include "tests/support/input_events.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/scenes/dev/weapon_range.hpp"
#include "src/scenes/dev/weapon_range_targets.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/rock/rock.hpp"
#include "src/scenes/tools/pickaxe_scene/pickaxe.hpp"
#include "src/scenes/tools/sword_scene/sword.hpp"

namespace {

using test_input::key;
using test_input::mouse_button;

class WeaponRangeTest : public ::testing::Test {
protected:
    // The asserted pointer is what every test body uses; a fatal failure here makes gtest skip the
    // body. Ownership of the scene goes to the tree, so range is only borrowed.
    void SetUp() override {
        Time::use_virtual_clock(true);
        tree.get_root()->make_child<GameEvents>()->set_name(GameEvents::NODE_NAME);
        range = dynamic_cast<WeaponRangeDevScene*>(
            tree.get_root()->add_child(SceneRegistry::instantiate(WeaponRangeDevScene::SCENE_PATH)));
        ASSERT_NE(range, nullptr);
        tree.step(2);
    }
    // The clock switch is static and outlives the fixture, so it has to be turned back for the
    // tests that follow.
    void TearDown() override { Time::use_virtual_clock(false); }

    SceneTree tree;
    WeaponRangeDevScene* range = nullptr;
};

TEST_F(WeaponRangeTest, HoldingTheMouseButtonPlaysTheSwordsThreeStagesAndTheDummiesCountTheHits) {
    key(Key::F2);
    key(Key::J); // the range points the pointer at the nearest dummy
    tree.step(2);
    Player* player = range->get_player_node();
    ASSERT_NE(player, nullptr);
    auto* sword = dynamic_cast<Sword*>(player->get_current_tool());
    ASSERT_NE(sword, nullptr);
    std::vector<std::string> played;
    // The callback writes to a local vector by reference, so the tree must not be stepped after
    // the test body ends.
    sword->get_animation_player()->animation_started.connect([&](const std::string& n) { played.push_back(n); });

    mouse_button(true);
    tree.step(150);
    mouse_button(false);
    // The frames after the release let the last swing run out, which the final check on the ATTACK
    // state depends on.
    tree.step(90);

    std::vector<std::string> stages;
    // Keeps names that begin with "slash" and folds neighbouring repeats: slash, slash, slash2,
    // slash3 becomes slash, slash2, slash3. A held button may start the combo over, hence at least
    // three entries and not exactly three.
    for (const std::string& n : played)
        if (n.rfind("slash", 0) == 0 && (stages.empty() || stages.back() != n)) stages.push_back(n);
    ASSERT_GE(stages.size(), 3u);
    EXPECT_EQ(stages[0], "slash");
    EXPECT_EQ(stages[1], "slash2");
    EXPECT_EQ(stages[2], "slash3");
    int hits = 0;
    for (WeaponRangeDummy* d : range->get_dummies()) hits += d->get_hits_taken();
    EXPECT_GE(hits, 3);
    EXPECT_NE(player->get_active_state(), Player::STATE::ATTACK);
}

TEST_F(WeaponRangeTest, ASwordWhoseHighestStageIsTwoNeverPlaysTheFinisher) {
    key(Key::F2);
    key(Key::J);
    tree.step(2);
    auto* sword = dynamic_cast<Sword*>(range->get_player_node()->get_current_tool());
    ASSERT_NE(sword, nullptr);
    sword->max_combo_stage = 2;
    std::vector<std::string> played;
    sword->get_animation_player()->animation_started.connect([&](const std::string& n) { played.push_back(n); });
    mouse_button(true);
    // Longer than the 150 frames in which the test above reaches slash3, so its absence here is
    // not just a hold that was too short.
    tree.step(200);
    mouse_button(false);
    tree.step(60);
    EXPECT_NE(std::find(played.begin(), played.end(), "slash2"), played.end());
    EXPECT_EQ(std::find(played.begin(), played.end(), "slash3"), played.end());
}

// Holding the attack next to the range's rock mines it once per swing at every attack speed.
TEST_F(WeaponRangeTest, HoldingThePickaxeMinesTheRockOncePerSwingAtAnySpeed) {
    for (int speed = 1; speed <= 3; ++speed) {
        SCOPED_TRACE(speed);
        while (range->get_speed_factor() != double(speed)) key(Key::Z);
        auto* rock = dynamic_cast<Rock*>(range->get_rock());
        ASSERT_NE(rock, nullptr);
        rock->mineral = "Diamond";
        rock->restore_from(Json{{"size", "Big"}, {"mineral", "Diamond"}});
        Player* player = range->get_player_node();
        player->set_global_position(rock->get_global_position() + Vector2(-16.0f, -2.0f));
        key(Key::F12);
        tree.step(2);
        auto* pickaxe = dynamic_cast<Pickaxe*>(player->get_current_tool());
        ASSERT_NE(pickaxe, nullptr);
        // Keep the pointer on the rock while the camera follows the player there.
        const auto point_at_rock = [&] {
            InputEventMouseMotion motion(
                Viewport::main().world_to_view(rock->get_global_position() + Vector2(0.0f, -6.0f)), {});
            Input::get_singleton().parse_input_event(motion);
        };
        for (int f = 0; f < 30; ++f) {
            point_at_rock();
            tree.step(1);
        }
        const int64_t full = rock->get_stage_health();
        const int64_t per_hit = player->compute_gather_damage(pickaxe->get_gather_efficiency());
        // Baselines are read after the 30 settling frames and before the press, so the differences
        // below cover this hold alone.
        const int64_t swings_before = pickaxe->get_mining_swing_id();
        mouse_button(true);
        for (int f = 0; f < 60; ++f) { // about a second: a few swings, all inside the first stage of a diamond rock
            point_at_rock();
            tree.step(1);
        }
        mouse_button(false);
        // A swing under way at the release must finish, or its id would be counted without its
        // damage.
        tree.step(60);
        const int64_t swings = pickaxe->get_mining_swing_id() - swings_before;
        // With no swing at all the last comparison would pass as 0 equals 0.
        ASSERT_GE(swings, 1);
        // Health is read per stage, so the subtraction below only means something while the rock
        // stays in its first stage. At 7 damage a hit, three swings must take exactly 21.
        EXPECT_EQ(rock->get_stage_index(), 0);
        EXPECT_EQ(full - rock->get_stage_health(), swings * per_hit);
    }
}

TEST_F(WeaponRangeTest, EveryLoadoutHasItsItemAndTheSpeedKeysScaleIt) {
    for (size_t i = 0; i < WeaponRangeDevScene::loadouts().size(); ++i) {
        EXPECT_TRUE(range->select_loadout(i)) << WeaponRangeDevScene::loadouts()[i].label;
        tree.step(1);
        EXPECT_NE(range->get_player_node()->get_current_tool(), nullptr);
    }
    range->select_loadout(1);
    key(Key::Z);
    key(Key::Z);
    tree.step(1);
    EXPECT_DOUBLE_EQ(range->get_player_node()->get_current_tool()->get_attack_speed(), 3.0);
}

} // namespace
