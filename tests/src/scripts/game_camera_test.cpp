/*
 * Drives GameCamera and MenuCamera in a live SceneTree: a test sets the pointer, body or settings,
 * steps the tree by a number of frames and compares the resulting offset or position. The settings
 * file, OS name override, main viewport and Input singleton outlive a single tree, so they are put
 * back around the tests. Expected values are worked out from the easing and clamping formulas.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/files.hpp"
#include "engine/core/os.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scripts/game_camera.hpp"
#include "src/scripts/menu_camera.hpp"

namespace {
// A player body as the camera sees it.
struct FakeBody : Node2D, CameraLookAheadSource {
    Vector2 aim, move;
    Vector2 get_effective_aim() const override { return aim; }
    Vector2 get_movement_vector() const override { return move; }
};

// The raw pointers refer to nodes the tree owns, so they dangle once a node is removed and freed
// or the tree is reset.
struct GameCameraTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    GameSettings* settings = nullptr;
    FakeBody* body = nullptr;
    Node2D* visuals = nullptr;
    GameCamera* camera = nullptr;

    // The settings file goes before GameSettings is created, so no saved value from an earlier run
    // can reach it. The body and its named visuals child stand ready before the camera joins them.
    void SetUp() override {
        FileAccess::remove(GameSettings::SETTINGS_PATH);
        OS::set_name_override("");
        Viewport::main().reset();
        tree = std::make_unique<SceneTree>();
        settings = tree->get_root()->add_child(std::make_unique<GameSettings>());
        body = tree->get_root()->make_child<FakeBody>();
        body->set_name("Player");
        visuals = body->make_child<Node2D>();
        visuals->set_name(GameCamera::VISUALS_NODE);
        body->set_global_position({100, 80});
        camera = body->make_child<GameCamera>();
        tree->step(1);
        camera->snap_to_player();
        // The pointer in the middle of the view gives no look-ahead.
        move_mouse(Viewport::main().get_size() * 0.5f);
    }
    // The tree goes first and the settings file last, so a file written while nodes are being
    // destroyed is deleted too.
    void TearDown() override {
        tree.reset();
        Viewport::main().reset();
        OS::set_name_override("");
        FileAccess::remove(GameSettings::SETTINGS_PATH);
    }
    void move_mouse(Vector2 at) {
        InputEventMouseMotion motion(at, {});
        Input::get_singleton().parse_input_event(motion);
    }
    // Needed for look-ahead as well as shake: the flag suppresses both, and it starts out set,
    // which the shake-off test relies on.
    void shake_on() { settings->disable_camera_shake = false; }
};

TEST_F(GameCameraTest, RegistersAsTheOneInstanceWhileInTheTree) {
    EXPECT_EQ(GameCamera::current(), camera);
    auto other = std::make_unique<GameCamera>();
    GameCamera* second = body->add_child(std::move(other));
    tree->step(1);
    EXPECT_EQ(GameCamera::current(), second) << "the newest camera takes over";
    // The older camera leaving does not clear the newer one.
    body->remove_child(camera).reset();
    EXPECT_EQ(GameCamera::current(), second);
    // Holding the removed camera keeps it alive, so the null below comes from leaving the tree,
    // not from destruction.
    auto detached = body->remove_child(second);
    EXPECT_EQ(GameCamera::current(), nullptr);
    camera = nullptr;
}

TEST_F(GameCameraTest, WithShakeOffNothingShakesAndThereIsNoLookAhead) {
    move_mouse({479, 269});
    GameCamera::shake(1.0f);
    EXPECT_FLOAT_EQ(camera->current_shake_percentage, 0.0f);
    body->set_global_position({140, 80});
    // 120 steps are two seconds at 60 Hz, ample for the 40-unit move to ease to within 0.05.
    for (int i = 0; i < 120; ++i) {
        tree->step(1);
        ASSERT_EQ(camera->get_offset(), Vector2()) << i;
    }
    EXPECT_EQ(camera->compute_lookahead_target(), Vector2());
    EXPECT_NEAR(camera->get_global_position().x, 140.0f, 0.05f);
    EXPECT_NEAR(camera->get_global_position().y, 80.0f, 0.05f);
}

TEST_F(GameCameraTest, ShakeStrengthIsClampedSquaredAndDecaysInSixSteps) {
    shake_on();
    struct Case {
        float asked;
        float stored;
    };
    // Each call replaces the stored strength instead of adding to it or keeping the larger: 0.5
    // after 1.0 stores 0.5.
    for (Case c : {Case{2.0f, 1.0f}, Case{1.0f, 1.0f}, Case{0.5f, 0.5f}, Case{-1.0f, 0.0f}}) {
        GameCamera::shake(c.asked);
        EXPECT_FLOAT_EQ(camera->current_shake_percentage, c.stored) << c.asked;
    }
    // The first offset of a half shake is a quarter of the full one at the same noise point.
    camera->noise_offset_x = camera->noise_offset_y = 0.0f;
    GameCamera::shake(1.0f);
    tree->step(1);
    const Vector2 full = camera->get_offset();
    // A zero offset here would let the quarter comparison pass without proving anything.
    ASSERT_GT(full.length(), 0.0f);
    camera->noise_offset_x = camera->noise_offset_y = 0.0f;
    GameCamera::shake(0.5f);
    tree->step(1);
    // The offset uses the strength before that step's decay: 0.5 squared is 0.25. Taking about a
    // sixth off first would give (0.333 / 0.833) squared, roughly 0.16.
    EXPECT_NEAR(camera->get_offset().x, full.x * 0.25f, 1e-4f);
    EXPECT_NEAR(camera->get_offset().y, full.y * 0.25f, 1e-4f);
    // A full shake is gone after six physics steps; the offset then stays where it was.
    GameCamera::shake(1.0f);
    tree->step(5);
    EXPECT_GT(camera->current_shake_percentage, 0.0f);
    tree->step(1);
    EXPECT_FLOAT_EQ(camera->current_shake_percentage, 0.0f);
    const Vector2 last = camera->get_offset();
    tree->step(3);
    EXPECT_EQ(camera->get_offset(), last);
    // Switching the setting off clears the offset at the next step.
    settings->disable_camera_shake = true;
    tree->step(1);
    EXPECT_EQ(camera->get_offset(), Vector2());
}

TEST_F(GameCameraTest, MouseLookAheadRunsEdgeToEdgeAndIsCappedInCorners) {
    shake_on();
    const Vector2 view = Viewport::main().get_size();
    struct Case {
        Vector2 mouse;
        Vector2 target;
    };
    // Target is the pointer's distance from the centre over half the view, times 50: at three
    // quarters of the width, 0.25 / 0.5 * 50 = 25.
    const Case cases[] = {
        {view * 0.5f, {0, 0}},
        {{view.x, view.y * 0.5f}, {50, 0}},
        {{view.x * 0.5f, 0}, {0, -50}},
        {{view.x * 0.75f, view.y * 0.5f}, {25, 0}},
    };
    for (const Case& c : cases) {
        move_mouse(c.mouse);
        const Vector2 t = camera->compute_lookahead_target();
        EXPECT_NEAR(t.x, c.target.x, 1e-3f);
        EXPECT_NEAR(t.y, c.target.y, 1e-3f);
    }
    move_mouse({0, 0});
    EXPECT_NEAR(camera->compute_lookahead_target().length(), 50.0f, 1e-3f) << "not 50 times root two";
}

TEST_F(GameCameraTest, PhoneLookAheadUsesAimThenMovementThenFacing) {
    shake_on();
    OS::set_name_override("Android");
    move_mouse({0, 0}); // ignored on phones
    body->aim = {0, 3};
    body->move = {1, 0};
    // Aim wins over movement, and only its direction counts: a length of 3 still gives 50.
    EXPECT_EQ(camera->compute_lookahead_target(), Vector2(0, 50));
    body->aim = {0.005f, 0.0f}; // too short to count
    EXPECT_EQ(camera->compute_lookahead_target(), Vector2(50, 0));
    body->move = {};
    EXPECT_EQ(camera->compute_lookahead_target(), Vector2(50, 0));
    // Mirroring the visuals flips the result, which shows that the unchanged 50 above came from
    // facing once movement was zero.
    visuals->set_scale({-1, 1});
    EXPECT_EQ(camera->compute_lookahead_target(), Vector2(-50, 0));
    camera->mobile_direction_lookahead = false;
    EXPECT_NEAR(camera->compute_lookahead_target().length(), 50.0f, 1e-3f) << "the mouse rule again";
}

TEST_F(GameCameraTest, SnapSitsOnThePlayerThenLookAheadEasesInByTime) {
    shake_on();
    const Vector2 view = Viewport::main().get_size();
    move_mouse({view.x, view.y * 0.5f});
    // Lets look-ahead build up first, so the snap has something to clear.
    tree->step(30);
    GameCamera::shake(1.0f);
    body->set_global_position({300, 200});
    camera->snap_to_player();
    EXPECT_EQ(camera->get_global_position(), Vector2(300, 200));
    EXPECT_EQ(camera->get_current_lookahead_offset(), Vector2());
    EXPECT_EQ(camera->get_offset(), Vector2());
    EXPECT_FLOAT_EQ(camera->current_shake_percentage, 0.0f);
    EXPECT_TRUE(camera->is_current());
    tree->step(1);
    const float dt = 1.0f / 60.0f;
    // Look-ahead eases before the position follows it, within one step: 50 * (1 - e^(-1/12)) is
    // about 4.0, and the camera covers 15.4% of that, reaching about 300.61.
    const float look = 50.0f * (1.0f - std::exp(-dt * 5.0f));
    EXPECT_NEAR(camera->get_current_lookahead_offset().x, look, 1e-3f);
    EXPECT_NEAR(camera->get_global_position().x, 300.0f + look * (1.0f - std::exp(-dt * 10.0f)), 1e-3f);
    tree->step(600);
    EXPECT_NEAR(camera->get_global_position().x, 350.0f, 0.05f);
}

TEST_F(GameCameraTest, ShakeAndSnapWithoutATargetDoNothing) {
    shake_on();
    // Keeps the camera alive outside the tree, so its field can still be read after the shake
    // call.
    auto detached = body->remove_child(camera);
    GameCamera::shake(1.0f); // no camera in the tree
    EXPECT_FLOAT_EQ(camera->current_shake_percentage, 0.0f);
    // A camera without a body under it stays put.
    auto* loose = tree->get_root()->make_child<GameCamera>();
    loose->set_global_position({5, 5});
    loose->snap_to_player();
    EXPECT_EQ(loose->get_global_position(), Vector2(5, 5));
}

TEST(MenuCameraTest, RestsOnItsAnchorAndDriftsATenthPerFrameTowardsThePointer) {
    Input::get_singleton().reset();
    Viewport::main().reset();
    SceneTree tree;
    auto owned = std::make_unique<MenuCamera>();
    // Set before joining the tree; the check below expects DEFAULT_ZOOM to have replaced it by
    // then.
    owned->set_zoom({2, 2});
    owned->set_enabled(false); // not the view's camera: the pointer's world point stays where it is
    MenuCamera* cam = tree.get_root()->add_child(std::move(owned));
    EXPECT_EQ(cam->get_zoom(), MenuCamera::DEFAULT_ZOOM);
    cam->set_anchor_pos({200, 100});
    EXPECT_EQ(cam->get_position(), Vector2(200, 100));
    InputEventMouseMotion motion({240, 135}, {});
    Input::get_singleton().parse_input_event(motion);
    const Vector2 goal = Input::get_singleton().get_mouse_world_position() / 40.0f + Vector2(200, 100);
    Vector2 expected(200, 100);
    for (int frame = 0; frame < 3; ++frame) {
        tree.step(1);
        // Each frame closes a tenth of the remaining gap, so 0.9, 0.81, then 0.729 of it is left.
        // The factor is per frame, not scaled by time.
        expected = expected + (goal - expected) * 0.1f;
        EXPECT_NEAR(cam->get_position().x, expected.x, 1e-3f) << frame;
        EXPECT_NEAR(cam->get_position().y, expected.y, 1e-3f) << frame;
    }
    // No fixture cleans up here, so the test resets the shared singletons itself.
    Input::get_singleton().reset();
    Viewport::main().reset();
}
} // namespace
