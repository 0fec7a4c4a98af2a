/*
 * Checks that PopupPauseGuard keeps the scene tree paused while at least one popup holds it, and
 * leaves alone a pause that someone else set. The guard is used through static calls and its depth
 * outlives a single test, so the fixture resets it before and after each one. The two plain nodes
 * a and b play the popups.
 */
#include <gtest/gtest.h>

#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/ui/popup_pause_guard.hpp"

namespace {
struct PauseGuardTest : ::testing::Test {
    SceneTree tree;
    Node* a = nullptr;
    Node* b = nullptr;
    void SetUp() override {
        PopupPauseGuard::reset();
        a = tree.get_root()->make_child<Node>();
        b = tree.get_root()->make_child<Node>();
    }
    void TearDown() override { PopupPauseGuard::reset(); }
};

TEST_F(PauseGuardTest, NestedPopupsPauseFromTheFirstAndResumeAfterTheLast) {
    PopupPauseGuard::push_pause(a);
    EXPECT_TRUE(tree.is_paused());
    PopupPauseGuard::push_pause(b);
    // The popup opened first closes first. The guard counts down from 2 to 1, so the order of
    // closing does not matter.
    PopupPauseGuard::pop_pause(a);
    EXPECT_TRUE(tree.is_paused());
    EXPECT_EQ(PopupPauseGuard::get_depth(), 1);
    PopupPauseGuard::pop_pause(b);
    EXPECT_FALSE(tree.is_paused());
    EXPECT_EQ(PopupPauseGuard::get_depth(), 0);
}

TEST_F(PauseGuardTest, ClosingOverAnAlreadyPausedScreenKeepsThatPause) {
    tree.set_paused(true); // the pause menu paused the game directly
    PopupPauseGuard::push_pause(a);
    PopupPauseGuard::push_pause(b);
    PopupPauseGuard::pop_pause(b);
    PopupPauseGuard::pop_pause(a);
    EXPECT_TRUE(tree.is_paused());
    // The guard owns the pause only if its own first push caused it, so the last pop leaves this
    // one in place.
    EXPECT_FALSE(PopupPauseGuard::owns_tree_pause());
    // Once the host resumes, a later popup pauses and resumes on its own again.
    tree.set_paused(false);
    PopupPauseGuard::push_pause(a);
    EXPECT_TRUE(PopupPauseGuard::owns_tree_pause());
    PopupPauseGuard::pop_pause(a);
    EXPECT_FALSE(tree.is_paused());
}

TEST_F(PauseGuardTest, PushesOutsideTheTreeAndSurplusPopsAreIgnored) {
    // Never added to a tree, so there is none it could pause.
    Node loose;
    PopupPauseGuard::push_pause(&loose);
    PopupPauseGuard::push_pause(nullptr);
    EXPECT_EQ(PopupPauseGuard::get_depth(), 0);
    EXPECT_FALSE(tree.is_paused());
    PopupPauseGuard::pop_pause(a);
    EXPECT_EQ(PopupPauseGuard::get_depth(), 0);
    PopupPauseGuard::push_pause(a);
    PopupPauseGuard::pop_pause(a);
    PopupPauseGuard::pop_pause(a); // one more than pushed
    // The depth stops at 0. At -1 the next push would only bring it back to 0.
    EXPECT_EQ(PopupPauseGuard::get_depth(), 0);
    EXPECT_FALSE(tree.is_paused());
}

TEST_F(PauseGuardTest, ApplyProcessAlwaysReachesEveryDescendant) {
    Node* child = a->make_child<Node>();
    Node* grandchild = child->make_child<Node>();
    PopupPauseGuard::apply_process_always(a);
    tree.set_paused(true);
    for (Node* n : {a, child, grandchild}) {
        EXPECT_EQ(n->get_process_mode(), Node::PROCESS_MODE_ALWAYS);
        EXPECT_TRUE(n->can_process());
    }
    // b was not passed to apply_process_always and stands still, which shows the tree really is
    // paused.
    EXPECT_FALSE(b->can_process());
}
} // namespace
