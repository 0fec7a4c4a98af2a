#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/scenes/dev/weapon_range.hpp"
#include "src/scenes/dev/weapon_range_targets.hpp"
#include "src/scenes/dev/weapon_range_wielder.hpp"
#include "src/scenes/tools/sword_scene/sword.hpp"

namespace {

void mouse(SceneTree& tree, bool pressed) {
    InputEventMouseButton e;
    e.button_index = MouseButton::LEFT;
    e.pressed = pressed;
    Input::get_singleton().parse_input_event(e);
    (void)tree;
}

void key(Key k) {
    InputEventKey e;
    e.keycode = k;
    e.pressed = true;
    Input::get_singleton().parse_input_event(e);
    InputEventKey up;
    up.keycode = k;
    Input::get_singleton().parse_input_event(up);
}

TEST(WeaponRange, HoldingTheAttackPlaysTheSwordsThreeStagesAndTheDummiesCountTheHits) {
    SceneTree tree;
    auto* range = dynamic_cast<WeaponRangeDevScene*>(tree.get_root()->add_child(SceneRegistry::instantiate(WeaponRangeDevScene::SCENE_PATH)));
    ASSERT_NE(range, nullptr);
    tree.step(2);
    key(Key::KEY_2);
    key(Key::F);  // aim at the nearest dummy
    tree.step(2);
    auto* sword = dynamic_cast<Sword*>(range->get_wielder()->get_tool());
    ASSERT_NE(sword, nullptr);
    std::vector<std::string> played;
    sword->get_animation_player()->animation_started.connect([&](const std::string& n) { played.push_back(n); });

    mouse(tree, true);
    for (int i = 0; i < 150; ++i) tree.step(1);
    mouse(tree, false);
    tree.step(60);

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
    EXPECT_FALSE(range->get_wielder()->is_attacking());
}

TEST(WeaponRange, EveryLoadoutHasItsItemAndTheSpeedKeysReachTheTool) {
    SceneTree tree;
    auto* range = dynamic_cast<WeaponRangeDevScene*>(tree.get_root()->add_child(SceneRegistry::instantiate(WeaponRangeDevScene::SCENE_PATH)));
    tree.step(1);
    for (size_t i = 0; i < WeaponRangeDevScene::loadouts().size(); ++i) {
        EXPECT_TRUE(range->select_loadout(i)) << WeaponRangeDevScene::loadouts()[i].label;
        tree.step(1);
        EXPECT_NE(range->get_wielder()->get_tool(), nullptr);
    }
    range->select_loadout(1);
    tree.step(1);
    key(Key::C);
    EXPECT_DOUBLE_EQ(range->get_wielder()->get_tool()->get_effective_attack_speed(), 3.0);
}

} // namespace
