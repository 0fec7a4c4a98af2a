// The level banner's texts and timing, and the loading screen: one at a time, the handshake, and getting
// out of the way when the scene change is cancelled.
#include <gtest/gtest.h>

#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/scenes/levels/main_scene/game_test_support.hpp"
#include "src/scenes/ui/level_entry_banner/level_entry_banner.hpp"
#include "src/scenes/ui/loading_screen/loading_screen.hpp"

using namespace game_test;

// Checks the banner's text clamping and animation time by advancing a bare SceneTree by hand, then
// drives a LoadingScreen from a plain menu node towards ReadyScene, a scene that answers the
// loading handshake at once. The loading tests share the registered scene path and the static
// transition flag of LoadingScreen, which both expect to be clear again at the end.
TEST(LevelEntryBanner, NumbersBelowOneShowAsOneAndANewTitleReplacesTheOldOne) {
    SceneTree tree;
    auto* banner = tree.get_root()->make_child<LevelEntryBanner>();
    banner->show_island_day(0);
    EXPECT_EQ(banner->get_label()->get_text(), "第1天");
    banner->show_dungeon_depth(-3);
    EXPECT_EQ(banner->get_label()->get_text(), "第1层");
    banner->show_boss_challenge_depth(12);
    EXPECT_EQ(banner->get_label()->get_text(), "挑战Boss 第12层");
    banner->show_heaven();
    tree.advance(0.3);
    banner->show_heaven();
    // Read before any time passes, so 0.92 is the first frame of a restarted animation.
    EXPECT_FLOAT_EQ(banner->get_root()->get_scale().x, 0.92f);
    // Time counts from the second show_heaven(): after 2.3 s the banner is still up, though 2.6 s
    // have passed since the first call, and after 2.5 s it is gone.
    tree.advance(2.3);
    EXPECT_TRUE(banner->is_visible());
    tree.advance(0.2);
    EXPECT_FALSE(banner->is_visible());
    EXPECT_FALSE(banner->is_showing());
    // The animation runs while the game is paused.
    tree.set_paused(true);
    banner->show_other_world();
    tree.advance(2.5);
    EXPECT_FALSE(banner->is_visible());
}

namespace {
constexpr const char* READY_SCENE = "res://scenes/test/loading_ready_scene";

class ReadyScene : public Node, public LoadingHandshakeScene {
    QM_CLASS(ReadyScene, Node)
public:
    Signal<> finished;
    bool done = false;
    int requests = 0;
    Signal<>& loading_finished_signal() override { return finished; }
    bool has_loading_finished() const override { return done; }
    // Answers within the call itself; done is set before the signal goes out, so a listener that
    // asks has_loading_finished() already gets true.
    void request_loading_finished() override {
        ++requests;
        done = true;
        finished.emit();
    }
};

// Runs during static initialization, so the path resolves before a test asks for it.
const bool registered = [] {
    SceneRegistry::register_scene(READY_SCENE, [] { return std::unique_ptr<Node>(std::make_unique<ReadyScene>()); });
    return true;
}();

class Loading : public player_test::PlayerWorld {};
} // namespace

TEST_F(Loading, OneScreenAtATimeChangesTheSceneAndLeavesWhenTheSceneIsReady) {
    start();
    Node* menu = tree->get_root()->make_child<Node>();
    tree->set_current_scene(menu);
    auto first = std::make_unique<LoadingScreen>();
    first->target_scene = READY_SCENE;
    LoadingScreen* screen = tree->get_root()->add_child(std::move(first));
    EXPECT_TRUE(LoadingScreen::is_transitioning());
    auto second = std::make_unique<LoadingScreen>();
    second->target_scene = READY_SCENE;
    LoadingScreen* extra = tree->get_root()->add_child(std::move(second));
    // The first screen still holds the transition, so the second is dropped on entering the tree.
    EXPECT_TRUE(extra->is_queued_for_deletion());
    auto empty = std::make_unique<LoadingScreen>();
    EXPECT_FALSE(empty->did_transition());
    tree->advance(0.5);
    auto* ready = dynamic_cast<ReadyScene*>(tree->get_current_scene());
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->requests, 1);
    // The screen frees itself, so a raw pointer could not be checked afterwards.
    WeakRef<LoadingScreen> weak(screen);
    tree->advance(1.0);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(LoadingScreen::is_transitioning());
}

TEST_F(Loading, ACancelledChangeClearsTheFlagAndTheScreenGoes) {
    start();
    Node* menu = tree->get_root()->make_child<Node>();
    tree->set_current_scene(menu);
    auto made = std::make_unique<LoadingScreen>();
    made->target_scene = READY_SCENE;
    WeakRef<LoadingScreen> weak(tree->get_root()->add_child(std::move(made)));
    // Writes fail only during these 0.3 s, in which the change is tried and cancelled; the next
    // second lets the screen leave.
    with_failing_writes([&] { tree->advance(0.3); });
    tree->advance(1.0);
    EXPECT_EQ(tree->get_current_scene(), menu);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(LoadingScreen::is_transitioning());
}
