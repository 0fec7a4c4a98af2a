#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/scenes/dev/weapon_range.hpp"
#include "src/scenes/dev/weapon_range_targets.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/sword_scene/sword.hpp"

namespace {

void mouse_button(bool pressed) {
    InputEventMouseButton e;
    e.button_index = MouseButton::LEFT;
    e.pressed = pressed;
    Input::get_singleton().parse_input_event(e);
}

void key(Key k) {
    InputEventKey down;
    down.keycode = k;
    down.pressed = true;
    Input::get_singleton().parse_input_event(down);
    InputEventKey up;
    up.keycode = k;
    Input::get_singleton().parse_input_event(up);
}

class WeaponRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::use_virtual_clock(true);
        tree.get_root()->make_child<GameEvents>()->set_name(GameEvents::NODE_NAME);
        range = dynamic_cast<WeaponRangeDevScene*>(
            tree.get_root()->add_child(SceneRegistry::instantiate(WeaponRangeDevScene::SCENE_PATH)));
        ASSERT_NE(range, nullptr);
        tree.step(2);
    }
    void TearDown() override { Time::use_virtual_clock(false); }

    SceneTree tree;
    WeaponRangeDevScene* range = nullptr;
};

TEST_F(WeaponRangeTest, HoldingTheMouseButtonPlaysTheSwordsThreeStagesAndTheDummiesCountTheHits) {
    key(Key::F2);
    key(Key::J);  // the range points the pointer at the nearest dummy
    tree.step(2);
    Player* player = range->get_player_node();
    ASSERT_NE(player, nullptr);
    auto* sword = dynamic_cast<Sword*>(player->get_current_tool());
    ASSERT_NE(sword, nullptr);
    std::vector<std::string> played;
    sword->get_animation_player()->animation_started.connect([&](const std::string& n) { played.push_back(n); });

    mouse_button(true);
    tree.step(150);
    mouse_button(false);
    tree.step(90);

    std::vector<std::string> stages;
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
