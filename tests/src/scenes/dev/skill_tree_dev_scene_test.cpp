// The skill tree dev scene's two pages: the scripted profile (level 40, 85 points, 1,200 coins, one reset
// made, a few skills) and the ranks of an older catalog (a locked skill keeping its ranks, a rank above the
// maximum, an id the catalog no longer holds counted as spent), and its keys.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/scenes/dev/skill_tree.hpp"
#include "src/scenes/ui/skill_tree/skill_node_button.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_test_support.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_view.hpp"

namespace {

class SkillTreeDevSceneTest : public skill_tree_test::SkillWorld {
protected:
    SkillTreeDevScene* enter(const char* page) {
        setenv("QUELMOR_DEV_PAGE", page, 1);
        Node* added = tree->get_root()->add_child(SceneRegistry::instantiate(SkillTreeDevScene::SCENE_PATH));
        tree->set_current_scene(added);
        tree->step(3);
        unsetenv("QUELMOR_DEV_PAGE");
        return dynamic_cast<SkillTreeDevScene*>(added);
    }
    void press(Key k) {
        InputEventKey down(k, true);
        tree->push_input(down);
        InputEventKey up(k, false);
        tree->push_input(up);
        tree->step(1);
    }
};

TEST_F(SkillTreeDevSceneTest, TheScriptedProfileOpensWithItsPointsCoinsAndResetCost) {
    SkillTreeDevScene* scene = enter("1");
    ASSERT_NE(scene, nullptr);
    SkillTreeView* view = scene->get_view();
    ASSERT_TRUE(view->is_visible());
    EXPECT_EQ(skills->get_skill_point_budget(), 85);
    EXPECT_EQ(wallet->coins, 1200);
    EXPECT_EQ(view->skill_points_label->get_text(), "技能点 62 / 85（已用 23）");
    EXPECT_EQ(view->reset_skills_button->get_text(), "重置（500金）");
    press(Key::C);
    EXPECT_EQ(wallet->coins, 1700);
    press(Key::V);
    press(Key::V);
    EXPECT_EQ(wallet->coins, 700);
    press(Key::ESCAPE);
    EXPECT_FALSE(view->is_visible());
    press(Key::O);
    EXPECT_TRUE(view->is_visible());
}

TEST_F(SkillTreeDevSceneTest, TheOlderCatalogsPageShowsTrueRanksUnderLocksAndCountsUnknownIds) {
    SkillTreeDevScene* scene = enter("2");
    ASSERT_NE(scene, nullptr);
    SkillTreeView* view = scene->get_view();
    struct Case {
        const char* id;
        const char* text;
        SkillNodeButton::LearnState state;
    } cases[] = {{"iron_will", "不屈意志\n3/8", SkillNodeButton::LearnState::LOCKED},
                 {"mist_body", "强化体魄\n12/8", SkillNodeButton::LearnState::MAXED}};
    for (const Case& c : cases) {
        EXPECT_EQ(view->get_node_button(c.id)->get_text(), c.text);
        EXPECT_EQ(view->get_node_button(c.id)->get_learn_state(), c.state) << c.id;
    }
    // 3 + 12 + 2 + 3, and 4 under the id the catalog dropped.
    EXPECT_EQ(view->skill_points_label->get_text(), "技能点 61 / 85（已用 24）");
}

} // namespace
